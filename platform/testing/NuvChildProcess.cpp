/*
 * Starts the running program again as a child process, waits in slices of at most 100 ms and hands
 * back the exit code. With pump, each wake-up that isn't the child's end also dispatches this
 * thread's waiting messages.
 */
#include "NuvChildProcess.h"

#include "NuvMessagePump.h"
#include "NuvScopedWin.h"

namespace
{
std::wstring Quoted(const std::wstring& arg)
{
    return L"\"" + arg + L"\"";
}
} // namespace

namespace nuvtest
{
void PumpFor(DWORD ms)
{
    nuv::PumpMessagesFor(ms);
}

int RunSelf(const wchar_t* childSwitch, const std::vector<std::wstring>& args, bool pump)
{
    wchar_t self[MAX_PATH];
    if (!::GetModuleFileNameW(nullptr, self, MAX_PATH))
        return -1;
    std::wstring command = Quoted(self) + L" " + childSwitch;
    for (const std::wstring& arg : args)
        command += L" " + Quoted(arg);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return -1;
    nuv::ScopedHandle child(process.hProcess);
    nuv::ScopedHandle thread(process.hThread);
    const ULONGLONG end = ::GetTickCount64() + 30000;
    for (;;)
    {
        const HANDLE handle = child.Get();
        // A message ends the pumping wait early with WAIT_OBJECT_0 + 1, so only WAIT_OBJECT_0
        // means the child has ended. The 100 ms timeout lets the deadline be checked even when
        // nothing arrives.
        const DWORD waited = pump ? ::MsgWaitForMultipleObjects(1, &handle, FALSE, 100, QS_ALLINPUT)
                                  : ::WaitForSingleObject(handle, 100);
        if (waited == WAIT_OBJECT_0)
            break;
        if (pump)
            nuv::DispatchWaitingMessages();
        if (::GetTickCount64() > end)
        {
            ::TerminateProcess(child.Get(), 99);
            return -1;
        }
    }
    DWORD code = 0;
    return ::GetExitCodeProcess(child.Get(), &code) ? static_cast<int>(code) : -1;
}

} // namespace nuvtest
