#pragma once
// The whole start in this process, as the start tests run it: a scratch
// folder for its skins, the boxes recorded instead of shown, the start's
// named objects this process's own (ctest runs the cases side by side, and a
// second agent or panel of the same names would give way), and the agent
// over a scripted back end.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FakeAudioSystem.h"
#include "NuvScopedSeam.h"
#include "NuvScratchFolder.h"
#include "NuvStartHelpers.h"
#include "NuvStartOptions.h"

class StartFixture : public ::testing::Test
{
protected:
    // family: the cases' word in the names of their mutexes and folder.
    explicit StartFixture(const std::wstring& family);

    void SetUp() override;
    void TearDown() override;

    // The start's mutexes of this process and the agent over m_agent; every
    // other slot left to the case.
    NuvPanelHooks BaseHooks();
    int RunStart(const std::wstring& commandLine, const NuvPanelHooks& hooks);

    // The sample skin of that name, copied into the scratch folder.
    std::wstring CopySample(const wchar_t* name);
    // The bytes as that file of the scratch folder.
    std::wstring WriteFolderFile(const std::wstring& name, const std::string& bytes);

    const std::wstring m_agentMutex;
    const std::wstring m_appMutex;
    nuv::testing::ScratchFolder m_folder;
    FakeAudioSystem m_agent;
    std::vector<std::wstring> m_boxes;

private:
    std::optional<nuv::testing::ScopedSeam<ShellMessageSink>> m_messageSink;
};

// A sample skin ("<base>.zip") with its layout's application properties
// changed (names in remove go, the lines in add come first) and its
// settings file's text given to editSettings.
std::string SampleSkinVariant(const std::string& base, const std::vector<std::string>& remove,
                              const std::vector<std::string>& add,
                              const std::function<void(std::string&)>& editSettings = {});
// A layout's application property, as the sample skins write it.
std::string SkinProperty(const std::string& name, const std::string& value);
