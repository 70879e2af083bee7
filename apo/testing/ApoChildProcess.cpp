/*
 * Lets the test program act as its own outside process. RunChild starts the same executable again
 * with kChildSwitch; there a namespace-scope initializer sees the switch, hands the remaining
 * arguments to RunTask and exits with its result. RunTask chooses a task by the first word and
 * passes on the arguments after it. Tasks that talk to a window find it through the parent's
 * process id. ApoHklmEnvironment publishes the redirected registry path in g_scratchPath, so that
 * a test can name its own HKLM to a child.
 */
#include "ApoChildProcess.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <cstring>

#include "NuvAPOAudioSystem.h"
#include "NuvChildProcess.h"
#include "NuvScopedWin.h"

namespace
{
constexpr wchar_t kChildSwitch[] = L"--apo-child";

// Walks a snapshot of all processes to this process's own entry, which names the parent. 0 means
// not found, and ParentBackEndWindow then skips its search.
DWORD ParentProcessId()
{
    nuv::ScopedFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    // CreateToolhelp32Snapshot reports failure as INVALID_HANDLE_VALUE, not as null, so the
    // wrapper's test has to cover that value.
    if (!snapshot)
        return 0;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    const DWORD self = ::GetCurrentProcessId();
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry))
        if (entry.th32ProcessID == self)
            return entry.th32ParentProcessID;
    return 0;
}

struct BackEndSearch
{
    DWORD process = 0;
    HWND window = nullptr;
};

BOOL CALLBACK FindBackEndOf(HWND window, LPARAM lParam)
{
    auto& search = *reinterpret_cast<BackEndSearch*>(lParam);
    wchar_t className[64] = {};
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != search.process || !::GetClassNameW(window, className, 64) ||
        std::wcscmp(className, kNuvAPOAudioSystemClass) != 0)
        return TRUE;
    search.window = window;
    // FALSE ends the enumeration at the first match.
    return FALSE;
}

// The back end of the test that started this child. Other test programs of
// the prefix run back ends of their own at the same time: the first window
// of the class could be any of theirs.
HWND ParentBackEndWindow()
{
    BackEndSearch search;
    search.process = ParentProcessId();
    if (search.process != 0)
        ::EnumWindows(&FindBackEndOf, reinterpret_cast<LPARAM>(&search));
    // EnumWindows also returns FALSE when the callback stops it, so the window, still null without
    // a match, tells the outcome. Only top-level windows are visited; a message-only window would
    // not be found.
    return search.window;
}

int ChildWrite(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, argv[0], 0, KEY_SET_VALUE | KEY_QUERY_VALUE, key.Receive()) !=
        ERROR_SUCCESS)
        return 3;
    const bool restore = argc > 3 && std::wcscmp(argv[3], L"restore") == 0;
    BYTE old[1024];
    DWORD oldSize = sizeof old;
    DWORD oldType = REG_NONE;
    const bool hadOld =
        ::RegQueryValueExW(key.Get(), argv[1], nullptr, &oldType, old, &oldSize) == ERROR_SUCCESS;
    // Base 0 takes decimal and 0x forms: "41" and "0x29" both give 41. Text without a number gives
    // 0.
    const DWORD value = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 0));
    if (::RegSetValueExW(key.Get(), argv[1], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) !=
        ERROR_SUCCESS)
        return 4;
    if (restore)
    {
        // Puts back the old type and bytes, or removes a value that was not there before. The data
        // ends as it began, but the key's last write time has moved.
        const LSTATUS back = hadOld ? ::RegSetValueExW(key.Get(), argv[1], 0, oldType, old, oldSize)
                                    : ::RegDeleteValueW(key.Get(), argv[1]);
        if (back != ERROR_SUCCESS)
            return 5;
    }
    return 0;
}

