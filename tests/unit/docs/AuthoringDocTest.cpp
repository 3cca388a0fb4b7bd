// docs/authoring.md is the disc author's only reference, so its examples are run: each "files"
// block starts a disc in a fresh folder, each "ini PATH" block writes that file, and each
// "console" block runs the author tool on the disc so far and must print what it shows. A
// reference whose examples the program no longer agrees with fails here.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "TestSupport.h"

namespace dravix {
namespace {

// Where the examples say the disc is; the test puts it in a temporary folder instead.
const QString kDocDisc = QStringLiteral("/media/disc");

struct Block {
    QString info;  // the fence's info string
    QStringList lines;
    int line = 0;  // of the opening fence, for messages
};

std::vector<Block> fencedBlocks(const QString& markdown) {
    std::vector<Block> blocks;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("```"))) continue;
        Block b{lines[i].mid(3).trimmed(), {}, i + 1};
        for (++i; i < lines.size() && !lines[i].startsWith(QLatin1String("```")); ++i)
            b.lines << lines[i];
        blocks.push_back(b);
    }
    return blocks;
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString docText() {
    return readText(test::sourceDir() + QStringLiteral("/docs/authoring.md"));
}

// A file of the "files" block: a picture of the size given ("picture, 265 × 193"), or a few
// bytes standing for a program or a document.
QByteArray fileFor(const QString& path, const QString& description) {
    const QStringList m = test::firstMatch(description, "(\\d+) × (\\d+)");
    if (m.isEmpty()) return QByteArrayLiteral("x\r\n");
    QImage image(m[1].toInt(), m[2].toInt(), QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    const QString ext = path.section(QLatin1Char('.'), -1).toLower();
    const QByteArray bytes =
        test::encoded(image, ext == QLatin1String("jpg") ? "jpg" : qPrintable(ext));
    EXPECT_FALSE(bytes.isEmpty()) << "cannot make " << path.toStdString();
    return bytes;
}

// Pixel widths follow the fonts and byte counts the encoders: what is claimed is the message.
QString normalised(QString text) {
    return test::replaceMatches(text, "\\b\\d+ (pixels|bytes)\\b", "N $1").trimmed();
}

// The tool's output with this run's disc folder shown as the reference's. On Windows the tool
// names files in the system's form ("C:\\...\\Menu\\CDIndex.inf"): those names are given
// the reference's slashes too.
QString asOnTheDocsDisc(QString text, const QString& disc) {
    text.replace(disc, kDocDisc);
    const QString native = QDir::toNativeSeparators(disc);
    if (native == disc) return text;
    for (qsizetype at = text.indexOf(native); at >= 0; at = text.indexOf(native, at)) {
        const qsizetype after = at + native.size();
        const QString names =
            test::firstMatch(text.mid(after), "^(\\\\[^\\\\\\s:\"()]+)*").value(0);
        text.replace(at, native.size() + names.size(),
                     kDocDisc + QString(names).replace(QLatin1Char('\\'), QLatin1Char('/')));
    }
    return text;
}

class AuthoringDoc : public ::testing::Test {
  protected:
    void runConsole(const Block& b) {
        ASSERT_TRUE(disc_) << "line " << b.line << ": a console block before any \"files\" block";
        for (int i = 0; i < b.lines.size(); ++i) {
            const QString& command = b.lines[i];
            ASSERT_TRUE(command.startsWith(QLatin1String("$ dravixcd-check")))
                << "line " << b.line + 1 + i << ": " << command.toStdString();
            QStringList expected;
            while (i + 1 < b.lines.size() && !b.lines[i + 1].startsWith(QLatin1String("$ ")))
                expected << b.lines[++i];
            QStringList args = command.mid(2).split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1);
            for (QString& a : args) a.replace(kDocDisc, disc_->path());
            const test::ToolRun r = test::runCheckTool(args, disc_->path());
            const QString printed = asOnTheDocsDisc(r.out + r.err, disc_->path());
            SCOPED_TRACE(
                QStringLiteral("docs/authoring.md:%1: %2").arg(b.line).arg(command).toStdString());
            EXPECT_EQ(normalised(printed).toStdString(),
                      normalised(expected.join(QLatin1Char('\n'))).toStdString());
            // An image (or a stick's folder) written after a clean check, with nothing said of
            // the disc's layout, ends with the line that says so.
            for (const QString& a : args)
                if (a.startsWith(disc_->path() + QLatin1Char('.')) && !QFile::remove(a))
                    QDir(a).removeRecursively();
            const QString last = expected.isEmpty() ? QString() : expected.last();
            const bool cleanImage =
                last.startsWith(QLatin1String("wrote ")) &&
                expected.first().startsWith(QLatin1String("clean:")) &&
                !expected.join(QLatin1Char('\n')).contains(QLatin1String(": warning: "));
            const int status =
                expected.join(QLatin1Char('\n')).contains(QLatin1String("dravixcd-check: ")) ? 2
                : last.startsWith(QLatin1String("clean:")) || cleanImage                     ? 0
                                                                                             : 1;
            EXPECT_EQ(r.exitCode, status);
        }
    }

    void writeIni(const Block& b) {
        ASSERT_TRUE(disc_) << "line " << b.line << ": an ini block before any \"files\" block";
        const QStringList words = b.info.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(words.size(), 2);
        const bool utf8 = words.size() > 2 && words[2] == QLatin1String("utf-8");
        // As an editor on Windows saves it: CR LF, and Windows-1250 unless told otherwise.
        const QString text = b.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        test::writeFile(disc_->path(), words[1], utf8 ? text.toUtf8() : test::toWindows1250(text));
    }

    void startDisc(const Block& b) {
        disc_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(disc_->isValid());
        for (const QString& line : b.lines) {
            if (line.trimmed().isEmpty()) continue;
            const QStringList parts =
                test::replaceMatches(line.trimmed(), "\\s{2,}", "\t").split(QLatin1Char('\t'));
            const QString path = parts[0];
            test::writeFile(disc_->path(), path, fileFor(path, parts.value(1)));
        }
    }

    std::unique_ptr<QTemporaryDir> disc_;
};

