/*
 * Helpers that let a test run a program in a controlled environment and read back what it
 * reported. TestTempFolder points TMP and TEMP at a scratch folder through two
 * ScopedEnvironmentVariable members, and a child started by RunAndWait inherits them. ReadSetupLog
 * then turns the log's UTF-8 lines into a SetupLog, using TakeField for the named ones. The
 * environment belongs to the whole process, so overrides of one variable must end in the reverse
 * order of their making.
 */
#include "LauncherTestSupport.h"

#include "NuvAtomicFile.h"
#include "NuvScopedWin.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>

namespace launchertest
{
namespace
{
std::wstring Utf8ToWideText(const std::string& bytes)
{
    // MultiByteToWideChar fails on a length of zero, so empty input is answered here.
    if (bytes.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), length);
    return text;
}

std::wstring CurrentTestName()
{
    // GoogleTest has a current test only while one runs, fixture construction included; elsewhere
    // current_test_info() is null.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return std::wstring(name.begin(), name.end()); // test names are ASCII
}

// Leaves field alone and returns false when the line does not begin with name, which lets the
// caller try one name after another.
bool TakeField(const std::wstring& line, const wchar_t* name, std::wstring& field)
{
    const size_t length = wcslen(name);
    if (line.compare(0, length, name) != 0)
        return false;
    field = line.substr(length);
    return true;
}
} // namespace

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const wchar_t* name, const std::wstring& value) : m_name(name)
{
    // This length counts the terminating null and the second call's does not, so the resize drops
    // it. Zero means the variable was not set: m_old then stays empty and the destructor deletes
    // the variable instead of setting it to "".
    const DWORD length = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (length > 0)
    {
        std::wstring old(length, L'\0');
        old.resize(::GetEnvironmentVariableW(name, old.data(), length));
        m_old = old;
    }
    ::SetEnvironmentVariableW(name, value.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    ::SetEnvironmentVariableW(m_name.c_str(), m_old ? m_old->c_str() : nullptr);
}

// The order of the members matters: temp needs scratch, and both variables need temp. Destruction
// runs backwards, so TEMP and TMP are restored before the scratch folder goes.
TestTempFolder::TestTempFolder()
    : scratch(CurrentTestName()), temp(scratch.Make(L"tmp")), tmp(L"TMP", temp), tempVariable(L"TEMP", temp)
{
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::vector<std::wstring> SplitLikeTheShell(const std::wstring& commandLine)
{
    int count = 0;
    LPWSTR* split = ::CommandLineToArgvW(commandLine.c_str(), &count);
    // CommandLineToArgvW returns one block that LocalFree has to release. When it fails, split is
    // null and the result is empty.
    nuv::ScopedLocalMemory owner(split);
    std::vector<std::wstring> arguments;
    for (int i = 0; split && i < count; ++i)
        arguments.emplace_back(split[i]);
    return arguments;
}

std::optional<DWORD> RunAndWait(const std::wstring& program, const std::wstring& commandLine,
                                const std::wstring& currentFolder)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into its command line, so it gets a null-terminated copy of its
    // own.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    if (!::CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          currentFolder.empty() ? nullptr : currentFolder.c_str(), &startup, &started))
        return std::nullopt;
    nuv::ScopedHandle process(started.hProcess);
    nuv::ScopedHandle thread(started.hThread);
    // A child still running after 30 seconds is ended, so that it cannot hang the test; the caller
    // gets no exit code then.
    if (::WaitForSingleObject(process.Get(), 30000) != WAIT_OBJECT_0)
    {
        ::TerminateProcess(process.Get(), 1);
        return std::nullopt;
    }
    DWORD exitCode = 0;
    if (!::GetExitCodeProcess(process.Get(), &exitCode))
        return std::nullopt;
    return exitCode;
}

std::optional<SetupLog> ReadSetupLog(const std::wstring& path)
{
    std::string bytes;
    if (!nuv::ReadWholeFile(path, bytes))
        return std::nullopt;
    const std::wstring text = Utf8ToWideText(bytes);
    SetupLog log;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring line = text.substr(start, end - start);
        start = end + 1;
        // A bracketed line is one argument, so an empty argument is logged as "[]" and still
        // counts. Other lines are matched by their prefix, and an unknown one is passed over.
        if (line.size() >= 2 && line.front() == L'[' && line.back() == L']')
            log.arguments.push_back(line.substr(1, line.size() - 2));
        else if (!TakeField(line, L"mark=", log.mark) && !TakeField(line, L"module=", log.module) &&
                 !TakeField(line, L"commandline=", log.commandLine) &&
                 !TakeField(line, L"openforwrite=", log.openForWrite) &&
                 !TakeField(line, L"openfordelete=", log.openForDelete) &&
                 !TakeField(line, L"temp=", log.temp) && !TakeField(line, L"tmp=", log.tmp))
            TakeField(line, L"cwd=", log.currentFolder);
    }
    return log;
}

std::wstring ReadResultCode(const std::wstring& path)
{
    wchar_t value[64];
    ::GetPrivateProfileStringW(L"ResponseResult", L"ResultCode", L"<none>", value, 64, path.c_str());
    return value;
}
} // namespace launchertest
