#pragma once
// A drawer on its own: a sample skin entry of its edition (or the sample
// layout edited into a skin of the test's own), a scripted back end in the
// hive, a recorder of what the hive fans out, and a hidden owner window that
// records the system commands it is sent.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "FakeAudioSystem.h"
#include "INuvSkinningDrawer.h"
#include "NuvAuSoundAdvancedPanel.h"
#include "NuvAuVoiceProAdvancedPanel.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvSkinningColor.h"
#include "NuvSkinningPlacement.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvUTSControlHive.h"
#include "PanelTestSupport.h"
#include "SkinLayouts.h"

// Everything the hive fans out, with its sender.
class BatchRecorder : public NuvBasicUTSControlHandler
{
public:
    struct Batch
    {
        NuvUTSControlSettings values;
        const void* sender = nullptr;
    };
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* sender) override
    {
        batches.push_back({batch, sender});
        return true;
    }
    std::vector<Batch> batches;
};

// A drawer with its tooltip control in reach.
template <class Panel>
class WithToolTipWindow : public Panel
{
public:
    HWND ToolTipWindow() const { return this->m_toolTip.GetWindow(); }
};
using TestAdvancedPanel = WithToolTipWindow<NuvAuSoundAdvancedPanel>;
using TestVoiceProAdvancedPanel = WithToolTipWindow<NuvAuVoiceProAdvancedPanel>;

// A top-level window standing in for the main panel.
class RecordingOwner
{
public:
    RecordingOwner()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"NuvAdvancedTestOwner";
        ::RegisterClassW(&windowClass);
        m_window = ::CreateWindowExW(0, L"NuvAdvancedTestOwner", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr);
        Commands().clear();
    }
    ~RecordingOwner() { ::DestroyWindow(m_window); }
    RecordingOwner(const RecordingOwner&) = delete;
    RecordingOwner& operator=(const RecordingOwner&) = delete;

    HWND Window() const { return m_window; }
    static std::vector<WPARAM>& Commands()
    {
        static std::vector<WPARAM> commands;
        return commands;
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_SYSCOMMAND)
        {
            Commands().push_back(wParam);
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    HWND m_window = nullptr;
};

inline std::wstring SampleSkin(const std::wstring& base) { return std::wstring(NUV_SKINS_DIR L"/") + base + L".zip"; }

// One drawer on its own over the sample skin of its edition (base).
template <class Panel>
class DrawerFixture : public ::testing::Test
{
protected:
    explicit DrawerFixture(const wchar_t* base) : m_base(base) {}

    void SetUp() override
    {
        ResetPanelProcessState();
        m_controller = std::make_unique<ScopedHiveController>(&m_audio);
        NuvUTSControlHive::Instance().RegisterHandler(&m_recorder);
    }

    void TearDown() override
    {
        if (m_panel)
            NuvUTSControlHive::Instance().UnregisterHandler(m_panel->GetHandlerFace());
        m_panel.reset();
        NuvUTSControlHive::Instance().UnregisterHandler(&m_recorder);
        m_controller.reset();
        PumpFor(20);
        ResetPanelProcessState();
    }

    // The edition's sample archive with one of its layout entries (by
    // default <base>.xml), or an entry of that name ("_LowFps" ...).
    bool OpenSample(const wchar_t* entry = nullptr)
    {
        return m_skin.OpenFile(SampleSkin(m_base).c_str(), entry ? entry : (m_base + L".xml").c_str());
    }
    bool OpenSampleEntry(const wchar_t* suffix) { return OpenSample((m_base + suffix + L".xml").c_str()); }

    // The sample layout edited; the archive lives in the test's scratch folder.
    bool OpenEdited(const std::string& layout)
    {
        const std::wstring path = m_folder.File(L"edited" + std::to_wstring(++m_edits) + L".zip");
        return WriteEditedSkin(SampleSkin(m_base), layout, path, "Layout.xml") &&
               m_skin.OpenFile(path.c_str(), L"Layout.xml");
    }
    std::string SampleLayout() const { return ReadSkinEntry(SampleSkin(m_base), (m_base + L".xml").c_str()); }

