/*
 * Drives a skinned window whose power state has three faces: the m_processingOn flag, the skin
 * button and, when the shell state asks for one, the tray icon. A click flips the flag and sends
 * it to the hive, while a batch from the hive sets the flag without sending anything back. Window
 * messages go to m_messages first, then to the panel's own cases, then to the base window. Create
 * and Destroy pair the registrations that need a window; SetAudioSystem pairs those that need a
 * back end.
 */
#include "NuvTestMainPanel.h"

#include <wtsapi32.h>

#include "INuvSkinningSource.h"
#include "NuvPanelMessages.h"
#include "NuvShellState.h"
#include "NuvStandbySteps.h"
#include "NuvUTSControlHive.h"
#include "NuvWindowMessageFilter.h"

namespace
{
constexpr int32_t kPowerButtonId = 1001;
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";
} // namespace

NuvTestMainPanel::NuvTestMainPanel(const wchar_t* className, unsigned features)
    : NuvSkinnableWindow(className), m_messages(*this, *this, *this, m_standby, features)
{
}

NuvTestMainPanel::~NuvTestMainPanel()
{
    // Destroy does nothing when the window has already gone, so an earlier call does no harm. The
    // null audio system then withdraws this panel and m_advanced from the back end and the hive
    // while both still exist.
    Destroy();
    SetAudioSystem(nullptr);
    m_power.RemoveHandler(this);
}

void NuvTestMainPanel::SetAudioSystem(INuvAudioSystem* audioSystem)
{
    // The old back end is let go before the new one is stored, so m_advanced is never entered
    // twice and Unadvise reaches the object that was advised. Null just detaches.
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    if (m_audioSystem)
    {
        hive.UnregisterHandler(&m_advanced);
        m_audioSystem->Unadvise(this);
    }
    m_audioSystem = audioSystem;
    if (m_audioSystem)
    {
        hive.RegisterHandler(&m_advanced);
        m_audioSystem->Advise(this);
    }
}

void NuvTestMainPanel::EnableWatchdog(bool startHidden)
{
    NuvEnableWatchdog(m_standby, startHidden, *this, *this);
}

void NuvTestMainPanel::OnWatchdogStateChanged(bool noneRunning)
{
    m_standby.OnWatchdogStateChanged(noneRunning);
}

void NuvTestMainPanel::SetWatchdogWarningText(const std::wstring& text)
{
    m_standby.SetWarningText(0, text);
}

bool NuvTestMainPanel::OnSetValues(const NuvUTSControlSettings& batch, const void*)
{
    // A batch without the control, or with a value that is not an integer, leaves the state as it
    // is; any integer but 0 means on.
    if (const NuvUTSControlValue* value = batch.Find(kGlobalEnable); value && value->IsInteger())
    {
        m_processingOn = value->m_intValue != 0;
        // Before Create has bound the button the flag alone is kept, and Create shows it then.
        if (m_powerBound)
            m_power.SetStateFlag(m_processingOn ? SkinStateOn : SkinStateOff, true);
        if (NuvShellState::Instance().m_trayIcon)
            Update(false, m_processingOn);
    }
    return true;
}

bool NuvTestMainPanel::Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId)
{
    // WS_EX_APPWINDOW gives the window a taskbar button whatever styles the caller passes.
    if (!NuvSkinnableWindow::Create(instance, parent, style, exStyle | WS_EX_APPWINDOW, iconId))
        return false;
    // A watchdog report that came before the window is applied here, on the
    // GUI thread, before the shell shows the window.
    m_standby.AttachWindow(m_window);

    // A layout without this item is no error: m_powerBound stays false and the window is still
    // created, with ToggleProcessing doing nothing.
    INuvSkinningSource* source = nullptr;
    INuvSkinningItem* item = nullptr;
    if (GetSource(source) && source && source->FindItem(L"Power Button", item) && item)
    {
        m_power.AttachItem(item);
        m_power.SetControlId(kPowerButtonId);
        m_power.AddHandler(this);
        m_power.SetStateFlag(m_processingOn ? SkinStateOn : SkinStateOff, true);
        NuvEventQueue::AddHandler(&m_power);
        m_powerBound = true;
    }
    // Comes after AttachWindow and the button's binding because it passes on the results of both.
    // The cast gives null when no audio system is set or when it has no handler face.
    if (NuvShellState::Instance().m_trayIcon)
        Init(m_window, dynamic_cast<INuvUTSControlHandler*>(m_audioSystem),
             m_standby.IsInStandby() && m_standby.IsStartedHidden(), m_powerBound);
    m_messages.OnCreate(m_window);
    return true;
}

