/*
 * Checks how two target strings become at most one shell request, first by calling
 * buildLaunchRequest on a table of rows, then by running procPokreni against a recording service.
 * The fixture installs that recorder before each test and takes it out afterwards, so a launch is
 * only noted down and can be compared with what buildLaunchRequest returns for the same strings.
 */
#include <gtest/gtest.h>

#include <vector>

#include "QtPrinters.h"
#include "catalogue/Launch.h"
#include "platform/ShellService.h"

namespace dravix {
namespace {

using platform::ShellRequest;

// An empty expected value means that no request at all may come back for the pair.
struct RequestCase {
    const char* name;
    QString P;
    QString Q;
    std::optional<ShellRequest> expected;
};

// Fixes the verb and show command that the rows share, so a row spells out only what varies: for
// "C:\x.exe" with "y.txt", the parameters are "y.txt" inside one pair of quotes.
ShellRequest open(const QString& file, const QString& parameters, const QString& directory) {
    return ShellRequest{QStringLiteral("Open"), file, parameters, directory, 1};
}

TEST(BuildLaunchRequest, ChoosesExactlyOneRowForEveryTarget) {
    const QString hostile = QStringLiteral("a \"b\" ; c $(touch pwned) `id` 'q' %PATH% & d");
    const std::vector<RequestCase> cases = {
        {"both empty", "", "", std::nullopt},
        {"document only", "", "D:\\Docs\\read me.pdf",
         open("D:\\Docs\\read me.pdf", "", "D:\\Docs")},
        {"document at a drive root", "", "D:\\a.pdf", open("D:\\a.pdf", "", "D:\\")},
        {"command only", "C:\\Disc\\Menu\\..\\Setup\\setup.exe", "",
         open("C:\\Disc\\Menu\\..\\Setup\\setup.exe", "", "C:\\Disc\\Menu\\..\\Setup")},
        {"command and document with spaces", "C:\\Disc\\Tools\\view.exe",
         "C:\\Disc\\My Docs\\a b.txt",
         open("C:\\Disc\\Tools\\view.exe", "\"C:\\Disc\\My Docs\\a b.txt\"", "C:\\Disc\\Tools")},
        {"command at a drive root", "C:\\x.exe", "", open("C:\\x.exe", "", "C:\\")},
        {"command in the content root of a root folder", "C:\\..\\x.exe", "",
         open("C:\\..\\x.exe", "", "C:\\..")},
        {"command without any folder", "x.exe", "y.txt", open("x.exe", "\"y.txt\"", "")},
        {"document without any folder", "", "y.txt", open("y.txt", "", "")},
        {"hostile document text is not escaped", "C:\\x.exe", hostile,
         open("C:\\x.exe", QLatin1Char('"') + hostile + QLatin1Char('"'), "C:\\")},
        {"document already in quotes gets one more pair", "\\m\\a", "\"q\"",
         open("\\m\\a", "\"\"q\"\"", "\\m")},
        {"Linux form of an application folder", "\\media\\cd\\app\\..\\bin\\run", "",
         open("\\media\\cd\\app\\..\\bin\\run", "", "\\media\\cd\\app\\..\\bin")},
    };
    for (const RequestCase& c : cases) {
        const std::optional<ShellRequest> got = buildLaunchRequest(c.P, c.Q);
        // Stops the test on a mismatch, because the lines below dereference both optionals; past
        // the continue, both are known to hold a request.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->verb, c.expected->verb) << c.name;
        EXPECT_EQ(got->file, c.expected->file) << c.name;
        EXPECT_EQ(got->parameters, c.expected->parameters) << c.name;
        EXPECT_EQ(got->directory, c.expected->directory) << c.name;
        EXPECT_EQ(got->showCommand, 1) << c.name;
    }
}

// A lone quote cannot serve as both ends of a pair, so it gives nothing, while two quotes give an
// empty string. Inner quotes stay: "a "b" c" yields a "b" c.
TEST(QuotedArgument, TakesOnlyTheOuterPairOfQuotes) {
    struct Case {
        QString parameters;
        std::optional<QString> inner;
    } cases[] = {
        {"\"C:\\a b.txt\"", QStringLiteral("C:\\a b.txt")},
        {"\"\"", QString()},
        {"\"a \"b\" c\"", QStringLiteral("a \"b\" c")},
        {"\"", std::nullopt},
        {"", std::nullopt},
        {"a b", std::nullopt},
        {"\"a b", std::nullopt},
        {"a b\"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::quotedArgument(c.parameters), c.inner) << c.parameters.toStdString();
}

class RecordingShell : public platform::ShellService {
  public:
    void open(const ShellRequest& request) override { requests.push_back(request); }
    std::vector<ShellRequest> requests;
};

// The service is installed by address and the recorder belongs to the fixture, so TearDown must
// remove it before the fixture is destroyed. Each test gets a new fixture and so starts with no
// requests.
class ProcPokreni : public ::testing::Test {
  protected:
    void SetUp() override { platform::setShellService(&recorder); }
    void TearDown() override { platform::setShellService(nullptr); }
    RecordingShell recorder;
};

TEST_F(ProcPokreni, WithAnEmptyTargetAsksNothing) {
    procPokreni(QString(), QString());
    EXPECT_TRUE(recorder.requests.empty());
}

TEST_F(ProcPokreni, AsksTheInstalledServiceExactlyOnce) {
    const QString P = QStringLiteral("C:\\Disc\\Menu\\..\\Tools\\view.exe");
    const QString Q = QStringLiteral("C:\\Disc\\Menu\\..\\Docs\\a b.txt");
    procPokreni(P, Q);
    ASSERT_EQ(recorder.requests.size(), 1u);
    // Dereferencing is valid only because this pair does produce a request; an empty target would
    // give nullopt.
    EXPECT_EQ(recorder.requests[0], *buildLaunchRequest(P, Q));

    // The recorder is not cleared between calls, so this request lands at index 1.
    procPokreni(QString(), Q);
    ASSERT_EQ(recorder.requests.size(), 2u);
    EXPECT_EQ(recorder.requests[1].file, Q);
    EXPECT_TRUE(recorder.requests[1].parameters.isEmpty());
}

TEST_F(ProcPokreni, ServiceIsTheRealOneAgainOnceTheReplacementIsRemoved) {
    EXPECT_EQ(&platform::shellService(), &recorder);
    // Null brings back the native service; TearDown passing null again changes nothing.
    platform::setShellService(nullptr);
    EXPECT_EQ(&platform::shellService(), &platform::nativeShellService());
}

}  // namespace
}  // namespace dravix
