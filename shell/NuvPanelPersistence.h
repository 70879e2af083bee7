#pragma once
// What outlives one run of the panel: the Startup-folder shortcut that starts
// it hidden at logon, the main window's position, and the kernel back end's
// device. The start calls these around the window's life.

#include <windows.h>

#include <functional>
#include <string>

#include "NuvAudioSystem.h"
#include "NuvSkinTypes.h"
#include "NuvWatchRules.h"

class NuvSkinnableWindow;

// Run at logon: writes (flag set) or deletes the shortcut "<title>.lnk" in
// the user's Startup folder, pointing at the program with "/h /f="<archive>"",
// and always deletes the Run value named after the title. The title is the
// localised "Application Title": without one nothing is touched. Without a
// Startup folder, or with a title that is no plain file name, only the Run
// value is deleted.
void UpdateRunAtLogon(bool runAtLogon, const std::wstring& archivePath);
// The user's Startup folder by its parsing name; false when it is unknown.
bool GetStartupFolder(std::wstring& folder);
// The result of the shell-link calls.
HRESULT CreateShellLink(const std::wstring& target, const std::wstring& linkPath, const std::wstring& description,
                        const std::wstring& workingFolder, const std::wstring& arguments);
// The program's own path, whatever its length; empty when it cannot be read.
std::wstring GetProgramPath();

// Seams of UpdateRunAtLogon; empty restores the real calls.
struct NuvRunAtLogonSeams
{
    std::function<bool(std::wstring& folder)> startupFolder;
    std::function<std::wstring()> programPath;
};
void SetRunAtLogonSeamsForTesting(NuvRunAtLogonSeams seams);

// Window position: "AppWindow_X" and "AppWindow_Y" of the preferences, both
// stored and neither -1, clamped to the monitor nearest the window.
void RestoreWindowPosition(NuvSkinnableWindow& panel);
// Pulls point inside the monitor nearest the window's current rectangle (the
// virtual screen from (0, 0) when there is none). Nothing without a window.
void ClampWindowPosition(HWND window, NuvSkinPoint& point);
// "AppWindow_X" and "AppWindow_Y" from the panel's position, when the
// preferences are available.
void SaveWindowPosition(NuvSkinnableWindow& panel);

// The monitor lookup of ClampWindowPosition: the monitor rectangle nearest to
// a window rectangle (false when none), and the virtual screen's size.
struct NuvMonitorSeams
{
    std::function<bool(const RECT& window, NuvPixelRect& monitor)> nearestMonitor;
    std::function<SIZE()> virtualScreenSize;
};
void SetMonitorSeamsForTesting(NuvMonitorSeams seams);

// The kernel back end's device: "Default_Device" as text or as a list index,
// by the kind of the first listed device's id. The selection's result; false
// when nothing was selected.
bool LoadDefaultDevice(INuvAudioSystem* backEnd);
void SaveDefaultDevice(INuvAudioSystem* backEnd);
