// panelctl [--class NAME] [--pid N] [--timeout MS] COMMAND ...
// Drives a running main panel from outside, as the shell, Windows and the
// user would: the show-window message, session end, clicks on skin items
// (also of the drawer: "click --advanced NAME"; "click NAME --input" clicks
// through the input queue, as the mouse does), the drawer's state
// ("advanced"), screen shots, the tray, and message boxes. Also runs a
// program and answers its boxes; lists the Startup-folder shortcuts
// ("startup-links"), holds a named mutex ("mutex NAME SECONDS [--deny]") or
// a file open without sharing ("hold FILE SECONDS") and moves the pointer ("pointer X Y", screen coordinates: a measurement parks it
// where no tooltip waits under it).
// Exit codes: 0 done, 1 failed, 2 bad command line, 3 no window or time-out,
// 4 item not in the skin.
//
//   post MSG [WPARAM [LPARAM]] --times N | --for SECONDS   another program's
//       flood: N posts of MSG (a number or a registered message's name) to
//       every window of the classes, or posts to each in turn for that long,
//       as fast as the queue takes them; prints "posted N refused M" (Windows
//       refuses posts to a queue past its quota, and a flooder tries again).
//       Without either, one post to the first window.
//   boxes [--answer ID|none | --close]   prints each dialog of the panel's
//       process ("box CAPTION TEXT", then "box-control 1000 TEXT" where it has
//       that control) and answers it with WM_COMMAND ID (IDOK) or WM_CLOSE.
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "INuvSkinningItem.h"
#include "NuvPanelMessages.h"
#include "NuvPrintText.h"
#include "NuvScopedWin.h"
#include "NuvSkinningXMLSource.h"
#include "NuvWindowMessageFilter.h"
#include "NuvWineTray.h"
#include "SkinToolShared.h"
#include "UiRecorders.h"

namespace
{
enum Exit : int
{
    kDone = 0,
    kFailed = 1,
    kBadCommandLine = 2,
    kNoWindow = 3,
    kNoItem = 4,
};

// Each failure is said in words as well: an exit code alone leaves the one
// who runs it guessing.
int Failure(int code, const std::wstring& words)
{
    std::fprintf(stderr, "panelctl: %ls\n", words.c_str());
    return code;
}

const wchar_t* const kMainPanelClasses[] = {kNuvSoundWindowClass, kNuvZyraHdWindowClass, kNuvVoiceProWindowClass,
                                            kNuvVoiceWindowClass};

struct Options
{
    std::vector<std::wstring> classes;
    DWORD pid = 0;
    DWORD timeout = 10000;
    std::vector<std::wstring> args; // the command and its arguments
};

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

struct FindContext
{
    const Options* options;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM context)
{
    auto& find = *reinterpret_cast<FindContext*>(context);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (find.options->pid && pid != find.options->pid)
        return TRUE;
    const std::wstring name = ClassName(window);
    for (const std::wstring& wanted : find.options->classes)
        if (name == wanted)
        {
            find.found.push_back(window);
            break;
        }
    return TRUE;
}

std::vector<HWND> FindWindows(const Options& options)
{
    FindContext context{&options, {}};
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&context));
    return context.found;
}

HWND WaitForWindow(const Options& options)
{
    const ULONGLONG end = ::GetTickCount64() + options.timeout;
    for (;;)
    {
        const std::vector<HWND> windows = FindWindows(options);
        if (!windows.empty())
            return windows.front();
        if (::GetTickCount64() >= end)
            return nullptr;
        ::Sleep(50);
    }
}

int NoPanel(const Options& options)
{
    std::wstring classes;
    for (const std::wstring& name : options.classes)
        classes += (classes.empty() ? L"" : L", ") + name;
    return Failure(kNoWindow, L"no window of the classes " + classes + L" within " + std::to_wstring(options.timeout) +
                                  L" ms (is the panel running?)");
}

bool ParseNumber(const std::wstring& text, long long& value)
{
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    value = std::wcstoll(text.c_str(), &end, 0);
    return end && *end == L'\0';
}

// A number, or the name of a registered message; false when the name cannot
// be registered.
bool MessageNumber(const std::wstring& text, UINT& message)
{
    long long value = 0;
    if (ParseNumber(text, value))
    {
        message = UINT(value);
        return true;
    }
    message = ::RegisterWindowMessageW(text.c_str());
    return message != 0;
}