    // Initialised, entered in the hive and created beside the owner as the
    // main panel does it; Create's result.
    bool MakePanel()
    {
        m_panel = std::make_unique<Panel>();
        NuvUTSControlHive::Instance().RegisterHandler(m_panel->GetHandlerFace());
        if (!m_panel->Initialize(&m_skin, L"Advanced Window"))
            return false;
        m_panel->SetFrameInterval(50);
        return m_panel->Create(::GetModuleHandleW(nullptr), m_owner.Window(), WS_POPUP, WS_EX_LAYERED, 0);
    }

    // A frame as the frame timer delivers it.
    void Frame(int32_t milliseconds = 50)
    {
        NuvSkinEvent paint;
        paint.type = SkinEventPaint;
        paint.param = milliseconds;
        m_panel->DispatchEvent(&paint);
    }
    // Frames until the drawer rests (at most 100).
    void FramesUntilStill()
    {
        int32_t last = ContentY() + 1;
        for (int i = 0; i < 100 && last != ContentY(); ++i)
        {
            last = ContentY();
            Frame();
        }
    }
    int32_t ContentY()
    {
        INuvSkinningItem* item = nullptr;
        INuvSkinningPlacement* placement = nullptr;
        if (!m_panel->GetWindowItem(item) || !item || !item->GetPlacement(placement) || !placement)
            return INT32_MIN;
        return placement->GetRect().y;
    }

    // The rows of the window that its region leaves visible; -1 without one.
    int32_t VisibleRows()
    {
        nuv::ScopedRegion region(::CreateRectRgn(0, 0, 0, 0));
        if (::GetWindowRgn(m_panel->GetWindow(), region.Get()) == ERROR)
            return -1;
        RECT box{};
        ::GetRgnBox(region.Get(), &box);
        RECT window{};
        ::GetWindowRect(m_panel->GetWindow(), &window);
        const LONG height = window.bottom - window.top;
        return std::max<LONG>(0, std::min<LONG>(box.bottom, height) - std::max<LONG>(box.top, 0));
    }

    void Send(const NuvUTSControlValue& value, const void* sender = nullptr)
    {
        NuvUTSControlSettings batch;
        batch.push_back(value);
        NuvUTSControlHive::Instance().SetControlValues(batch, sender);
    }

    INuvSkinningItem* Item(const wchar_t* name)
    {
        INuvSkinningItem* item = nullptr;
        return m_skin.FindItem(name, item) ? item : nullptr;
    }
    uint32_t Colour(const wchar_t* name)
    {
        INuvSkinningColor* colour = nullptr;
        INuvSkinningItem* item = Item(name);
        return item && item->GetColor(colour) && colour ? colour->GetValue().argb : 0;
    }
    bool Visible(const wchar_t* name)
    {
        INuvSkinningDrawer* drawer = nullptr;
        INuvSkinningItem* item = Item(name);
        return item && item->GetDrawer(drawer) && drawer && drawer->IsVisible();
    }

    const std::wstring m_base;
    nuv::testing::ScratchFolder m_folder{L"advanced-panel"};
    int m_edits = 0;
    NuvSkinningXMLSource m_skin;
    FakeAudioSystem m_audio;
    std::unique_ptr<ScopedHiveController> m_controller;
    BatchRecorder m_recorder;
    RecordingOwner m_owner;
    std::unique_ptr<Panel> m_panel;
};

class AdvancedPanelFixture : public DrawerFixture<TestAdvancedPanel>
{
protected:
    AdvancedPanelFixture() : DrawerFixture(L"AurelSound") {}
};

class VoiceProDrawerFixture : public DrawerFixture<TestVoiceProAdvancedPanel>
{
protected:
    VoiceProDrawerFixture() : DrawerFixture(L"AurelVoicePro") {}
};
