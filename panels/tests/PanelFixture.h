#pragma once
// A sample skin, its strings, a scripted back end in the hive, and a test
// panel built the way the shell builds one.

#include <gtest/gtest.h>

#include <memory>

#include "FakeAudioSystem.h"
#include "NuvPanelResources.h"
#include "NuvShellState.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvTestMainPanel.h"
#include "NuvUTSControlHive.h"
#include "PanelTestSupport.h"

class PanelFixture : public ::testing::Test
{
protected:
    static std::wstring SkinPath() { return NUV_SKINS_DIR L"/AurelSound.zip"; }

    void SetUp() override
    {
        ResetPanelProcessState();
        ASSERT_TRUE(m_layout.OpenFile(SkinPath().c_str(), L"AurelSound.xml"));
        ASSERT_TRUE(m_globals.OpenFile(SkinPath().c_str(), L"Nuv_Global_Strings.xml"));
        NuvStringHandler::Instance().LoadStrings(&m_globals);
        NuvStringHandler::Instance().LoadStrings(&m_layout);
        m_audio.SetDevices({MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000A1}", L"Speakers")});
        m_audio.SetCurrent(0);
        m_audio.SetValue("AURGLOB-Global Enable", 1);
        m_controller = std::make_unique<ScopedHiveController>(&m_audio);
    }

    void TearDown() override
    {
        DestroyPanel();
        m_controller.reset();
        ResetPanelProcessState();
    }

    // Constructed, entered in the hive and bound, not created.
    NuvTestMainPanel& MakePanel(unsigned features = NuvMainWindowMessages::kAll)
    {
        m_panel = std::make_unique<NuvTestMainPanel>(L"NuvSkinTestPanelWindow", features);
        NuvUTSControlHive::Instance().RegisterHandler(m_panel->HiveFace());
        m_panel->SetAudioSystem(&m_audio);
        return *m_panel;
    }

    bool CreatePanel()
    {
        return m_panel->Initialize(&m_layout, L"Application Window") &&
               m_panel->Create(::GetModuleHandleW(nullptr), nullptr, 0x800A0000, 0, IDI_NUV_APPLICATION);
    }

    void DestroyPanel()
    {
        if (!m_panel)
            return;
        NuvUTSControlHive::Instance().UnregisterHandler(m_panel->HiveFace());
        m_panel.reset();
        // The messages the window left behind (WM_QUIT included) go with it.
        PumpFor(20);
        MSG message;
        while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
    }

    NuvSkinningXMLSource m_layout;
    NuvSkinningXMLSource m_globals;
    FakeAudioSystem m_audio;
    std::unique_ptr<ScopedHiveController> m_controller;
    // Outlives the panel, which removes its icon through it when it goes.
    RecordingTrayShell m_trayShell;
    std::unique_ptr<NuvTestMainPanel> m_panel;
};