bool ParseParams(const std::vector<std::wstring>& args, size_t first, WPARAM& wParam, LPARAM& lParam)
{
    long long value = 0;
    if (args.size() > first)
    {
        if (!ParseNumber(args[first], value))
            return false;
        wParam = WPARAM(value);
    }
    if (args.size() > first + 1)
    {
        if (!ParseNumber(args[first + 1], value))
            return false;
        lParam = LPARAM(value);
    }
    return args.size() <= first + 2;
}

// The "#32770" windows of a process, each printed once and answered.
class BoxWatcher
{
public:
    // Answered by WM_CLOSE: a dialog such as the About box ends on nothing
    // else.
    static constexpr int kCloseAnswer = -1;

    BoxWatcher(DWORD pid, int answer) : m_pid(pid), m_answer(answer) {}
    int Sweep()
    {
        m_new = 0;
        ::EnumWindows(&BoxWatcher::Visit, reinterpret_cast<LPARAM>(this));
        return m_new;
    }

private:
    static constexpr int kLinkControl = 1000;

    static BOOL CALLBACK Visit(HWND window, LPARAM context)
    {
        auto& self = *reinterpret_cast<BoxWatcher*>(context);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        if (pid != self.m_pid || ClassName(window) != L"#32770" || self.m_seen.count(window))
            return TRUE;
        // A box is read once it is shown: before that its dialog procedure
        // may not have set the caption and the text yet.
        if (!::IsWindowVisible(window))
            return TRUE;
        self.m_seen.insert(window);
        ++self.m_new;
        DialogRecorder::Dialog dialog = DialogRecorder::Read(window);
        // A message box's text is control 0xFFFF; a DIALOGEX template stores
        // the same -1 of the panel's own boxes as a 32-bit id.
        if (dialog.text.empty())
            for (const DialogRecorder::Child& child : dialog.children)
                if (child.id == -1)
                    dialog.text = child.text;
        nuv::PrintLine(L"box " + nuv::QuotePrintText(dialog.caption) + L" " + nuv::QuotePrintText(dialog.text));
        // The panel's own dialogs put their link in control 1000.
        for (const DialogRecorder::Child& child : dialog.children)
            if (child.id == kLinkControl)
                nuv::PrintLine(L"box-control 1000 " + nuv::QuotePrintText(child.text));
        if (self.m_answer == kCloseAnswer)
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        else if (self.m_answer)
            ::PostMessageW(window, WM_COMMAND, WPARAM(self.m_answer), 0);
        return TRUE;
    }

    DWORD m_pid;
    int m_answer;
    int m_new = 0;
    std::set<HWND> m_seen;
};

// "--answer ID|none" at args[i]; IDOK by default.
bool ParseAnswer(const std::vector<std::wstring>& args, size_t& i, int& answer)
{
    if (i + 1 >= args.size())
        return false;
    const std::wstring value = args[++i];
    if (value == L"none")
    {
        answer = 0;
        return true;
    }
    long long number = 0;
    if (!ParseNumber(value, number))
        return false;
    answer = int(number);
    return true;
}

void PrintWindow(HWND window)
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    wchar_t title[1024] = {};
    ::GetWindowTextW(window, title, 1024);
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    const LONG_PTR exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    wchar_t handle[32] = {};
    std::swprintf(handle, 32, L"0x%llX", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    nuv::PrintLine(std::wstring(L"window ") + handle + L" pid " + std::to_wstring(pid) + L" class " +
                   ClassName(window) + L" title " + nuv::QuotePrintText(title) + L" visible " +
                   (::IsWindowVisible(window) ? L"1" : L"0") + L" rect " + std::to_wstring(rect.left) + L" " +
                   std::to_wstring(rect.top) + L" " + std::to_wstring(rect.right - rect.left) + L" " +
                   std::to_wstring(rect.bottom - rect.top) + L" layered " +
                   ((exStyle & WS_EX_LAYERED) ? L"1" : L"0") + L" rtl " +
                   ((exStyle & WS_EX_LAYOUTRTL) ? L"1" : L"0"));
}

// Window coordinates to the client coordinates mouse messages carry.
LPARAM ClientPoint(HWND window, int x, int y)
{
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    POINT origin = {0, 0};
    ::ClientToScreen(window, &origin);
    return MAKELPARAM(x - (origin.x - rect.left), y - (origin.y - rect.top));
}