TEST_F(AuthoringDoc, EveryExampleIsWhatTheAuthorToolSays) {
    const std::vector<Block> blocks = fencedBlocks(docText());
    ASSERT_FALSE(blocks.empty()) << "docs/authoring.md is missing or has no examples";
    int consoles = 0;
    int unchecked = 0;  // line of a file example no console block has checked yet
    for (const Block& b : blocks) {
        if (b.info == QLatin1String("files")) {
            EXPECT_EQ(unchecked, 0) << "the example at line " << unchecked << " is never checked";
            startDisc(b);
            unchecked = b.line;
        } else if (b.info.startsWith(QLatin1String("ini "))) {
            writeIni(b);
            if (unchecked == 0) unchecked = b.line;
        } else if (b.info == QLatin1String("console")) {
            runConsole(b);
            ++consoles;
            unchecked = 0;
        } else {
            // Command synopses only: nothing in them is a disc to check.
            EXPECT_EQ(b.info, QStringLiteral("sh")) << "line " << b.line;
        }
    }
    EXPECT_EQ(unchecked, 0) << "the example at line " << unchecked << " is never checked";
    EXPECT_GE(consoles, 5);
}

// The synopses are not run, but every option they show is one the tool takes.
TEST_F(AuthoringDoc, TheSynopsesNameOnlyOptionsTheToolHas) {
    const test::ToolRun help = test::runCheckTool({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    int named = 0;
    for (const Block& b : fencedBlocks(docText())) {
        if (b.info != QLatin1String("sh")) continue;
        for (const QString& line : b.lines) {
            if (!line.startsWith(QLatin1String("dravixcd-check"))) continue;
            QString words = line;
            for (const char* mark : {"[", "]", "\"", "|"}) words.replace(QLatin1String(mark), QLatin1String(" "));
            for (const QString& option : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (!option.startsWith(QLatin1String("--"))) continue;
                ++named;
                EXPECT_TRUE(help.out.contains(option + QLatin1Char(' ')) ||
                            help.out.contains(option + QLatin1Char('\n')) ||
                            help.out.contains(option + QLatin1Char('=')))
                    << "line " << b.line << ": " << option.toStdString() << " is not in --help";
            }
        }
    }
    EXPECT_GE(named, 5);
}

TEST_F(AuthoringDoc, TheReadmeLeadsThere) {
    EXPECT_TRUE(readText(test::sourceDir() + QStringLiteral("/README.md"))
                    .contains(QLatin1String("(docs/authoring.md)")));
}

}  // namespace
}  // namespace dravix
