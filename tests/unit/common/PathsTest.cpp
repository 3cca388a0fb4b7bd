/*
 * Checks with plain strings, and no files on disk, how a path is split at its last separator, how
 * two parts are joined and how an extension is read.
 */
#include <gtest/gtest.h>

#include "common/Paths.h"

namespace dravix {

// The backslash before the name is dropped unless it starts the path or follows a colon or another
// backslash.
TEST(FolderPart, FollowsTheRuleForEveryShapeOfPath) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\x.exe", "C:\\"},
        {"C:\\Disc\\Menu\\menu.exe", "C:\\Disc\\Menu"},
        {"\\x", "\\"},
        {"a:b", "a:"},
        {"name.exe", ""},
        {"", ""},
        {"\\\\server\\share\\x.exe", "\\\\server\\share"},
        {"\\\\x", "\\\\"},  // the last backslash follows another one: kept
        {"C:\\Disc\\", "C:\\Disc"},
        {"D:\\Docs\\..\\file.pdf", "D:\\Docs\\.."},
        {"\\media\\cd\\app\\dravixcd", "\\media\\cd\\app"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folderPart(QString::fromLatin1(c.path)), QString::fromLatin1(c.folder)) << c.path;
}

TEST(JoinPath, PutsNothingInBetween) {
    // Both backslashes stay: the folder's own and the second part's.
    EXPECT_EQ(joinPath("C:\\", "\\CDIndex.inf"), "C:\\\\CDIndex.inf");
    EXPECT_EQ(joinPath(contentRoot("C:\\Disc\\Menu"), "\\Docs\\a b.pdf"),
              "C:\\Disc\\Menu\\..\\Docs\\a b.pdf");
}

TEST(ExtensionOf, IsLowerCaseAndIgnoresDotsInFolders) {
    EXPECT_EQ(extensionOf("\\Pics\\A.JPG"), "jpg");
    EXPECT_EQ(extensionOf("\\v1.2\\readme"), "");
    EXPECT_EQ(extensionOf("x.tar.gz"), "gz");
}

}  // namespace dravix