void PostClick(HWND window, int x, int y)
{
    const LPARAM point = ClientPoint(window, x, y);
    ::PostMessageW(window, WM_MOUSEMOVE, 0, point);
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point);
    // Always the release too: a lone press starts Wine's move loop.
    ::PostMessageW(window, WM_LBUTTONUP, 0, point);
}

// A press and release at that window point, through the input queue.
bool InputClick(HWND window, int x, int y)
{
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    if (!::SetCursorPos(rect.left + x, rect.top + y))
        return false;
    INPUT presses[2] = {};
    presses[0].type = presses[1].type = INPUT_MOUSE;
    presses[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    presses[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return ::SendInput(2, presses, sizeof(INPUT)) == 2;
}

const wchar_t* const kAdvancedClasses[] = {L"NuvSkinAuSoundAdvancedWindow", L"NuvSkinAuVoiceProAdvancedWindow",
                                           L"NuvSkinVoiceAdvancedWindow"};

struct OwnedContext
{
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindOwnedAdvanced(HWND window, LPARAM context)
{
    auto& find = *reinterpret_cast<OwnedContext*>(context);
    if (::GetWindow(window, GW_OWNER) != find.owner)
        return TRUE;
    const std::wstring name = ClassName(window);
    for (const wchar_t* wanted : kAdvancedClasses)
        if (name == wanted)
        {
            find.found = window;
            return FALSE;
        }
    return TRUE;
}

// The advanced window (the drawer) a main panel owns, or null.
HWND FindAdvancedWindow(HWND mainWindow)
{
    OwnedContext context{mainWindow, nullptr};
    ::EnumWindows(FindOwnedAdvanced, reinterpret_cast<LPARAM>(&context));
    return context.found;
}

// What the drawer window answers of its content, or false when it does not
// answer in time.
bool AskDrawer(HWND advanced, WPARAM ask, LRESULT& answer)
{
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(advanced, NUVPM_DRAWERPLACE, ask, 0, SMTO_ABORTIFHUNG, 5000, &result))
        return false;
    answer = static_cast<LRESULT>(result);
    return true;
}

// "advanced shown 1 rect X Y W H rows N drawer open|closed|moving": the
// rows its region leaves visible, all of them without a region, "none" for a
// layered window (shaped by its pixels); the drawer as it says it stands
// (the window is of its full size and shown, open or closed).
int PrintAdvanced(HWND mainWindow)
{
    const HWND advanced = FindAdvancedWindow(mainWindow);
    if (!advanced)
    {
        nuv::PrintLine(L"advanced none");
        return Failure(kNoWindow, L"the panel has no drawer window");
    }
    RECT rect{};
    ::GetWindowRect(advanced, &rect);
    const LONG height = rect.bottom - rect.top;
    std::wstring rows = L"none";
    if (!(::GetWindowLongPtrW(advanced, GWL_EXSTYLE) & WS_EX_LAYERED))
    {
        nuv::ScopedRegion region(::CreateRectRgn(0, 0, 0, 0));
        RECT box{0, 0, rect.right - rect.left, height};
        if (::GetWindowRgn(advanced, region.Get()) != ERROR)
            ::GetRgnBox(region.Get(), &box);
        rows = std::to_wstring(std::max<LONG>(0, std::min<LONG>(box.bottom, height) - std::max<LONG>(box.top, 0)));
    }
    LRESULT state = 0;
    if (!AskDrawer(advanced, kNuvDrawerAskState, state))
        return Failure(kNoWindow, L"the drawer did not answer");
    const wchar_t* drawer = state == kNuvDrawerOpen ? L"open" : state == kNuvDrawerClosed ? L"closed" : L"moving";
    nuv::PrintLine(L"advanced shown " + std::wstring(::IsWindowVisible(advanced) ? L"1" : L"0") + L" rect " +
                   std::to_wstring(rect.left) + L" " + std::to_wstring(rect.top) + L" " +
                   std::to_wstring(rect.right - rect.left) + L" " + std::to_wstring(height) + L" rows " + rows +
                   L" drawer " + drawer);
    return kDone;
}

// The panel as the user sees it: the main window and what is open of its
// drawer. A closed drawer is still a shown window of its full size below the
// panel: a region hides what is closed of it, or, in a layered one, pixels
// of no alpha, which Wine's X screen shows black (Windows would show what
// lies behind).
bool CapturePanel(HWND window, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height)
{
    RECT panel{};
    ::GetWindowRect(window, &panel);
    RECT area = panel;
    const HWND advanced = FindAdvancedWindow(window);
    RECT drawer{};
    if (advanced && ::IsWindowVisible(advanced) && ::GetWindowRect(advanced, &drawer))
    {
        if (!(::GetWindowLongPtrW(advanced, GWL_EXSTYLE) & WS_EX_LAYERED))
        {
            nuv::ScopedRegion region(::CreateRectRgn(0, 0, 0, 0));
            RECT box{};
            if (::GetWindowRgn(advanced, region.Get()) != ERROR && ::GetRgnBox(region.Get(), &box) != ERROR)
            {
                ::OffsetRect(&box, drawer.left, drawer.top);
                if (!::IntersectRect(&drawer, &drawer, &box))
                    ::SetRectEmpty(&drawer);
            }
        }
        if (!::IsRectEmpty(&drawer))
            ::UnionRect(&area, &panel, &drawer);
    }
    if (!skintool::CaptureScreenPixels(area, pixels, width, height))
        return false;
    if (!advanced || ::EqualRect(&area, &panel) || !(::GetWindowLongPtrW(advanced, GWL_EXSTYLE) & WS_EX_LAYERED))
        return true;
    // The layered drawer's closed rows: the rows below the panel that hold
    // nothing but black.
    const int32_t panelBottom = panel.bottom - area.top;
    int32_t rows = height;
    while (rows > panelBottom)
    {
        const uint32_t* row = pixels.data() + size_t(rows - 1) * size_t(width);
        if (std::any_of(row, row + width, [](uint32_t pixel) { return (pixel & 0x00FFFFFFu) != 0; }))
            break;
        --rows;
    }
    // Closed all the way: the panel alone, whatever the drawer's width.
    if (rows == panelBottom && (area.left != panel.left || area.right != panel.right || area.top != panel.top))
        return skintool::CaptureScreenPixels(panel, pixels, width, height);
    if (rows < height)
    {
        height = rows;
        pixels.resize(size_t(width) * size_t(height));
    }
    return true;
}

int Click(HWND window, const std::vector<std::wstring>& args)
{
    // "click --advanced NAME": an item of the main panel's drawer.
    const bool advanced = args.size() > 1 && args[1] == L"--advanced";
    const size_t first = advanced ? 2 : 1;
    if (args.size() < first + 1)
        return kBadCommandLine;
    if (advanced && !(window = FindAdvancedWindow(window)))
        return Failure(kNoWindow, L"the panel has no drawer window");
    const std::wstring item = args[first];
    std::wstring skin, layout, windowItem = advanced ? L"Advanced Window" : L"Application Window";
    long long times = 1;
    bool input = false;
    for (size_t i = first + 1; i < args.size(); ++i)
    {
        if (args[i] == L"--input")
        {
            input = true;
            continue;
        }
        if (i + 1 >= args.size())
            return kBadCommandLine;
        if (args[i] == L"--times")
        {
            if (!ParseNumber(args[++i], times) || times < 1 || times > 10000)
                return kBadCommandLine;
        }
        else if (args[i] == L"--skin")
            skin = args[++i];
        else if (args[i] == L"--layout")
            layout = args[++i];
        else if (args[i] == L"--window-item")
            windowItem = args[++i];
        else
            return kBadCommandLine;
    }
    if (skin.empty())
        return kBadCommandLine;
    if (layout.empty())
        layout = skintool::DefaultLayoutEntry(skin);
    nuv::ScopedCom com;
    NuvSkinningXMLSource source;
    if (!source.OpenFile(skin.c_str(), layout.c_str()))
    {
        std::fprintf(stderr, "panelctl: %s\n", skintool::LayoutOpenError(skin, layout).c_str());
        return kFailed;
    }
    INuvSkinningItem* found = nullptr;
    if (!source.FindItem(item.c_str(), found) || !found)
        return Failure(kNoItem, L"no item \"" + item + L"\" in the skin");
    // The window item must be in the skin too; item rectangles are window
    // coordinates, as the skin viewer and the panel rig use them.
    INuvSkinningItem* root = nullptr;
    if (!source.FindItem(windowItem.c_str(), root) || !root)
        return Failure(kNoItem, L"no window item \"" + windowItem + L"\" in the skin");
    const NuvSkinRect rect = skintool::ItemRect(found);
    // The skin places the drawer's content open; it is drawn where the
    // drawer stands now (closed, the tab is at the window's top).
    int shift = 0;
    if (advanced)
    {
        LRESULT contentY = 0;
        if (!AskDrawer(window, kNuvDrawerAskContentY, contentY))
            return Failure(kNoWindow, L"the drawer did not answer");
        shift = int(contentY) - skintool::ItemRect(root).y;
    }
    const int x = rect.x + rect.width / 2;
    const int y = rect.y + rect.height / 2 + shift;
    // "--times N": N clicks posted at once, which the panel then takes one
    // after another with nothing between them. "--input": real input, as
    // the mouse gives it, which the panel takes only after every posted
    // message.
    for (long long n = 0; n < times; ++n)
        if (input)
        {
            if (!InputClick(window, x, y))
                return kFailed;
        }
        else
            PostClick(window, x, y);
    nuv::PrintLine(L"clicked " + nuv::QuotePrintText(item) + L" at " + std::to_wstring(x) + L" " + std::to_wstring(y));
    return kDone;
}

int RunProgram(const std::vector<std::wstring>& args, DWORD defaultTimeout)
{
    DWORD timeout = defaultTimeout;
    int answer = IDOK;
    size_t i = 1;
    for (; i < args.size() && args[i] != L"--"; ++i)
    {
        long long number = 0;
        if (args[i] == L"--timeout" && i + 1 < args.size() && ParseNumber(args[i + 1], number))
        {
            timeout = DWORD(number);
            ++i;
        }
        else if (args[i] == L"--answer")
        {
            if (!ParseAnswer(args, i, answer))
                return kBadCommandLine;
        }
        else
            return kBadCommandLine;
    }
    if (i + 1 >= args.size())
        return kBadCommandLine;
    std::wstring commandLine = L"\"" + args[i + 1] + L"\"";
    for (size_t t = i + 2; t < args.size(); ++t)
        commandLine += L" " + args[t];

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(args[i + 1].c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
    {
        std::fprintf(stderr, "panelctl: cannot start the program (%lu)\n", ::GetLastError());
        return kFailed;
    }
    nuv::ScopedHandle processHandle(process.hProcess);
    nuv::ScopedHandle threadHandle(process.hThread);
    BoxWatcher boxes(process.dwProcessId, answer);
    const ULONGLONG end = ::GetTickCount64() + timeout;
    for (;;)
    {
        boxes.Sweep();
        if (::WaitForSingleObject(processHandle.Get(), 50) == WAIT_OBJECT_0)
            break;
        if (::GetTickCount64() >= end)
        {
            ::TerminateProcess(processHandle.Get(), 1);
            nuv::PrintLine(L"timeout");
            return Failure(kNoWindow, L"the program did not end in time and was ended");
        }
    }
    DWORD exitCode = 0;
    ::GetExitCodeProcess(processHandle.Get(), &exitCode);
    nuv::PrintLine(L"exit " + std::to_wstring(static_cast<int32_t>(exitCode)));
    return kDone;
}

// Every ".lnk" of the user's Startup folder as the shell reads it back.
int PrintStartupLinks()
{
    nuv::ScopedCom com;
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, folder)))
    {
        std::fprintf(stderr, "panelctl: no Startup folder\n");
        return kFailed;
    }
    WIN32_FIND_DATAW data = {};
    nuv::ScopedFindFile find(::FindFirstFileW((std::wstring(folder) + L"\\*.lnk").c_str(), &data));
    if (!find)
        return kDone;
    do
    {
        using Microsoft::WRL::ComPtr;
        const std::wstring path = std::wstring(folder) + L"\\" + data.cFileName;
        ComPtr<IShellLinkW> link;
        ComPtr<IPersistFile> file;
        if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) ||
            FAILED(link.As(&file)) || FAILED(file->Load(path.c_str(), STGM_READ)))
        {
            nuv::PrintLine(L"link " + nuv::QuotePrintText(data.cFileName) + L" unreadable");
            continue;
        }
        wchar_t target[32768] = {};
        wchar_t args[32768] = {};
        wchar_t work[32768] = {};
        wchar_t description[32768] = {};
        (void)link->GetPath(target, 32768, nullptr, SLGP_RAWPATH);
        (void)link->GetArguments(args, 32768);
        (void)link->GetWorkingDirectory(work, 32768);
        (void)link->GetDescription(description, 32768);
        nuv::PrintLine(L"link " + nuv::QuotePrintText(data.cFileName) + L" target " + nuv::QuotePrintText(target) +
                       L" args " + nuv::QuotePrintText(args) + L" folder " + nuv::QuotePrintText(work) +
                       L" description " + nuv::QuotePrintText(description));
    } while (::FindNextFileW(find.Get(), &data));
    return kDone;
}

