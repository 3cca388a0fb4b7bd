#include "platform/ShellService.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#pragma comment(lib, "ole32.lib")
#endif

namespace dravix::platform {

namespace {

LPCWSTR wide(const QString& s) {
    // The shell takes a null pointer, not an empty string, for "none".
    return s.isEmpty() ? nullptr : reinterpret_cast<LPCWSTR>(s.utf16());
}

class WindowsShellService final : public ShellService {
  public:
    void open(const ShellRequest& request) override {
        if (request.file.isEmpty()) return;
        // Some handlers the shell may pick are COM objects; it asks for an initialized apartment.
        const HRESULT com =
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        // The window the user just clicked in owns whatever the shell shows.
        ShellExecuteW(GetActiveWindow(), wide(request.verb), wide(request.file),
                      wide(request.parameters), wide(request.directory), request.showCommand);
        if (SUCCEEDED(com)) CoUninitialize();
    }
};

}  // namespace

ShellService& nativeShellService() {
    static WindowsShellService service;
    return service;
}

}  // namespace dravix::platform
