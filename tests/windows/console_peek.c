/* What a person sees in the console window of a running program, and a key pressed there:
 *   console-peek PROGRAM.exe OUT.txt [--key]
 * Attaches to the console of the process running PROGRAM.exe, writes the console's lines up to
 * the cursor into OUT.txt (UTF-8), and with --key puts a key press (space) into its input. */
#include <windows.h>
#include <stdio.h>
#include <tlhelp32.h>
#include <wchar.h>

/* The one process running NAME; 0 when none or several (whose console would be a guess). */
static DWORD processNamed(const wchar_t* name) {
    DWORD pid = 0;
    int count = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry))
        if (_wcsicmp(entry.szExeFile, name) == 0) {
            pid = entry.th32ProcessID;
            ++count;
        }
    CloseHandle(snap);
    return count == 1 ? pid : 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fputs("usage: console-peek PROGRAM.exe OUT.txt [--key]\n", stderr);
        return 2;
    }
    const DWORD pid = processNamed(argv[1]);
    if (pid == 0) {
        fwprintf(stderr, L"console-peek: not one process runs %ls (none, or several)\n", argv[1]);
        return 3;
    }
    FreeConsole();
    if (!AttachConsole(pid)) {
        fprintf(stderr, "console-peek: AttachConsole failed (%lu)\n", GetLastError());
        return 4;
    }
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, share, NULL, OPEN_EXISTING, 0, NULL);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) {
        fprintf(stderr, "console-peek: no screen buffer (%lu)\n", GetLastError());
        return 5;
    }
    FILE* file = _wfopen(argv[2], L"wb");
    if (!file) return 6;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        wchar_t line[1024];
        char utf8[4096];
        DWORD n = 0;
        const COORD at = {0, y};
        ReadConsoleOutputCharacterW(out, line, info.dwSize.X < 1024 ? info.dwSize.X : 1024, at, &n);
        while (n > 0 && line[n - 1] == L' ') --n;
        const int len = WideCharToMultiByte(CP_UTF8, 0, line, (int)n, utf8, sizeof utf8, NULL, NULL);
        fwrite(utf8, 1, len, file);
        fputc('\n', file);
    }
    fclose(file);
    if (argc > 3 && wcscmp(argv[3], L"--key") == 0) {
        HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, share, NULL, OPEN_EXISTING, 0, NULL);
        INPUT_RECORD press[2];
        ZeroMemory(press, sizeof press);
        for (int i = 0; i < 2; ++i) {
            press[i].EventType = KEY_EVENT;
            press[i].Event.KeyEvent.bKeyDown = i == 0;
            press[i].Event.KeyEvent.wRepeatCount = 1;
            press[i].Event.KeyEvent.wVirtualKeyCode = VK_SPACE;
            press[i].Event.KeyEvent.uChar.UnicodeChar = L' ';
        }
        DWORD written = 0;
        if (!WriteConsoleInputW(in, press, 2, &written) || written != 2) {
            fprintf(stderr, "console-peek: WriteConsoleInput failed (%lu)\n", GetLastError());
            return 7;
        }
    }
    FreeConsole();
    return 0;
}