// mutex NAME SECONDS [--deny]: holds a named mutex, as the component that
// owns it would; --deny gives it an empty DACL, so others read access denied.
int HoldMutex(const std::vector<std::wstring>& args)
{
    long long seconds = 0;
    if (args.size() < 3 || args.size() > 4 || !ParseNumber(args[2], seconds) || seconds < 0 ||
        (args.size() == 4 && args[3] != L"--deny"))
        return kBadCommandLine;
    nuv::ScopedLocalMemory descriptor;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
    if (args.size() == 4)
    {
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:", SDDL_REVISION_1, &sd, nullptr))
            return kFailed;
        descriptor.Reset(sd);
        attributes.lpSecurityDescriptor = sd;
    }
    nuv::ScopedHandle mutex(::CreateMutexW(args.size() == 4 ? &attributes : nullptr, FALSE, args[1].c_str()));
    if (!mutex)
    {
        std::fprintf(stderr, "panelctl: cannot create the mutex (%lu)\n", ::GetLastError());
        return kFailed;
    }
    nuv::PrintLine(L"holding " + args[1]);
    ::Sleep(static_cast<DWORD>(seconds * 1000));
    return kDone;
}

// A flood's size: a count of posts to each window, or a time; and the
// message posted after each of the flood's own, when there is one (a forged
// timer after each re-apply).
struct FloodSize
{
    unsigned long long times = 0;
    unsigned long long seconds = 0;
    UINT pairedMessage = 0;
    WPARAM pairedWParam = 0;
};

