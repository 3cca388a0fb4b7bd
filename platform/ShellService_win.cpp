#include "platform/ShellService.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <system_error>
#include <thread>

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

void execute(HWND owner, const ShellRequest& request) {
    // Some handlers the shell may pick are COM objects; it asks for an initialized apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // As ShellExecuteW asks, with no error boxes of the shell's own; and the shell finishes its
    // work before it returns, since this thread ends then.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = owner;
    info.lpVerb = wide(request.verb);
    info.lpFile = wide(request.file);
    info.lpParameters = wide(request.parameters);
    info.lpDirectory = wide(request.directory);
    info.nShow = request.showCommand;
    ShellExecuteExW(&info);
    if (SUCCEEDED(com)) CoUninitialize();
}

class WindowsShellService final : public ShellService {
  public:
    // On a thread of its own: the shell finds and opens the file on the medium, which may take
    // seconds, and the window never waits for the medium.
    void open(const ShellRequest& request) override {
        if (request.file.isEmpty()) return;
        // The window the user just clicked in owns whatever the shell shows; asked here, since
        // only this thread knows it.
        const HWND owner = GetActiveWindow();
        try {
            std::thread([owner, request] { execute(owner, request); }).detach();
        } catch (const std::system_error&) {
            execute(owner, request);
        }
    }
};

}  // namespace

ShellService& nativeShellService() {
    static WindowsShellService service;
    return service;
}

}  // namespace dravix::platform
