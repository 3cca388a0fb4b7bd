/*
 * Turns a code page number into a converter name, from a short table or by a pattern, and decodes
 * with Qt.
 */
#include "platform/CodePage.h"

#include <QStringDecoder>

namespace dravix::platform {

namespace {

// ICU's names for the code pages a metafile's font character sets stand for.
const char* codecName(int codePage) {
    switch (codePage) {
        case 932: return "Shift_JIS";
        case 936: return "GBK";
        case 949: return "windows-949";
        case 950: return "Big5";
        case 1361: return "johab";
        case 852: return "IBM852";
        case 874: return "windows-874";
        default: return nullptr;
    }
}

}  // namespace

std::optional<QString> decodeCodePage(int codePage, QByteArrayView bytes) {
    // Pages outside the table go by this pattern: 1251 gives "windows-1251". It needs a variable
    // of its own because the decoder is built from a pointer into it.
    const QByteArray windowsName = "windows-" + QByteArray::number(codePage);
    const char* name = codecName(codePage);
    QStringDecoder decoder(name ? name : windowsName.constData());
    if (!decoder.isValid()) return std::nullopt;
    return decoder.decode(bytes);
}

void prepareOffscreenFonts() {}

}  // namespace dravix::platform
