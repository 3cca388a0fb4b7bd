// The shell on Windows, through the real ShellExecuteW: the launch step's request starts a small
// recorder program in place of the disc's program, which writes down its command line, its
// arguments and its working folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "TestSupport.h"
#include "catalogue/Launch.h"
#include "common/Paths.h"
#include "platform/ShellService.h"

namespace dravix {
namespace {

struct Record {
    QString commandLine;
    QStringList arguments;
    QString folder;
};

std::optional<Record> waitForRecord(const QString& log) {
    QDeadlineTimer deadline(15000);
    for (;;) {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(f.readAll());
            if (text.contains(QLatin1String("\npwd="))) {
                Record r;
                for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                    const QString key = line.section(QLatin1Char('='), 0, 0);
                    const QString value = line.section(QLatin1Char('='), 1);
                    if (key == QLatin1String("cmdline")) r.commandLine = value;
                    else if (key == QLatin1String("pwd")) r.folder = value;
                    else if (key.startsWith(QLatin1String("arg")) && key != QLatin1String("argc"))
                        r.arguments << value;
                }
                return r;
            }
        }
        if (deadline.hasExpired()) return std::nullopt;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

// Windows' file systems ignore letter case, and a resolved path keeps the case it was given in.
bool samePath(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
}

// A disc whose folder names have spaces and Croatian letters, the application folder "app"
// inside it, so that the content root is "app\..".
class WindowsShell : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        platform::setShellService(nullptr);
        disc = tmp.path() + QStringLiteral("/moj disk čćžšđ");
        QDir().mkpath(disc + QStringLiteral("/app"));
        appPath = test::catalogueForm(disc + QStringLiteral("/app"));
        log = tmp.path() + QStringLiteral("/launch.log");
        qputenv("DRAVIX_LAUNCH_LOG", QDir::toNativeSeparators(log).toUtf8());
        QDir().mkpath(disc + QStringLiteral("/moji programi"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DRAVIX_LAUNCH_RECORDER),
                                disc + QStringLiteral("/moji programi/pregled.exe")));
        document = test::writeFile(disc, QStringLiteral("dokumenti/pročitaj me.txt"), "tekst\r\n");
    }
    void TearDown() override { qunsetenv("DRAVIX_LAUNCH_LOG"); }

    QTemporaryDir tmp;
    QString disc, appPath, log, document;
};

TEST_F(WindowsShell, StartsTheProgramWithTheDocumentAsOneQuotedArgumentInItsFolder) {
    const QString root = contentRoot(appPath);
    const struct {
        const char* name;
        QString P, Q;
        QStringList expected;  // native paths the arguments must name
    } cases[] = {
        {"document with spaces and Croatian letters", root + "\\moji programi\\pregled.exe",
         root + "\\dokumenti\\pročitaj me.txt", {document}},
        {"names in other letter case", root + "\\MOJI PROGRAMI\\Pregled.EXE",
         root + "\\Dokumenti\\PROČITAJ ME.TXT", {document}},
        {"no document", root + "\\moji programi\\pregled.exe", QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(log);
        procPokreni(c.P, c.Q);
        const std::optional<Record> r = waitForRecord(log);
        ASSERT_TRUE(r) << "the program never ran";
        EXPECT_TRUE(samePath(r->folder, disc + "/moji programi")) << r->folder.toStdString();
        ASSERT_EQ(r->arguments.size(), c.expected.size()) << r->commandLine.toStdString();
        for (qsizetype i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(samePath(r->arguments[i], c.expected[i])) << r->arguments[i].toStdString();
        if (!c.Q.isEmpty())  // exactly as the launch step wrote it: the document in quotes
            EXPECT_TRUE(r->commandLine.endsWith(" \"" + c.Q + "\"")) << r->commandLine.toStdString();
    }
}

// The shell starts programs; it never hands the parameters to a command interpreter, so text
// that a shell would act on stays text.
TEST_F(WindowsShell, ParametersAreNeverRunAsCommands) {
    const QString hostile = QStringLiteral("a & echo x > pwned1 | echo y > pwned2 && del *.*");
    procPokreni(contentRoot(appPath) + "\\moji programi\\pregled.exe", hostile);
    ASSERT_TRUE(waitForRecord(log)) << "the program never ran";
    QThread::msleep(300);
    EXPECT_EQ(QDir(disc + "/moji programi").entryList(QDir::Files), QStringList{"pregled.exe"});
    EXPECT_TRUE(QFileInfo::exists(document));
}

TEST_F(WindowsShell, AMissingProgramOrFolderStartsNothingAndReportsNothing) {
    procPokreni(contentRoot(appPath) + "\\nema\\nema.exe", contentRoot(appPath) + "\\nema.txt");
    QThread::msleep(500);
    EXPECT_FALSE(QFileInfo::exists(log));
}

}  // namespace
}  // namespace dravix
