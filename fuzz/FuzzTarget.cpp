// One libFuzzer target per reader: this file is built once for each, with DRAVIX_FUZZ_READER
// naming the reader (see Readers.h).

#include <QApplication>
#include <cstdint>
#include <cstdlib>

#include "fuzz/Readers.h"

namespace {

const dravix::fuzz::Reader* reader = nullptr;

// Qt's warnings about bad image data would drown libFuzzer's own output.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    static int argc = 1;
    static char name[] = "dravix-fuzz";
    static char* argv[] = {name, nullptr};
    // The catalogue walk builds a real tree widget. The application is never destroyed: at
    // exit Qt's own statics (fonts) may already be gone, and its destructor would touch them.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    reader = dravix::fuzz::findReader(DRAVIX_FUZZ_READER);
    if (!reader) {
        std::fprintf(stderr, "no reader named %s\n", DRAVIX_FUZZ_READER);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reader->run(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
