/*
 * Builds a main panel's window, joins it to meters, tray icon, audio system and hive, answers its
 * messages, and takes these links apart again. The functions keep no state of their own: they work
 * on the objects passed in and read the NuvShellState flags at each call. A power click goes out
 * as a hive value, and a hive value coming in sets the button and the icon.
 */
#include "NuvMainPanelSteps.h"

#include "INuvSkinningSource.h"
#include "NuvAurTrayIcon.h"
#include "NuvEventHandlerList.h"
#include "NuvPanelLayout.h"
#include "NuvPanelMeters.h"
#include "NuvPanelStandby.h"
#include "NuvShellState.h"
#include "NuvSkinnableButton.h"
#include "NuvUTSControlHive.h"

INuvSkinningSource* NuvCreatePanelWindow(NuvSkinnableWindow& panel, HINSTANCE instance, HWND parent, DWORD style,
                                         DWORD exStyle, UINT iconId, NuvPanelStandby& standby)
{
    // The qualified name goes straight to the base class. A panel that overrides Create and calls
    // this function from it would otherwise end up here again.
    if (!panel.NuvSkinnableWindow::Create(instance, parent, style, exStyle | WS_EX_APPWINDOW, iconId))
        return nullptr;
    standby.AttachWindow(panel.GetWindow());
    INuvSkinningSource* source = nullptr;
    // On this failure the window already exists and is attached to standby, so null does not mean
    // that nothing was created.
    if (!panel.GetSource(source))
        return nullptr;
    return source;
}

bool NuvBindPanelMeters(NuvSkinnableWindow& panel, INuvSkinningSource& source, NuvSkinnableMeter& left,
                        NuvSkinnableMeter& right, NuvEventHandlerList& handlers)
{
    // Both results are taken before they are tested; written inside the || below, a bound left
    // meter would keep the right one from being bound.
    const bool leftBound = NuvBindPanelMeter(source, L"Left Meter", left, handlers);
    const bool rightBound = NuvBindPanelMeter(source, L"Right Meter", right, handlers);
    if ((leftBound || rightBound) && panel.IsLowFrameRate() && panel.IsOpaque())
        ::SetTimer(panel.GetWindow(), kNuvMeterTimerId, 66, nullptr);
    return leftBound;
}

void NuvAddPanelTrayIcon(NuvAurTrayIcon& tray, HWND window, INuvAudioSystem* audio, bool noAdd, bool processToggle)
{
    // The cast gives null for a null audio system and for one without the hive interface, so Init
    // can receive a null handler.
    if (NuvShellState::Instance().m_trayIcon)
        tray.Init(window, dynamic_cast<INuvUTSControlHandler*>(audio), noAdd, processToggle);
}

void NuvRemovePanelTrayIcon(NuvAurTrayIcon& tray)
{
    if (NuvShellState::Instance().m_trayIcon)
        tray.Remove();
}

void NuvDestroyPanelWindowOnly(NuvSkinnableWindow& panel, NuvPanelDevices& devices, NuvPanelStandby& standby,
                               NuvEventHandlerList& handlers)
{
    // A panel that never started the timer kills none: the call fails alone.
    ::KillTimer(panel.GetWindow(), kNuvMeterTimerId);
    // The notification is looked up by window handle, so it has to go before Destroy ends the
    // window.
    devices.Remove(panel.GetWindow());
    standby.DetachWindow();
    handlers.DetachAll();
    panel.NuvSkinnableWindow::Destroy();
}

void NuvUnbindPanel(NuvEventHandlerList& handlers, const std::vector<NuvSkinnableButton*>& bound,
                    INuvSkinnableButtonHandler* handler, NuvPanelDevices& devices, HWND window)
{
    handlers.DetachAll();
    for (NuvSkinnableButton* button : bound)
        button->RemoveHandler(handler);
    devices.Remove(window);
}

void NuvSwapPanelAudioSystem(INuvAudioSystem*& current, INuvAudioSystem* next, INuvUTSControlHandler* drawerFace,
                             INuvAudioSystemNotify* listener)
{
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    // With no current system there is nothing to leave, so a first call only joins and a call with
    // a null next only leaves. Passing the current system again leaves it and joins it anew.
    if (current)
    {
        if (drawerFace)
            hive.UnregisterHandler(drawerFace);
        current->Unadvise(listener);
    }
    // This is the panel's own pointer, taken by reference. It changes before the joining calls, so
    // a callback made during them already finds the new system.
    current = next;
    if (current)
    {
        if (drawerFace)
            hive.RegisterHandler(drawerFace);
        current->Advise(listener);
    }
}

bool NuvPanelHandleEvent(NuvSkinnableWindow& panel, NuvSkinEvent* event, const std::function<void()>& refreshMeters)
{
    if (event)
    {
        if (event->type == SkinEventPaint && !panel.IsLowFrameRate())
            refreshMeters();
        else if (event->type == SkinEventControlChanged)
            panel.Invalidate();
    }
    return panel.NuvSkinnableWindow::HandleEvent(event);
}

void NuvPanelMessagesAfterBase(NuvSkinnableWindow& panel, UINT message, WPARAM wParam, LPARAM lParam,
                               const std::function<void()>& onMeterTimer)
{
    switch (message)
    {
    case WM_DISPLAYCHANGE:
    case WM_EXITSIZEMOVE:
        NuvFollowMovedWindow(panel);
        break;
    case WM_TIMER:
        // The callback is an empty function by default, and calling an empty std::function throws.
        if (wParam == kNuvMeterTimerId && onMeterTimer)
            onMeterTimer();
        break;
    case WM_LBUTTONDOWN:
        NuvDragFromFreeSpot(panel.GetWindow(), lParam);
        break;
    default:
        break;
    }
}

void NuvSendPowerToggle(NuvSkinnableButton& power, const void* sender)
{
    // Only the value is sent: a lit button sends 0, an unlit one 1. The button's own state is left
    // to NuvShowPowerState.
    NuvSendControlValue(NuvUTSControlValue("AURGLOB-Global Enable", (power.GetState() & SkinStateOn) ? 0 : 1), sender);
}

void NuvCloseButton(HWND window, WPARAM command)
{
    // SendMessage returns after the command has been handled. The posted WM_CLOSE waits in the
    // queue, so the click's handler finishes before the window starts to close.
    if (NuvShellState::Instance().m_minimizeOnClose)
        ::SendMessageW(window, WM_SYSCOMMAND, command, 0);
    else
        ::PostMessageW(window, WM_CLOSE, 0, 0);
}

void NuvShowPowerState(NuvSkinnableButton& power, NuvAurTrayIcon& tray, const NuvUTSControlValue& value)
{
    // Only exactly 1 counts as on; 0, 2 or -1 all show the button as off.
    const bool enabled = value.m_intValue == 1;
    power.SetStateFlag(enabled ? SkinStateOn : SkinStateOff, true);
    if (NuvShellState::Instance().m_trayIcon)
        tray.Update(false, enabled);
}

bool NuvPanelDeviceEvent(HWND window, NuvAudioSystemEvent event, int32_t value, const std::function<void()>& rebuild,
                         const std::function<void(int32_t)>& currentChanged)
{
    switch (event)
    {
    case NuvAudioSystemEvent::DeviceRemoved:
        if (window)
            ::PostMessageW(window, NUVPM_DEVICESCHANGED, 0, 0);
        // The event counts as handled even when there was no window to post to.
        return true;
    case NuvAudioSystemEvent::DeviceActivated:
        rebuild();
        return true;
    case NuvAudioSystemEvent::CurrentDeviceChanged:
        currentChanged(value);
        return true;
    default:
        return false;
    }
}
