#pragma once
// A stand-in for the Sound advanced window in the panel tests: it records
// every call the main panel makes, answers Initialize and Create as told,
// and is a real control handler of the hive that sends one-value batches
// with its own face as sender, as the advanced window does when the user
// moves one of its sliders.

#include <string>
#include <vector>

#include "INuvAuSoundAdvancedPanel.h"
#include "NuvUTSControlHandler.h"

class FakeSoundAdvancedPanel : public INuvAuSoundAdvancedPanel, public NuvBasicUTSControlHandler
{
public:
    struct Call
    {
        std::string name;
        int32_t first = 0;  // the call's first number (interval, x, which, flag)
        int32_t second = 0; // its second (y, style)
    };

    FakeSoundAdvancedPanel() = default;

    void SetInitializeResult(bool result) { m_initializeResult = result; }
    void SetCreateResult(bool result) { m_createResult = result; }

    // A one-value batch to the hive, sent as the advanced window sends it.
    void SendValue(const NuvUTSControlValue& value);

    const std::vector<Call>& Calls() const { return m_calls; }
    // The calls of that name.
    std::vector<Call> CallsNamed(const std::string& name) const;
    void ClearCalls() { m_calls.clear(); }
    HWND Parent() const { return m_parent; }
    const std::vector<NuvUTSControlSettings>& Batches() const { return m_batches; }

    // INuvAuSoundAdvancedPanel
    bool Initialize(INuvSkinningSource* source, const wchar_t* itemName) override;
    void SetFrameInterval(int32_t milliseconds) override { Record("SetFrameInterval", milliseconds); }
    bool Create(HINSTANCE instance, HWND parent, DWORD style, DWORD exStyle, UINT iconId) override;
    bool HasWindow() override { return m_created; }
    void SetPosition(const NuvSkinPoint& point) override { Record("SetPosition", point.x, point.y); }
    void Invalidate() override { Record("Invalidate"); }
    void Show(bool show, DWORD animationFlags) override { Record("Show", show, int32_t(animationFlags)); }
    void SetRightToLeft() override { Record("SetRightToLeft"); }
    void OnHide() override { Record("OnHide"); }
    void OnShow() override { Record("OnShow"); }
    void Destroy() override;
    void GetControlNames(NuvStringList& names, bool clear) override;
    void SelectSettingsButton(int32_t which) override { Record("SelectSettingsButton", which); }
    void ToggleDrawer() override { Record("ToggleDrawer"); }
    void CloseDrawer() override { Record("CloseDrawer"); }
    void SetSteadvolInternalAllowed(bool allowed) override { Record("SetSteadvolInternalAllowed", allowed); }
    INuvUTSControlHandler* GetHandlerFace() override { return this; }

    // NuvBasicUTSControlHandler: records what the hive fans out.
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* sender) override;

private:
    void Record(const std::string& name, int32_t first = 0, int32_t second = 0)
    {
        m_calls.push_back({name, first, second});
    }

    bool m_initializeResult = true;
    bool m_createResult = true;
    bool m_created = false;
    HWND m_parent = nullptr;
    std::vector<Call> m_calls;
    std::vector<NuvUTSControlSettings> m_batches;
};