int Flood(const std::vector<HWND>& windows, UINT message, WPARAM wParam, LPARAM lParam, const FloodSize& size)
{
    unsigned long long posted = 0, refused = 0;
    const auto post = [&](HWND window) {
        ++(::PostMessageW(window, message, wParam, lParam) ? posted : refused);
        if (size.pairedMessage)
            ++(::PostMessageW(window, size.pairedMessage, size.pairedWParam, 0) ? posted : refused);
    };
    if (size.times)
    {
        for (HWND window : windows)
            for (unsigned long long i = 0; i < size.times; ++i)
                post(window);
    }
    else if (!windows.empty())
    {
        const ULONGLONG end = ::GetTickCount64() + size.seconds * 1000;
        while (::GetTickCount64() < end)
            for (HWND window : windows)
                post(window);
    }
    nuv::PrintLine(L"posted " + std::to_wstring(posted) + L" refused " + std::to_wstring(refused));
    return posted > 0 ? kDone : kFailed;
}

// hold FILE SECONDS: holds a file that is there open with no sharing, as a
// scanner or a backup program may: no other program can read, write, replace
// or delete it meanwhile. "holding FILE" once it is held; "hold FILE 0" thus
// tells whether another program still holds it (status 1 when it does).
int HoldFile(const std::vector<std::wstring>& args)
{
    long long seconds = 0;
    if (args.size() != 3 || !ParseNumber(args[2], seconds) || seconds < 0)
        return kBadCommandLine;
    nuv::ScopedFile file(::CreateFileW(args[1].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
    {
        std::fprintf(stderr, "panelctl: cannot hold the file (%lu)\n", ::GetLastError());
        return kFailed;
    }
    nuv::PrintLine(L"holding " + args[1]);
    ::Sleep(static_cast<DWORD>(seconds * 1000));
    return kDone;
}

int WithWindow(const Options& options, HWND window)
{
    const std::vector<std::wstring>& args = options.args;
    const std::wstring& command = args[0];
    if (command == L"show")
    {
        bool broadcast = false;
        std::vector<std::wstring> rest{command};
        for (size_t i = 1; i < args.size(); ++i)
            if (args[i] == L"--broadcast")
                broadcast = true;
            else
                rest.push_back(args[i]);
        WPARAM wParam = kNuvShowWindowShow;
        LPARAM lParam = 0;
        if (!ParseParams(rest, 1, wParam, lParam))
            return kBadCommandLine;
        return ::PostMessageW(broadcast ? HWND_BROADCAST : window, NuvShowWindowMessage(), wParam, lParam)
                   ? kDone
                   : kFailed;
    }
    if (command == L"post" || command == L"send")
    {
        std::vector<std::wstring> rest;
        FloodSize size;
        for (size_t i = 0; i < args.size(); ++i)
            if (command == L"post" && (args[i] == L"--times" || args[i] == L"--for") && i + 1 < args.size())
            {
                long long number = 0;
                if (!ParseNumber(args[i + 1], number) || number < 1)
                    return kBadCommandLine;
                (args[i] == L"--times" ? size.times : size.seconds) = static_cast<unsigned long long>(number);
                ++i;
            }
            else if (command == L"post" && args[i] == L"--pair" && i + 2 < args.size())
            {
                long long number = 0;
                if (!MessageNumber(args[i + 1], size.pairedMessage) || !ParseNumber(args[i + 2], number) ||
                    number < 0)
                    return kBadCommandLine;
                size.pairedWParam = static_cast<WPARAM>(number);
                i += 2;
            }
            else
                rest.push_back(args[i]);
        if (rest.size() < 2)
            return kBadCommandLine;
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        if (!MessageNumber(rest[1], message) || !ParseParams(rest, 2, wParam, lParam))
            return kBadCommandLine;
        if (size.times || size.seconds)
            return Flood(FindWindows(options), message, wParam, lParam, size);
        if (command == L"post")
            return ::PostMessageW(window, message, wParam, lParam) ? kDone : kFailed;
        DWORD_PTR result = 0;
        if (!::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, options.timeout, &result))
            return Failure(kNoWindow, L"the panel did not answer within " + std::to_wstring(options.timeout) + L" ms");
        nuv::PrintLine(L"result " + std::to_wstring(static_cast<long long>(static_cast<LRESULT>(result))));
        return kDone;
    }
    if (command == L"close")
        return args.size() == 1 && ::PostMessageW(window, WM_CLOSE, 0, 0) ? kDone : kFailed;
    if (command == L"endsession")
    {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, options.timeout, &result);
        ::SendMessageTimeoutW(window, WM_ENDSESSION, 1, 0, SMTO_NORMAL, options.timeout, &result);
        return kDone;
    }
    if (command == L"click")
        return Click(window, args);
    if (command == L"click-at")
    {
        long long x = 0, y = 0;
        if (args.size() != 3 || !ParseNumber(args[1], x) || !ParseNumber(args[2], y))
            return kBadCommandLine;
        PostClick(window, int(x), int(y));
        return kDone;
    }
    if (command == L"shot")
    {
        if (args.size() != 2)
            return kBadCommandLine;
        std::vector<uint32_t> pixels;
        int32_t width = 0, height = 0;
        if (!CapturePanel(window, pixels, width, height) ||
            !skintool::SaveFramePng(pixels.data(), width, height, args[1]))
            return kFailed;
        nuv::PrintLine(L"shot " + args[1] + L" " + std::to_wstring(width) + L" " + std::to_wstring(height));
        return kDone;
    }
    if (command == L"advanced")
        return args.size() == 1 ? PrintAdvanced(window) : kBadCommandLine;
    if (command == L"boxes")
    {
        int answer = IDOK;
        for (size_t i = 1; i < args.size(); ++i)
        {
            if (args[i] == L"--close")
                answer = BoxWatcher::kCloseAnswer;
            else if (args[i] != L"--answer" || !ParseAnswer(args, i, answer))
                return kBadCommandLine;
        }
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        BoxWatcher(pid, answer).Sweep();
        return kDone;
    }
    return kBadCommandLine;
}

