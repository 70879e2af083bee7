#pragma once
// The window tests of the main panels share one rig: the strings of a sample
// skin, two scripted endpoints behind the real hive, a listener that records
// every batch with its sender, the help and link calls recorded instead of
// made, and one panel of the fixture's class entered in the hive, bound and
// created as the shell does it.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FakeAudioSystem.h"
#include "NuvPanelResources.h"
#include "NuvPanelShellCalls.h"
#include "NuvScopedSeam.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvUTSControlHive.h"
#include "PanelTestSupport.h"

inline constexpr const wchar_t* kPanelDeviceA = L"{00000000-0000-0000-0000-0000000000A1}";
inline constexpr const wchar_t* kPanelDeviceB = L"{00000000-0000-0000-0000-0000000000B2}";

class MainPanelRig : public ::testing::Test
{
protected:
    // skin: the sample archive; layout: its entry the panels are made over.
    MainPanelRig(std::wstring skin, std::wstring layout);

    // Speakers A (current) and B, Global Enable on and the Internal speaker,
    // then Script's values, before the back end enters the hive.
    void SetUp() override;
    void TearDown() override;
    virtual void Script(FakeAudioSystem&) {}

    // Opens that entry (the fixture's layout when null) of m_layoutArchive
    // and loads its strings.
    void OpenLayout(const wchar_t* entry = nullptr);
    // The messages a destroyed window left behind (WM_QUIT included) go with it.
    static void DrainMessages();
    // Every message waiting for the panel is handled.
    static void Settle() { PumpFor(50); }

    // The writes of that control the back end saw, and the same as texts.
    std::vector<FakeAudioSystem::Write> WritesOf(const std::string& name) const;
    std::vector<std::string> WrittenTexts(const std::string& name) const;
    // The senders of the hive's batches that carried the name.
    std::vector<const void*> SendersOf(const char* name) const;

    const std::wstring m_skin;
    const std::wstring m_layoutEntry;
    // The archive the layout is read from: the sample skin or an edited copy.
    std::wstring m_layoutArchive;
    NuvSkinningXMLSource m_layout;
    NuvSkinningXMLSource m_globals;
    FakeAudioSystem m_audio;
    std::unique_ptr<ScopedHiveController> m_controller;
    RecordingHiveListener m_listener;
    // Outlives the panel, which removes its icon through it when it goes.
    RecordingTrayShell m_trayShell;
    std::vector<std::wstring> m_helpPaths;
    std::vector<std::wstring> m_opened;

private:
    std::optional<nuv::testing::ScopedSeam<NuvHelpShower>> m_helpShower;
    std::optional<nuv::testing::ScopedSeam<NuvLinkOpener>> m_linkOpener;
};

template <class Panel> class MainPanelTest : public MainPanelRig
{
protected:
    using MainPanelRig::MainPanelRig;

    void TearDown() override
    {
        DestroyPanel();
        MainPanelRig::TearDown();
    }

    // Constructed (Made: Panel or one of its editions) and entered in the
    // hive; nothing bound.
    template <class Made = Panel> Made& EnterPanel()
    {
        auto panel = std::make_unique<Made>();
        Made& made = *panel;
        m_panel = std::move(panel);
        NuvUTSControlHive::Instance().RegisterHandler(m_panel->HiveFace());
        return made;
    }

    // Over that entry of the skin, entered in the hive, given the recording
    // tray, initialized and bound to the back end, as the shell does it; not
    // created.
    Panel& MakePanel(const wchar_t* entry = nullptr)
    {
        OpenLayout(entry);
        Panel& panel = EnterPanel();
        panel.SetTrayShell(&m_trayShell);
        EXPECT_TRUE(panel.Initialize(&m_layout, L"Application Window"));
        panel.SetAudioSystem(&m_audio);
        return panel;
    }

    // With the shell's styles.
    bool CreatePanel()
    {
        return m_panel->Create(::GetModuleHandleW(nullptr), nullptr, WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 0,
                               IDI_NUV_APPLICATION);
    }

    void DestroyPanel()
    {
        if (!m_panel)
            return;
        NuvUTSControlHive::Instance().UnregisterHandler(m_panel->HiveFace());
        m_panel.reset();
        DrainMessages();
    }

    // Takes the posted message out of the queue; false when none waits.
    bool TakePosted(UINT message, MSG& taken)
    {
        return ::PeekMessageW(&taken, m_panel->GetWindow(), message, message, PM_REMOVE) != FALSE;
    }
    // The posted messages of that range, taken out of the queue in order.
    std::vector<std::pair<UINT, WPARAM>> TakePosted(UINT first, UINT last)
    {
        std::vector<std::pair<UINT, WPARAM>> posted;
        MSG message;
        while (::PeekMessageW(&message, m_panel->GetWindow(), first, last, PM_REMOVE))
            posted.emplace_back(message.message, message.wParam);
        return posted;
    }

    std::unique_ptr<Panel> m_panel;
};
