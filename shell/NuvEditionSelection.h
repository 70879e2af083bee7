#pragma once
// The four editions one program serves, chosen by the skin's "Application"
// property: what each configures (preferences file and folder, the registry
// key the tuning table reads, the help file) and which main panel it builds
// from the layout's "Application Window". An edition is one row of the
// editions table in NuvEditionSelection.cpp, its panel maker included. Also
// the program's restart of itself and the version texts of the About box.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "INuvSkinningSource.h"
#include "NuvEditionPanels.h"
#include "NuvSkinnableWindow.h"

struct NuvEditionInfo
{
    const wchar_t* name;           // the "Application" text, exact and case-sensitive
    const wchar_t* iniApo;         // preferences file with the APO back end
    const wchar_t* iniKernel;      // ... with the kernel back end
    const wchar_t* subFolder;      // below the local application data
    const wchar_t* rootApo;        // the registry root, below HKEY_LOCAL_MACHINE
    const wchar_t* rootKernel;
    const wchar_t* windowClass;    // the main panel's window class
    std::vector<std::wstring> allowedTechnologies;
    const wchar_t* technology;     // what any other "AURGLOB-Technology Type" becomes
    // The program's maker of its main panel, its slot in
    // NuvEditionPanelFactories being its name.
    std::unique_ptr<NuvSkinnableWindow> (*makePanel)(const NuvEditionPanelFactories::DeviceLister& devices);
};

inline constexpr const wchar_t* kEditionVoice = L"Aurel Voice";
inline constexpr const wchar_t* kEditionZyraHd = L"Zyra HD";
inline constexpr const wchar_t* kEditionSound = L"Aurel Sound";
inline constexpr const wchar_t* kEditionVoicePro = L"Aurel Voice Pro";

// The edition of that exact name, or null.
const NuvEditionInfo* FindEditionInfo(const std::wstring& name);

// Every edition's panel maker as the editions table names it: the program's
// panels.
NuvEditionPanelFactories MakeEditionPanelFactories();

// The shell's edition (its exact name): configures its preferences, its
// registry root and the help file, builds its panel through the factories'
// slot of that name (the Sound edition's maker may list the endpoints that
// carry the APO) and binds it to "Application Window". The edition, or null
// when the name is no edition's or its slot built no panel.
const NuvEditionInfo* SelectEditionPanel(INuvSkinningSource* layout, const NuvEditionPanelFactories& factories,
                                         std::unique_ptr<NuvSkinnableWindow>& panel);

// For the Zyra HD edition, whether this is its first start since install,
// when the skin's "DefaultSetting" applies once; false for every other
// edition. Every ask records this start, so the start asks once, right
// after the selection.
bool IsZyraHdFirstRun();

// Makes "AURGLOB-Technology Type" one the edition allows: read from the hive,
// and corrected through it (no sender) when it is not.
void EnforceEditionTechnology(const NuvEditionInfo& edition);

// The endpoints a panel maker asks for are listed through a temporary APO
// back end; tests script that list.
using NuvSoundDeviceLister = std::function<void(std::vector<NuvAudioDeviceEntry>& devices)>;
void SetSoundDeviceListerForTesting(NuvSoundDeviceLister lister);
// IsZyraHdFirstRun's check; tests script it.
void SetFirstRunCheckForTesting(std::function<bool()> check);

// The skin's "Help" as the help file: the program folder + "\" + the text,
// for a bare file name only; empty for anything else.
std::wstring ResolveHelpFile(const std::wstring& text);

// Starts the program again, minimised, with no parameters, so that it takes
// the stored command line.
void RelaunchSelfMinimized();
// The same for a start that found no back end, handing the new process how
// many such relaunches came before it (this one included) in its
// environment: its command line must stay empty.
void RelaunchSelfMinimizedCounted(int count);
// The count a relaunch handed this process, 0 for any other start; removed
// from the environment, so that no program this one starts later inherits it.
int TakeRelaunchCount();
// The environment variable that carries it.
inline constexpr const wchar_t* kRelaunchCountVariable = L"NUVPANEL_RELAUNCH_COUNT";
// How RelaunchSelfMinimized starts a program; ShellExecuteW "open" by default.
using NuvShellLauncher = std::function<void(const std::wstring& path, int show)>;
void SetShellLauncherForTesting(NuvShellLauncher launcher);

// The version texts: "<About Panel Version>: a.b.c.d" of the program's own
// file version, then "  APO: " and the APO library's product version when it
// can be read (also its major and minor as ApoProductVersion).
void BuildAPOVersionText();
// The first text as above; the second "<About Product Version>: " and the
// edition key's "Version".
void BuildKernelVersionText();
// Where the APO library is looked for; tests point it elsewhere. Empty
// restores the APO's data folder.
void SetApoDataFolderForTesting(const std::wstring& folder);
