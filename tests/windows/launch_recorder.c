/* Stands in for a disc's program in the Windows tests: writes down how the menu started it,
   one "key=value" line each, in UTF-8, to the file named by DRAVIX_LAUNCH_LOG:
     cmdline=<the command line as the program got it>
     argc=<number of arguments>   arg1=... argN=...
     pwd=<working folder>
   then ends. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>

static void line(FILE* out, const char* key, const wchar_t* value) {
    char utf8[32768];
    if (!WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof utf8, NULL, NULL)) utf8[0] = 0;
    fprintf(out, "%s=%s\n", key, utf8);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR args, int show) {
    (void)instance; (void)previous; (void)args; (void)show;
    wchar_t logPath[32768];
    if (!GetEnvironmentVariableW(L"DRAVIX_LAUNCH_LOG", logPath, 32768)) return 2;
    FILE* out = _wfopen(logPath, L"wb");
    if (!out) return 3;
    line(out, "cmdline", GetCommandLineW());
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    fprintf(out, "argc=%d\n", argc - 1);
    for (int i = 1; i < argc; ++i) {
        char key[32];
        snprintf(key, sizeof key, "arg%d", i);
        line(out, key, argv[i]);
    }
    wchar_t pwd[32768];
    GetCurrentDirectoryW(32768, pwd);
    line(out, "pwd", pwd);
    fclose(out);
    return 0;
}