void NuvTestMainPanel::Destroy()
{
    if (!m_window)
        return;
    // The messages, the standby and the tray icon were given the window's handle, so they let go
    // of it before the base class destroys the window.
    m_messages.OnDestroy();
    m_standby.DetachWindow();
    if (NuvShellState::Instance().m_trayIcon)
        Remove();
    if (m_powerBound)
        NuvEventQueue::RemoveHandler(&m_power);
    NuvSkinnableWindow::Destroy();
}

LRESULT NuvTestMainPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged ahead of the dispatch, since a message that m_messages handles returns before the
    // switch.
    if (message == NuvShowWindowMessage())
        Log(L"show " + std::to_wstring(wParam) + L" " + std::to_wstring(lParam));
    else if (message == NuvTaskbarCreatedMessage())
        Log(L"taskbar created");
    else if (message == WM_ENDSESSION)
        Log(L"endsession " + std::to_wstring(wParam));
    else if (message == WM_WTSSESSION_CHANGE && wParam == WTS_CONSOLE_CONNECT)
        Log(L"console connect");
    else if (message == WM_CLOSE)
        Log(L"close");

    LRESULT result = 0;
    if (m_messages.Handle(message, wParam, lParam, result))
        return result;
    switch (message)
    {
    case WM_COMMAND:
        // Identifiers from kNuvPresetCommandFirst to kNuvPresetCommandLast, both ends included,
        // are kept from OnMenuCommand and go on to the base window.
        if (LOWORD(wParam) < kNuvPresetCommandFirst || LOWORD(wParam) > kNuvPresetCommandLast)
            OnMenuCommand(LOWORD(wParam));
        break;
    case NUVPM_WATCHDOGSTANDBY:
        // The state is taken from m_standby, not from the message's parameters; with no report
        // yet, nothing changes.
        if (const std::optional<bool> noneRunning = m_standby.LastWatchdogReport())
            SetStandby(NuvProcessingHold::Watchdog, *noneRunning);
        break;
    case NUVPM_DEVICESTANDBY:
        SetStandby(NuvProcessingHold::NoDevice, wParam != 0);
        break;
    default:
        break;
    }
    return NuvSkinnableWindow::WindowProc(message, wParam, lParam);
}

void NuvTestMainPanel::SendGlobalEnable(bool on, const void* sender)
{
    NuvUTSControlSettings batch;
    batch.emplace_back(kGlobalEnable, on ? 1 : 0);
    NuvUTSControlHive::Instance().SetControlValues(batch, sender);
}

bool NuvTestMainPanel::OnButtonClicked(NuvSkinnableButton* button)
{
    if (button != &m_power)
        return false;
    Log(L"clicked Power Button");
    // Flag, button and tray are set here directly, so they don't depend on the hive passing the
    // batch back to its sender. The hive face as sender lets a listener match the batch to this
    // panel.
    m_processingOn = !m_processingOn;
    m_power.SetStateFlag(m_processingOn ? SkinStateOn : SkinStateOff, true);
    SendGlobalEnable(m_processingOn, HiveFace());
    if (NuvShellState::Instance().m_trayIcon)
        Update(false, m_processingOn);
    return true;
}

void NuvTestMainPanel::OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value)
{
    // Events of every kind are recorded, but DeviceSettingsChanged alone leads to more work.
    m_events.emplace_back(event, value);
    if (event == NuvAudioSystemEvent::DeviceSettingsChanged)
        m_messages.PostReapplySettings(m_window);
}

void NuvTestMainPanel::ToggleProcessing()
{
    if (m_powerBound)
        OnButtonClicked(&m_power);
}

void NuvTestMainPanel::Quit()
{
    NuvQuitMainPanel(*this, *this);
}

void NuvTestMainPanel::RestorePanel()
{
    NuvRestoreMainPanel(m_window);
}

void NuvTestMainPanel::SetStandby(NuvProcessingHold reason, bool standby)
{
    // Recorded before the call, so a request counts even if it changes nothing.
    m_setStandby.push_back(standby);
    NuvSetStandby(m_standby, reason, standby, *this, *this);
}