// The exit code is the window's answer, so this task's own failures use 101 and 102, clear of the
// 0 and 1 that the tests expect as answers.
int ChildCopyData(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 102;
    HWND window = ParentBackEndWindow();
    if (!window)
        return 101;
    const std::wstring text = argv[2];
    const bool terminated = std::wcscmp(argv[1], L"terminated") == 0;
    // Unterminated: the text's characters only, and no NUL anywhere in them.
    COPYDATASTRUCT data{};
    data.dwData = static_cast<ULONG_PTR>(std::wcstoul(argv[0], nullptr, 0));
    // A GUID text of 38 characters gives 78 bytes terminated and 76 unterminated.
    data.cbData = static_cast<DWORD>((text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(text.c_str());
    // WM_COPYDATA must be sent, not posted: data and text live on this stack and need to last
    // until the receiver has answered.
    return static_cast<int>(::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
}

int ChildMeter(int argc, wchar_t** argv)
{
    if (argc < 5)
        return 2;
    // Opens an existing block only; until someone has created it, the task ends with 3.
    nuv::ScopedHandle mapping(::OpenFileMappingW(FILE_MAP_WRITE, FALSE, argv[0]));
    if (!mapping)
        return 3;
    nuv::ScopedMappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, 64));
    if (!view)
        return 4;
    // The 64 mapped bytes hold 16 values; the highest index used, 9, ends at byte 40.
    auto* levels = static_cast<uint32_t*>(view.Get());
    levels[0] = static_cast<uint32_t>(std::wcstoul(argv[1], nullptr, 0));
    levels[1] = static_cast<uint32_t>(std::wcstoul(argv[2], nullptr, 0));
    levels[8] = static_cast<uint32_t>(std::wcstoul(argv[3], nullptr, 0));
    levels[9] = static_cast<uint32_t>(std::wcstoul(argv[4], nullptr, 0));
    return 0;
}

int ChildPost(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 102;
    HWND window = ParentBackEndWindow();
    if (!window)
        return 101;
    const auto message = static_cast<UINT>(std::wcstoul(argv[0], nullptr, 0));
    // The 64-bit parse matters: unsigned long has 32 bits on Windows, so wcstoul would cap
    // 0xDEADBEEF00 at 0xFFFFFFFF.
    const auto wParam = static_cast<WPARAM>(std::wcstoull(argv[1], nullptr, 0));
    const auto lParam = static_cast<LPARAM>(std::wcstoull(argv[2], nullptr, 0));
    // 0 says only that the message was queued, not that the window has handled it.
    return ::PostMessageW(window, message, wParam, lParam) ? 0 : 103;
}

int RunTask(int argc, wchar_t** argv)
{
    if (argc < 1)
        return 2;
    if (std::wcscmp(argv[0], L"write") == 0)
        return ChildWrite(argc - 1, argv + 1);
    if (std::wcscmp(argv[0], L"copydata") == 0)
        return ChildCopyData(argc - 1, argv + 1);
    if (std::wcscmp(argv[0], L"meter") == 0)
        return ChildMeter(argc - 1, argv + 1);
    if (std::wcscmp(argv[0], L"post") == 0)
        return ChildPost(argc - 1, argv + 1);
    return 2;
}

// Before GoogleTest's main: a child does its task and ends.
[[maybe_unused]] const bool kChildDone = [] {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    // For "program --apo-child post 1 2 3" argc is 6, RunTask gets 4 and ChildPost 3. The task
    // runs during dynamic initialization, whose order across source files is unspecified, so it
    // must not rely on another file's constructed globals.
    if (argv && argc >= 2 && std::wcscmp(argv[1], kChildSwitch) == 0)
        ::ExitProcess(static_cast<UINT>(RunTask(argc - 2, argv + 2)));
    ::LocalFree(argv);
    return false;
}();
} // namespace

namespace apotest
{
void PumpFor(DWORD ms)
{
    nuvtest::PumpFor(ms);
}

int RunChild(const std::vector<std::wstring>& args, bool pump)
{
    return nuvtest::RunSelf(kChildSwitch, args, pump);
}

namespace
{
std::wstring g_scratchPath;
} // namespace

std::wstring ScratchHklmPath()
{
    return g_scratchPath;
}

void ApoHklmEnvironment::SetUp()
{
    m_redirect.emplace(m_name);
    // A failure returns here and leaves g_scratchPath empty.
    ASSERT_TRUE(m_redirect->IsActive());
    g_scratchPath = m_redirect->ScratchPath();
}

void ApoHklmEnvironment::TearDown()
{
    m_redirect.reset();
    g_scratchPath.clear();
}

} // namespace apotest
