/*
 * Carries state from one run to the next through the Startup folder, the registry and the user
 * preferences. The logon part builds a link path from the folder and the skin's title, then saves
 * or deletes the file there. The window part stores two integers, and clamps them against a
 * monitor rectangle before handing them back to the panel. The device part moves the back end's
 * current device id to and from the preferences, as text or as an index. Two function-local
 * statics hold replaceable lookups that are asked before the real system calls.
 */
#include "NuvPanelPersistence.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include "NuvAurelPreferences.h"
#include "NuvModulePath.h"
#include "NuvScopedWin.h"
#include "NuvSkinnableWindow.h"
#include "NuvStringHandler.h"

using Microsoft::WRL::ComPtr;

namespace
{
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kPrefWindowX = L"AppWindow_X";
constexpr const wchar_t* kPrefWindowY = L"AppWindow_Y";
// Serves both as the default for a missing preference and as the mark for it, so a coordinate
// stored as exactly -1 also counts as missing.
constexpr int kNoPosition = -1;

NuvRunAtLogonSeams& RunAtLogonSeams()
{
    // Built on the first call and returned by reference, so the setter and the lookups work on the
    // same object.
    static NuvRunAtLogonSeams seams;
    return seams;
}

NuvMonitorSeams& MonitorSeams()
{
    static NuvMonitorSeams seams;
    return seams;
}

// On false from the system lookup bounds is left unwritten, and the caller has to fill it.
bool NearestMonitor(const RECT& window, NuvPixelRect& bounds)
{
    if (MonitorSeams().nearestMonitor)
        return MonitorSeams().nearestMonitor(window, bounds);
    HMONITOR monitor = ::MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    // GetMonitorInfoW fails unless the size is filled in first.
    info.cbSize = sizeof info;
    if (!monitor || !::GetMonitorInfoW(monitor, &info))
        return false;
    // rcMonitor is the whole monitor, the strip under the taskbar included; rcWork would leave
    // that out.
    bounds = NuvPixelRect{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
    return true;
}

SIZE VirtualScreenSize()
{
    if (MonitorSeams().virtualScreenSize)
        return MonitorSeams().virtualScreenSize();
    return SIZE{::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

std::wstring FolderOf(const std::wstring& path)
{
    // Either separator counts: "C:\Apps\Panel\run.exe" gives "C:\Apps\Panel", and a bare "run.exe"
    // gives an empty text.
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

void DeleteRunValue(const std::wstring& title)
{
    nuv::ScopedRegKey key;
    // Opened, not created: when the Run key is missing there is no value to delete.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                        key.Receive()) != ERROR_SUCCESS)
        return;
    (void)::RegDeleteValueW(key.Get(), title.c_str());
}
} // namespace

std::wstring GetProgramPath()
{
    if (RunAtLogonSeams().programPath)
        return RunAtLogonSeams().programPath();
    // A deep install folder is no reason for a shortcut to the wrong file.
    return nuv::GetModulePath(nullptr);
}

bool GetStartupFolder(std::wstring& folder)
{
    // Cleared first, so the early failures below leave an empty text and not the caller's old one.
    folder.clear();
    if (RunAtLogonSeams().startupFolder)
        return RunAtLogonSeams().startupFolder(folder);
    ComPtr<IMalloc> allocator;
    if (FAILED(::SHGetMalloc(&allocator)) || !allocator)
        return false;
    LPITEMIDLIST list = nullptr;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, CSIDL_STARTUP, &list)) || !list)
        return false;
    ComPtr<IShellFolder> parent;
    // Points into list and is not freed on its own; list must stay alive until the name has been
    // converted.
    LPCITEMIDLIST child = nullptr;
    STRRET name = {};
    if (SUCCEEDED(::SHBindToParent(list, IID_PPV_ARGS(&parent), &child)) &&
        SUCCEEDED(parent->GetDisplayNameOf(child, SHGDN_FORPARSING, &name)))
    {
        PWSTR text = nullptr;
        // The conversion allocates a new string, which is copied into folder and then freed here.
        if (SUCCEEDED(::StrRetToStrW(&name, child, &text)) && text)
        {
            folder = text;
            ::CoTaskMemFree(text);
        }
    }
    // Reached whether or not the name was found, so the id list is released on both paths.
    allocator->Free(list);
    return !folder.empty();
}

// COM must be initialised on the calling thread. The results of the four setters are dropped, so
// success means the link file was saved, not that each field was accepted.
HRESULT CreateShellLink(const std::wstring& target, const std::wstring& linkPath, const std::wstring& description,
                        const std::wstring& workingFolder, const std::wstring& arguments)
{
    ComPtr<IShellLinkW> link;
    HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link));
    if (FAILED(result))
        return result;
    (void)link->SetPath(target.c_str());
    (void)link->SetDescription(description.c_str());
    (void)link->SetArguments(arguments.c_str());
    (void)link->SetWorkingDirectory(workingFolder.c_str());
    ComPtr<IPersistFile> file;
    if (FAILED(link.As(&file)) || !file)
        return E_NOINTERFACE;
    return file->Save(linkPath.c_str(), TRUE);
}

