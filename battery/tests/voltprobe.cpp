// voltprobe: drives a running Voltmind from outside, for the end-to-end
// script. Console program; the exit code says whether the check held.
//
//   voltprobe wait <title> exists|visible|hidden|gone <ms>
//   voltprobe count <title>               prints the top-level windows so titled
//   voltprobe tray <mouse message>        posts VOLTM_TRAYNOTIFY (e.g. 0x201)
//   voltprobe hotkey <flags> <scan code>  posts VOLTM_HOTKEY
//   voltprobe click <id>                  BM_CLICK on an item of the dialog
//   voltprobe enabled <id>                prints 1 or 0
//   voltprobe power <event>               sends WM_POWERBROADCAST
//   voltprobe endsession                  sends WM_QUERYENDSESSION
//   voltprobe taskbarcreated              broadcasts "TaskbarCreated"
//   voltprobe trayicons                   prints the icons in Wine's tray
//   voltprobe shot <file.png>             saves the screen
//   voltprobe end                         ends the Voltmind process
//   voltprobe quit                        posts WM_QUIT to the dialog's thread
//
// The dialog is the top-level window of class #32770 titled "Voltmind".
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "NuvScopedWin.h"
#include "NuvWineTray.h"
#include "VoltmindMessages.h"

namespace
{
HWND Dialog()
{
    return ::FindWindowW(L"#32770", L"Voltmind");
}

unsigned long Number(const wchar_t* text)
{
    return std::wcstoul(text, nullptr, 0);
}

struct Titled
{
    std::wstring title;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectTitled(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<Titled*>(context);
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    if (search->title == text)
        search->windows.push_back(window);
    return TRUE;
}

std::vector<HWND> WindowsTitled(const std::wstring& title)
{
    Titled search{title, {}};
    ::EnumWindows(CollectTitled, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

bool StateHolds(const std::wstring& title, const std::wstring& state)
{
    const std::vector<HWND> windows = WindowsTitled(title);
    if (state == L"gone")
        return windows.empty();
    if (state == L"exists")
        return !windows.empty();
    bool anyVisible = false;
    for (HWND window : windows)
        anyVisible = anyVisible || ::IsWindowVisible(window);
    if (state == L"visible")
        return anyVisible;
    return !windows.empty() && !anyVisible; // hidden
}

int SaveScreen(const wchar_t* path)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return 1;
    int result = 1;
    {
        const int width = ::GetSystemMetrics(SM_CXSCREEN);
        const int height = ::GetSystemMetrics(SM_CYSCREEN);
        nuv::ScopedWindowDc screen(nullptr);
        nuv::ScopedMemoryDc memory(::CreateCompatibleDC(screen.Get()));
        nuv::ScopedBitmap pixels(::CreateCompatibleBitmap(screen.Get(), width, height));
        {
            nuv::ScopedSelect selected(memory.Get(), pixels.Get());
            ::BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), 0, 0, SRCCOPY);
        }
        Gdiplus::Bitmap bitmap(pixels.Get(), nullptr);
        UINT count = 0;
        UINT bytes = 0;
        Gdiplus::GetImageEncodersSize(&count, &bytes);
        auto buffer = std::make_unique<BYTE[]>(bytes);
        auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
        Gdiplus::GetImageEncoders(count, bytes, encoders);
        for (UINT i = 0; i < count; ++i)
            if (std::wstring(encoders[i].MimeType) == L"image/png")
                result = bitmap.Save(path, &encoders[i].Clsid, nullptr) == Gdiplus::Ok ? 0 : 1;
    }
    Gdiplus::GdiplusShutdown(token);
    return result;
}

int Usage()
{
    std::fwprintf(stderr, L"usage: voltprobe wait|count|tray|hotkey|click|enabled|power|endsession|"
                          L"taskbarcreated|trayicons|shot|end|quit ...\n");
    return 2;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return Usage();
    const std::wstring command = argv[1];
    if (command == L"wait" && argc == 5)
    {
        const ULONGLONG end = ::GetTickCount64() + Number(argv[4]);
        while (!StateHolds(argv[2], argv[3]))
        {
            if (::GetTickCount64() >= end)
            {
                std::fwprintf(stderr, L"voltprobe: \"%ls\" not %ls\n", argv[2], argv[3]);
                return 1;
            }
            ::Sleep(50);
        }
        return 0;
    }
    if (command == L"count" && argc == 3)
    {
        std::wprintf(L"%zu\n", WindowsTitled(argv[2]).size());
        return 0;
    }
    if (command == L"trayicons")
    {
        std::wprintf(L"%d\n", nuv::testing::WineTrayIconCount());
        return 0;
    }
    if (command == L"taskbarcreated")
    {
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutW(HWND_BROADCAST, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG,
                              2000, &answer);
        return 0;
    }
    if (command == L"shot" && argc == 3)
        return SaveScreen(argv[2]);

    HWND dialog = Dialog();
    if (!dialog)
    {
        std::fwprintf(stderr, L"voltprobe: no Voltmind dialog\n");
        return 1;
    }
    if (command == L"tray" && argc == 3)
        return ::PostMessageW(dialog, VOLTM_TRAYNOTIFY, kVoltmindTrayIconId, static_cast<LPARAM>(Number(argv[2])))
                   ? 0
                   : 1;
    if (command == L"hotkey" && argc == 4)
        return ::PostMessageW(dialog, VOLTM_HOTKEY, Number(argv[2]), static_cast<LPARAM>(Number(argv[3]))) ? 0 : 1;
    if (command == L"click" && argc == 3)
    {
        HWND item = ::GetDlgItem(dialog, static_cast<int>(Number(argv[2])));
        if (!item)
            return 1;
        ::SendMessageW(item, BM_CLICK, 0, 0);
        return 0;
    }
    if (command == L"enabled" && argc == 3)
    {
        HWND item = ::GetDlgItem(dialog, static_cast<int>(Number(argv[2])));
        if (!item)
            return 1;
        std::wprintf(L"%d\n", ::IsWindowEnabled(item) ? 1 : 0);
        return 0;
    }
    if (command == L"power" && argc == 3)
    {
        ::SendMessageW(dialog, WM_POWERBROADCAST, Number(argv[2]), 0);
        return 0;
    }
    if (command == L"endsession")
    {
        std::wprintf(L"%d\n", static_cast<int>(::SendMessageW(dialog, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF)));
        return 0;
    }
    if (command == L"quit")
    {
        // The program's own way out: its message loop ends with the code.
        const DWORD thread = ::GetWindowThreadProcessId(dialog, nullptr);
        return thread && ::PostThreadMessageW(thread, WM_QUIT, 0, 0) ? 0 : 1;
    }
    if (command == L"end")
    {
        DWORD process = 0;
        ::GetWindowThreadProcessId(dialog, &process);
        nuv::ScopedHandle handle(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process));
        if (!handle || !::TerminateProcess(handle.Get(), 0))
            return 1;
        return ::WaitForSingleObject(handle.Get(), 5000) == WAIT_OBJECT_0 ? 0 : 1;
    }
    return Usage();
}