int Dispatch(const Options& options)
{
    const std::vector<std::wstring>& args = options.args;
    const std::wstring& command = args[0];
    if (command == L"tray")
    {
        if (args.size() != 1)
            return kBadCommandLine;
        nuv::PrintLine(L"tray icons " + std::to_wstring(nuv::testing::WineTrayIconCount()));
        return kDone;
    }
    if (command == L"run")
        return RunProgram(args, options.timeout);
    if (command == L"startup-links")
        return args.size() == 1 ? PrintStartupLinks() : kBadCommandLine;
    if (command == L"mutex")
        return HoldMutex(args);
    if (command == L"hold")
        return HoldFile(args);
    if (command == L"pointer")
    {
        long long x = 0, y = 0;
        if (args.size() != 3 || !ParseNumber(args[1], x) || !ParseNumber(args[2], y))
            return kBadCommandLine;
        return ::SetCursorPos(int(x), int(y)) ? kDone : kFailed;
    }
    if (command == L"find")
    {
        if (args.size() != 1)
            return kBadCommandLine;
        if (!WaitForWindow(options))
            return NoPanel(options);
        for (HWND window : FindWindows(options))
            PrintWindow(window);
        return kDone;
    }
    if (command == L"wait")
    {
        if (args.size() == 1)
            return WaitForWindow(options) ? kDone : NoPanel(options);
        if (args.size() != 2 || args[1] != L"--gone")
            return kBadCommandLine;
        const ULONGLONG end = ::GetTickCount64() + options.timeout;
        while (!FindWindows(options).empty())
        {
            if (::GetTickCount64() >= end)
                return Failure(kNoWindow, L"the panel's window is still there after " +
                                              std::to_wstring(options.timeout) + L" ms");
            ::Sleep(50);
        }
        return kDone;
    }
    static const std::set<std::wstring> windowCommands = {L"show", L"post", L"send", L"close", L"endsession",
                                                          L"click", L"click-at", L"shot", L"boxes",
                                                          L"advanced"};
    if (!windowCommands.count(command))
        return kBadCommandLine;
    HWND window = WaitForWindow(options);
    if (!window)
        return NoPanel(options);
    return WithWindow(options, window);
}

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    int i = 1;
    for (; i < argc; ++i)
    {
        const std::wstring arg = argv[i];
        long long number = 0;
        if (arg == L"--class" && i + 1 < argc)
            options.classes.push_back(argv[++i]);
        else if (arg == L"--pid" && i + 1 < argc && ParseNumber(argv[i + 1], number))
        {
            options.pid = DWORD(number);
            ++i;
        }
        else if (arg == L"--timeout" && i + 1 < argc && ParseNumber(argv[i + 1], number))
        {
            options.timeout = DWORD(number);
            ++i;
        }
        else if (arg.rfind(L"--", 0) == 0)
            return false;
        else
            break;
    }
    for (; i < argc; ++i)
        options.args.push_back(argv[i]);
    if (options.classes.empty())
        options.classes.assign(std::begin(kMainPanelClasses), std::end(kMainPanelClasses));
    return !options.args.empty();
}

