/*
 * Decodes with the Win32 converter, called once to measure and once to fill, and sets Qt's font
 * folder.
 */
#include "platform/CodePage.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <climits>

namespace dravix::platform {

std::optional<QString> decodeCodePage(int codePage, QByteArrayView bytes) {
    // MultiByteToWideChar fails on a length of zero; answered first, empty input gives an empty
    // string even for an unknown page.
    if (bytes.isEmpty()) return QString();
    if (!IsValidCodePage(UINT(codePage)) || bytes.size() > INT_MAX / 2) return std::nullopt;
    const int n = MultiByteToWideChar(UINT(codePage), 0, bytes.data(), int(bytes.size()), nullptr, 0);
    if (n <= 0) return std::nullopt;
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(UINT(codePage), 0, bytes.data(), int(bytes.size()),
                        reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

void prepareOffscreenFonts() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) return;
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    // When the buffer is too small, n is the size needed, not a length written.
    if (n == 0 || n >= MAX_PATH) return;
    qputenv("QT_QPA_FONTDIR", (QString::fromWCharArray(windows, int(n)) + "\\Fonts").toUtf8());
}

}  // namespace dravix::platform
