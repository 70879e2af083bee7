#include "StartFixture.h"

#include <memory>

#include "NuvAtomicFile.h"
#include "NuvPanelAgent.h"
#include "NuvRunPanel.h"
#include "PanelTestSupport.h"

namespace
{
std::wstring OfThisProcess(const std::wstring& name)
{
    return L"Local\\NuvShellTests" + name + std::to_wstring(::GetCurrentProcessId());
}
} // namespace

StartFixture::StartFixture(const std::wstring& family)
    : m_agentMutex(OfThisProcess(family + L"Agent")), m_appMutex(OfThisProcess(family + L"App")),
      m_folder(L"shell-" + family)
{
}

void StartFixture::SetUp()
{
    ResetPanelProcessState();
    ASSERT_TRUE(m_folder.IsReady());
    m_messageSink.emplace(&SetShellMessageSink,
                          [this](const std::wstring& text, const std::wstring&, UINT)
                          {
                              m_boxes.push_back(text);
                              return IDOK;
                          });
}

void StartFixture::TearDown()
{
    m_messageSink.reset();
    ResetPanelProcessState();
}

NuvPanelHooks StartFixture::BaseHooks()
{
    NuvPanelHooks hooks;
    hooks.agentMutexName = m_agentMutex.c_str();
    hooks.appMutexName = m_appMutex.c_str();
    hooks.agentAudio = [this]() { return std::make_unique<NuvAgentAudioOf<FakeAudioSystem>>(m_agent); };
    return hooks;
}

int StartFixture::RunStart(const std::wstring& commandLine, const NuvPanelHooks& hooks)
{
    return RunNuvPanel(::GetModuleHandleW(nullptr), commandLine.c_str(), hooks);
}

std::wstring StartFixture::CopySample(const wchar_t* name)
{
    const std::wstring copy = m_folder.File(name);
    EXPECT_TRUE(::CopyFileW((std::wstring(NUV_SKINS_DIR L"/") + name).c_str(), copy.c_str(), FALSE)) << name;
    return copy;
}

std::wstring StartFixture::WriteFolderFile(const std::wstring& name, const std::string& bytes)
{
    const std::wstring path = m_folder.File(name);
    EXPECT_TRUE(nuv::WriteFileAtomically(path, bytes));
    return path;
}
