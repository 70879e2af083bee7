// The project's stand-in setup program: the launcher's default payload and
// the child its tests inspect. Built once per resource id (NUV_TEST_SETUP_MARK).
//
// With NUV_FAKE_SETUP_LOG naming a file, it writes there (UTF-8, one item a
// line): "mark=", "module=" its own path, "commandline=" GetCommandLineW(),
// each argument as "[...]", and "openforwrite=" and "openfordelete=" the
// errors of opening its own image for writing and for deleting (0 when that
// succeeded), "cwd=" the folder it was started in, and "temp=" and "tmp=" its
// TEMP and TMP. "sleep=MS" waits before the log is written, so a launcher
// that does not wait finds no log; "exit=N" is the exit code (0 by default).
#include "NuvScopedWin.h"

#include <cstdlib>
#include <string>

#ifndef NUV_TEST_SETUP_MARK
#error "NUV_TEST_SETUP_MARK names the resource id this build stands in for"
#endif

namespace
{
bool TakeValue(const wchar_t* argument, const wchar_t* name, long& value)
{
    const size_t length = wcslen(name);
    if (wcsncmp(argument, name, length) != 0)
        return false;
    value = wcstol(argument + length, nullptr, 10);
    return true;
}

DWORD OpenOwnImage(const wchar_t* path, DWORD access)
{
    nuv::ScopedFile file(::CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? 0 : ::GetLastError();
}

void WriteLog(const wchar_t* logPath)
{
    wchar_t module[32768];
    const DWORD moduleLength = ::GetModuleFileNameW(nullptr, module, 32768);
    module[moduleLength < 32768 ? moduleLength : 0] = L'\0';

    std::wstring text = L"mark=" + std::to_wstring(NUV_TEST_SETUP_MARK) + L"\n";
    text += L"module=" + std::wstring(module) + L"\n";
    text += L"commandline=" + std::wstring(::GetCommandLineW()) + L"\n";
    for (int i = 1; i < __argc; ++i)
        text += L"[" + std::wstring(__wargv[i]) + L"]\n";
    text += L"openforwrite=" + std::to_wstring(OpenOwnImage(module, GENERIC_WRITE)) + L"\n";
    text += L"openfordelete=" + std::to_wstring(OpenOwnImage(module, DELETE)) + L"\n";
    wchar_t current[32768];
    const DWORD currentLength = ::GetCurrentDirectoryW(32768, current);
    text += L"cwd=" + std::wstring(current, currentLength < 32768 ? currentLength : 0) + L"\n";
    for (const wchar_t* name : {L"TEMP", L"TMP"})
    {
        wchar_t value[32768];
        const DWORD valueLength = ::GetEnvironmentVariableW(name, value, 32768);
        text += std::wstring(name == std::wstring(L"TEMP") ? L"temp=" : L"tmp=") +
                std::wstring(value, valueLength < 32768 ? valueLength : 0) + L"\n";
    }

    std::string utf8(text.size() * 3, '\0');
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                                            static_cast<int>(utf8.size()), nullptr, nullptr);
    nuv::ScopedFile log(
        ::CreateFileW(logPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (log)
        ::WriteFile(log.Get(), utf8.data(), static_cast<DWORD>(bytes > 0 ? bytes : 0), &written, nullptr);
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    long exitCode = 0;
    long sleepMs = 0;
    for (int i = 1; i < __argc; ++i)
    {
        TakeValue(__wargv[i], L"exit=", exitCode);
        TakeValue(__wargv[i], L"sleep=", sleepMs);
    }
    if (sleepMs > 0)
        ::Sleep(static_cast<DWORD>(sleepMs));

    wchar_t logPath[32768];
    const DWORD length = ::GetEnvironmentVariableW(L"NUV_FAKE_SETUP_LOG", logPath, 32768);
    if (length > 0 && length < 32768)
        WriteLog(logPath);
    return static_cast<int>(exitCode);
}
