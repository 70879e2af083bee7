// shellwatch watchdog ENTRY... [--seconds N]   (ENTRY: "exe" or "exe;class")
// shellwatch mutex [NAME] [--seconds N]         (default: the capture APO's)
// The shell's two watchers at work, over the real process list, windows and
// named mutexes: each report prints "running 1|0" or "present 1|0" with the
// thread that made it ("main" for the first poll, "worker" after it), one
// LF-ended line each, written as it is made.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "NuvAppWatchdog.h"
#include "NuvFindMutex.h"
#include "NuvPrintText.h"
#include "NuvShellCaptureWatch.h"

namespace
{
DWORD g_mainThread = 0;

std::wstring ThreadText()
{
    const DWORD id = ::GetCurrentThreadId();
    return L" thread " + std::to_wstring(id) + (id == g_mainThread ? L" main" : L" worker");
}

void OnRunning(int running, void*)
{
    nuv::PrintLine(L"running " + std::to_wstring(running) + ThreadText());
}

bool OnPresent(int present, void*)
{
    nuv::PrintLine(L"present " + std::to_wstring(present) + ThreadText());
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: shellwatch watchdog ENTRY... [--seconds N] | shellwatch mutex [NAME] [--seconds N]\n");
    return 2;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    // LF line ends: a script reads each line as it comes, with no filter
    // for the carriage returns in between (a filter such as tr holds a
    // pipe's lines until it ends, unless it is line-buffered).
    _setmode(_fileno(stdout), _O_BINARY);
    g_mainThread = ::GetCurrentThreadId();
    if (argc < 2)
        return Usage();
    const std::wstring command = argv[1];
    std::vector<std::wstring> rest;
    DWORD seconds = 30;
    for (int i = 2; i < argc; ++i)
    {
        const std::wstring arg = argv[i];
        if (arg == L"--seconds" && i + 1 < argc)
        {
            wchar_t* end = nullptr;
            const unsigned long value = std::wcstoul(argv[++i], &end, 10);
            if (!end || *end != L'\0')
                return Usage();
            seconds = static_cast<DWORD>(value);
        }
        else if (arg.rfind(L"--", 0) == 0)
            return Usage();
        else
            rest.push_back(arg);
    }

    if (command == L"watchdog")
    {
        if (rest.empty())
            return Usage();
        std::vector<NuvWatchEntry> entries;
        for (const std::wstring& text : rest)
            entries.push_back(ParseWatchEntry(text));
        NuvAppWatchdog watchdog;
        if (!watchdog.Start(entries, &OnRunning, nullptr))
        {
            std::fprintf(stderr, "shellwatch: an entry has no executable name\n");
            return 1;
        }
        ::Sleep(seconds * 1000);
        watchdog.Stop();
        return 0;
    }
    if (command == L"mutex")
    {
        if (rest.size() > 1)
            return Usage();
        NuvMutexWatchRequest request;
        request.mutexName = rest.empty() ? std::wstring(kCaptureApoMutexName) : rest[0];
        request.callback = &OnPresent;
        NuvFindMutex watcher;
        if (!watcher.Start(request))
            return 1;
        ::Sleep(seconds * 1000);
        watcher.Stop();
        return 0;
    }
    return Usage();
}