void SetRunAtLogonSeamsForTesting(NuvRunAtLogonSeams seams)
{
    RunAtLogonSeams() = std::move(seams);
}

void UpdateRunAtLogon(bool runAtLogon, const std::wstring& archivePath)
{
    const std::wstring title = NuvStringHandler::Instance().GetString(L"Application Title");
    if (title.empty())
        return;
    // The title is skin text: one that is no plain file name, or a Startup
    // folder that cannot be found, would put or remove a ".lnk" elsewhere.
    std::wstring folder;
    if (GetStartupFolder(folder) && IsPlainFileName(title))
    {
        const std::wstring program = GetProgramPath();
        const std::wstring linkPath = folder + L"\\" + title + L".lnk";
        if (runAtLogon)
        {
            // With an unknown program path nothing is written, and a shortcut from an earlier run
            // stays as it is.
            if (!program.empty())
                (void)CreateShellLink(program, linkPath, title, FolderOf(program),
                                      L"/h /f=\"" + archivePath + L"\"");
        }
        else
        {
            (void)::DeleteFileW(linkPath.c_str());
        }
    }
    // The shortcut replaces what older versions wrote here.
    DeleteRunValue(title);
}

void SetMonitorSeamsForTesting(NuvMonitorSeams seams)
{
    MonitorSeams() = std::move(seams);
}

// The monitor is chosen by where the window is now, not by point, so a position stored for another
// monitor is clamped to the current one.
void ClampWindowPosition(HWND window, NuvSkinPoint& point)
{
    if (!window)
        return;
    RECT rect = {};
    if (!::GetWindowRect(window, &rect))
        return;
    NuvPixelRect bounds;
    if (!NearestMonitor(rect, bounds))
    {
        const SIZE size = VirtualScreenSize();
        bounds = NuvPixelRect{0, 0, size.cx, size.cy};
    }
    // Only the size is taken from the rectangle: edges 100, 50, 900, 650 give a width of 800 and a
    // height of 600.
    ClampPointToBounds(bounds, rect.right - rect.left, rect.bottom - rect.top, point.x, point.y);
}

// Call it once the window exists, because without a handle the clamp leaves the stored point
// unchanged.
void RestoreWindowPosition(NuvSkinnableWindow& panel)
{
    NuvUserPreferences* user = NuvAurelPreferences::Instance().GetUserPreferences();
    if (!user)
        return;
    int x = kNoPosition;
    int y = kNoPosition;
    (void)user->GetInt(kPrefWindowX, x, kNoPosition);
    (void)user->GetInt(kPrefWindowY, y, kNoPosition);
    // One missing coordinate discards both, and the window stays where it was created.
    if (x == kNoPosition || y == kNoPosition)
        return;
    NuvSkinPoint point{x, y};
    ClampWindowPosition(panel.GetWindow(), point);
    panel.SetPosition(point);
}

void SaveWindowPosition(NuvSkinnableWindow& panel)
{
    NuvUserPreferences* user = NuvAurelPreferences::Instance().GetUserPreferences();
    if (!user)
        return;
    NuvSkinPoint position{};
    panel.GetPosition(position);
    user->SetInt(kPrefWindowX, position.x);
    user->SetInt(kPrefWindowY, position.y);
}

bool LoadDefaultDevice(INuvAudioSystem* backEnd)
{
    NuvUserPreferences* user = NuvAurelPreferences::Instance().GetUserPreferences();
    if (!user || !backEnd)
        return false;
    std::vector<NuvAudioDeviceEntry> devices;
    backEnd->GetDevices(devices, false);
    if (devices.empty())
        return false;
    NuvVariant id;
    // The preference does not say which form it has; the first device's id type decides how it is
    // read.
    switch (devices.front().m_id.vt)
    {
    case VT_BSTR:
    {
        std::wstring text;
        (void)user->GetDefaultDevice(text);
        if (!NuvSetVariantText(id.v, text))
            return false;
        break;
    }
    case VT_UI4:
    {
        int index = -1;
        (void)user->GetInt(L"Default_Device", index, -1);
        // Index 0 is a valid choice. Stopping negative values here also keeps the cast below from
        // turning -1 into a huge index.
        if (index < 0)
            return false;
        id.v.vt = VT_UI4;
        id.v.ulVal = static_cast<ULONG>(index);
        break;
    }
    default:
        return false;
    }
    return backEnd->SetProperty(NuvAudioProperty::CurrentDevice, id.v);
}

void SaveDefaultDevice(INuvAudioSystem* backEnd)
{
    NuvUserPreferences* user = NuvAurelPreferences::Instance().GetUserPreferences();
    if (!user || !backEnd)
        return;
    NuvVariant id;
    if (!backEnd->GetProperty(NuvAudioProperty::CurrentDevice, id.v))
        return;
    // Taking the length from the BSTR keeps the full text even with a zero character inside; a
    // null BSTR is stored as empty text.
    if (id.v.vt == VT_BSTR)
        user->SetDefaultDevice(id.v.bstrVal ? std::wstring(id.v.bstrVal, ::SysStringLen(id.v.bstrVal)) : L"");
    else if (id.v.vt == VT_UI4)
        user->SetInt(L"Default_Device", static_cast<int>(id.v.ulVal));
}