void PrintUsage()
{
    std::fputs("usage: panelctl [--class NAME]... [--pid N] [--timeout MS] COMMAND ...\n"
               "on a main panel's window:\n"
               "  find | wait [--gone]\n"
               "  show [--broadcast] [WPARAM [LPARAM]] | post|send MESSAGE [WPARAM [LPARAM]] | close | endsession\n"
               "  post MESSAGE [WPARAM [LPARAM]] --times N | --for SECONDS   (to every window of the classes)\n"
               "  click [--advanced] ITEM --skin ARCHIVE [--layout ENTRY] [--window-item NAME] [--times N] [--input]\n"
               "  click-at X Y | shot FILE.png | advanced | boxes [--answer ID|none | --close]\n"
               "without a window:\n"
               "  tray | run [--timeout MS] [--answer ID|none] -- PROGRAM ARGS... | startup-links\n"
               "  mutex NAME SECONDS [--deny] | hold FILE SECONDS | pointer X Y\n"
               "exit codes: 0 done, 1 failed, 2 bad command line, 3 no window or time-out, 4 item not in the skin\n",
               stderr);
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    int result = kBadCommandLine;
    if (ParseOptions(argc, argv, options))
        result = Dispatch(options);
    if (result == kBadCommandLine)
    {
        std::fprintf(stderr, "panelctl: bad command line\n");
        PrintUsage();
    }
    return result;
}
