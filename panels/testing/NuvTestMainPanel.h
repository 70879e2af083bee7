#pragma once
// A main panel for the tests and testpanel.exe: it keeps the main-window
// contract the way the Sound panel does, with a bound "Power Button" that
// switches "AURGLOB-Global Enable", a stand-in for the advanced panel's
// handler face, and counts of what the shared messages ask of it.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "NuvAudioSystem.h"
#include "NuvAurTrayIcon.h"
#include "NuvAurelMainWindow.h"
#include "NuvMainWindowMessages.h"
#include "NuvPanelStandby.h"
#include "NuvSkinnableButton.h"
#include "NuvSkinnableWindow.h"

class NuvTestMainPanel : public NuvSkinnableWindow,
                         public INuvSkinnableButtonHandler,
                         public INuvAudioSystemNotify,
                         public NuvAurelMainWindow,
                         public NuvAurTrayIcon,
                         public INuvMainPanelActions
{
public:
    // The advanced panel's handler face: it only counts the batches the hive
    // passes it.
    class AdvancedStandIn : public NuvBasicUTSControlHandler
    {
    public:
        bool OnSetValues(const NuvUTSControlSettings&, const void*) override
        {
            ++m_batches;
            return true;
        }
        int Batches() const { return m_batches; }

    private:
        int m_batches = 0;
    };

    explicit NuvTestMainPanel(const wchar_t* className = L"NuvSkinTestPanelWindow",
                              unsigned features = NuvMainWindowMessages::kAll);
    ~NuvTestMainPanel() override;

    // INuvAurelMainWindow / NuvAurelMainWindow
    void SetAudioSystem(INuvAudioSystem* audioSystem) override;
    void SetTuningTable(NuvTuningTable* table) override { m_tuningTable = table; }
    void EnableWatchdog(bool startHidden) override;
    void OnWatchdogStateChanged(bool noneRunning) override;
    void SetWatchdogWarningText(const std::wstring& text) override;
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* source) override;

    // NuvSkinnableWindow
    bool Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId) override;
    void Destroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // INuvSkinnableButtonHandler: the Power button switches processing.
    bool OnButtonClicked(NuvSkinnableButton* button) override;
    // INuvAudioSystemNotify
    void OnAudioSystemEvent(NuvAudioSystemEvent event, int32_t value) override;

    // NuvAurTrayIcon
    void ToggleProcessing() override;
    void Quit() override;
    void RestorePanel() override;

    // INuvMainPanelActions
    void SavePresetSelections() override { ++m_savePresetSelections; }
    void ApplySettings(bool refreshAll) override { m_applySettings.push_back(refreshAll); }
    // As the Sound panel: the watchdog's or the device's standby.
    virtual void SetStandby(NuvProcessingHold reason, bool standby);

    // The panel's hive face, as the shell registers it.
    INuvUTSControlHandler* HiveFace() { return NuvPanelHiveFace(this); }
    NuvPanelStandby& Standby() { return m_standby; }
    AdvancedStandIn& Advanced() { return m_advanced; }
    NuvMainWindowMessages& Messages() { return m_messages; }
    bool IsPowerBound() const { return m_powerBound; }
    bool IsProcessingOn() const { return m_processingOn; }
    int SavePresetSelectionsCount() const { return m_savePresetSelections; }
    const std::vector<bool>& ApplySettingsCalls() const { return m_applySettings; }
    const std::vector<bool>& SetStandbyCalls() const { return m_setStandby; }
    const std::vector<std::pair<NuvAudioSystemEvent, int32_t>>& Events() const { return m_events; }
    // testpanel's log lines.
    void SetLog(std::function<void(const std::wstring&)> log) { m_log = std::move(log); }

private:
    void Log(const std::wstring& line)
    {
        if (m_log)
            m_log(line);
    }
    void SendGlobalEnable(bool on, const void* sender);

    NuvPanelStandby m_standby;
    NuvMainWindowMessages m_messages;
    AdvancedStandIn m_advanced;
    NuvSkinnableButton m_power;
    bool m_powerBound = false;
    bool m_processingOn = true;
    INuvAudioSystem* m_audioSystem = nullptr;
    NuvTuningTable* m_tuningTable = nullptr;
    int m_savePresetSelections = 0;
    std::vector<bool> m_applySettings;
    std::vector<bool> m_setStandby;
    std::vector<std::pair<NuvAudioSystemEvent, int32_t>> m_events;
    std::function<void(const std::wstring&)> m_log;
};
