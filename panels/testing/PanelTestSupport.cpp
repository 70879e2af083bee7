/*
 * Supplies the panel tests with fakes for the endpoint list and the tray, and with the
 * process-wide state they start from. The scoped classes install a hook or controller when
 * constructed and remove it when destroyed. PanelTestEnvironment brings up the libraries and a
 * scratch folder once, and publishes the folder through g_appDataFolder. ResetPanelProcessState
 * reads that variable through ConfigurePreferences, so the folder must be set before the first
 * reset.
 */
#include "PanelTestSupport.h"

#include <commctrl.h>

#include <algorithm>

#include "INuvAuSoundAdvancedPanel.h"
#include "NuvAuSoundAdvancedPanel.h"
#include "NuvAuSoundMainPanel.h"
#include "NuvAuSoundVariants.h"
#include "NuvAuVoiceProAdvancedPanel.h"
#include "NuvAurelPreferences.h"
#include "NuvGdiplus.h"
#include "NuvListPanelEndpoints.h"
#include "NuvMessagePump.h"
#include "NuvScopedWin.h"
#include "NuvShellState.h"
#include "NuvShellValues.h"
#include "NuvStringHandler.h"
#include "NuvUTSApplicationControls.h"
#include "NuvUTSControlHive.h"
#include "NuvVoiceAdvancedPanel.h"

void PumpFor(DWORD milliseconds)
{
    nuv::PumpMessagesFor(milliseconds);
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds)
{
    return nuv::PumpMessagesUntil(condition, timeoutMilliseconds);
}

// The controller is not owned and must outlive this object, whose destructor hands the same
// pointer back to the hive.
ScopedHiveController::ScopedHiveController(INuvUTSProcessController* controller) : m_controller(controller)
{
    NuvUTSControlHive::Instance().AddController(controller);
}

ScopedHiveController::~ScopedHiveController()
{
    NuvUTSControlHive::Instance().RemoveController(m_controller);
}

ScopedFakeEndpoints::ScopedFakeEndpoints(std::vector<FakeEndpoint> endpoints)
{
    // The lambda keeps its own copy of the endpoints, as the constructor's argument is gone by the
    // time the lister is called. The device asked for is ignored.
    SetPanelEndpointLister([endpoints](std::vector<NuvEndpointInfo>& list, bool includeAllStates, const NuvGuidText&) {
        for (const FakeEndpoint& endpoint : endpoints)
        {
            // An endpoint in state 8 (unplugged), for example, is listed when includeAllStates is
            // true and skipped otherwise.
            if (!includeAllStates && endpoint.state != NuvEndpointInfo::kStateActive)
                continue;
            NuvEndpointInfo info;
            info.m_endpointGuid.SetText(endpoint.guid.c_str());
            info.m_state = endpoint.state;
            info.m_secondInterfaceName = endpoint.deviceInstance;
            list.push_back(std::move(info));
        }
        return S_OK;
    });
}

ScopedFakeEndpoints::~ScopedFakeEndpoints()
{
    SetPanelEndpointLister(nullptr);
}

BOOL RecordingTrayShell::Notify(DWORD message, NOTIFYICONDATAW* record)
{
    // The record is copied before the outcome is known, so refused calls show up in Calls() too.
    m_calls.push_back({message, *record});
    // An icon is known by its window and identifier together, so two windows may use the same
    // identifier.
    const std::pair<HWND, UINT> key{record->hWnd, record->uID};
    const auto found = std::find(m_icons.begin(), m_icons.end(), key);
    switch (message)
    {
    case NIM_ADD:
        if (found != m_icons.end())
            return FALSE;
        m_icons.push_back(key);
        return TRUE;
    case NIM_MODIFY:
        // Changing an icon that was never added, or that ForgetIcons dropped, fails; the caller
        // has to add it again.
        return found != m_icons.end();
    case NIM_DELETE:
        if (found == m_icons.end())
            return FALSE;
        m_icons.erase(found);
        return TRUE;
    default:
        return FALSE;
    }
}

namespace
{
// Empty outside the environment's SetUp and TearDown, which makes the lookup below report failure.
std::wstring g_appDataFolder;

void ConfigurePreferences()
{
    // The singleton is reset first, so that the lookup and the configuration apply to a fresh
    // start. The lookup reads g_appDataFolder when called, not when installed.
    NuvAurelPreferences::ResetForTesting();
    NuvAurelPreferences& preferences = NuvAurelPreferences::Instance();
    preferences.SetLocalAppDataLookup([](std::wstring& folder) {
        folder = g_appDataFolder;
        return !folder.empty();
    });
    preferences.Configure(L"Nuv Panel Tests.ini", L"\\Nuv Labs\\Nuv Panel Tests", ::GetModuleHandleW(nullptr));
    // Each test starts from no preferences: a standby or a click of one
    // test must not be the next one's stored enable.
    if (NuvUserPreferences* user = preferences.GetUserPreferences())
        ::DeleteFileW(user->GetFilePath().c_str());
}
} // namespace

struct PanelTestEnvironment::State
{
    // Members are destroyed in reverse order: the folder goes first, then GDI+, and COM last.
    nuv::ScopedCom com;
    nuv::ScopedGdiplus gdiplus;
    nuv::testing::ScratchFolder appData{L"panel-appdata"};
};

// Defined here, where State is complete, because the header only declares it and unique_ptr needs
// the full type to delete it.
PanelTestEnvironment::PanelTestEnvironment() = default;
PanelTestEnvironment::~PanelTestEnvironment() = default;

void PanelTestEnvironment::SetUp()
{
    m_state = std::make_unique<State>();
    ASSERT_TRUE(SUCCEEDED(m_state->com.Result()));
    ASSERT_TRUE(m_state->gdiplus.IsStarted());
    ASSERT_TRUE(m_state->appData.IsReady());
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    // Set before the reset, whose preferences look the folder up to find the file to delete.
    g_appDataFolder = m_state->appData.Path();
    ResetPanelProcessState();
}

void PanelTestEnvironment::TearDown()
{
    // The preferences are dropped while the folder they point to still exists.
    NuvAurelPreferences::ResetForTesting();
    g_appDataFolder.clear();
    m_state.reset();
}

const std::wstring& PanelTestEnvironment::AppDataFolder()
{
    return g_appDataFolder;
}

void ResetPanelProcessState()
{
    NuvStringHandler::Instance().ClearForTesting();
    NuvUTSApplicationControls::ResetForTesting();
    ConfigurePreferences();
    ResetShellStateForTesting();
    ResetShellValues();
    ResetSoundPanelProcessState();
    ResetSoundAdvancedProcessState();
    ResetVoiceAdvancedProcessState();
    ResetVoiceProAdvancedProcessState();
    SetAuSoundAdvancedPanelFactory(nullptr);
    SetEndpointPropertyReader(nullptr);
}

void ForgetDavContentPreferences()
{
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Nuv Labs\\Volatile");
    // Opened without being created: if the key is missing there is nothing to delete, and results
    // are not checked because absent values are already the wanted state.
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Nuv Labs\\APO", 0, KEY_SET_VALUE, key.Receive()) ==
        ERROR_SUCCESS)
    {
        ::RegDeleteValueW(key.Get(), L"OASLNM_Int_ContentPref");
        ::RegDeleteValueW(key.Get(), L"OASLNM_Ext_ContentPref");
    }
}
