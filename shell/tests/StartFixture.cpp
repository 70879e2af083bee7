/*
 * Runs the panel's start code inside the test process and builds skin archives for it. SetUp
 * resets process-wide state and diverts message boxes into m_boxes, BaseHooks supplies fake audio
 * and private mutex names, and RunStart passes the hooks, changed by a test if needed, to
 * RunNuvPanel. CopySample, WriteFolderFile and SampleSkinVariant provide skin and file input;
 * TearDown undoes the diversion and resets the state again.
 */
#include "StartFixture.h"

#include <memory>

#include "NuvAtomicFile.h"
#include "NuvPanelAgent.h"
#include "NuvRunPanel.h"
#include "PanelTestSupport.h"
#include "SkinArchiveWriter.h"
#include "ZipReader.h"

namespace
{
// The process id keeps two test programs running side by side from meeting on the same mutex.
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
    // The sink's lambda captures this fixture, so it has to go before the fixture does.
    m_messageSink.reset();
    ResetPanelProcessState();
}

NuvPanelHooks StartFixture::BaseHooks()
{
    NuvPanelHooks hooks;
    hooks.agentMutexName = m_agentMutex.c_str();
    hooks.appMutexName = m_appMutex.c_str();
    // Only this program's windows count as a running panel: another test
    // program's panel may be up at the same time.
    hooks.panelWindowProcess = ::GetCurrentProcessId();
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
    // FALSE lets a repeated copy replace an earlier one of the same name.
    EXPECT_TRUE(::CopyFileW((std::wstring(NUV_SKINS_DIR L"/") + name).c_str(), copy.c_str(), FALSE)) << name;
    return copy;
}

std::wstring StartFixture::WriteFolderFile(const std::wstring& name, const std::string& bytes)
{
    const std::wstring path = m_folder.File(name);
    EXPECT_TRUE(nuv::WriteFileAtomically(path, bytes));
    return path;
}

std::string SampleSkinVariant(const std::string& base, const std::vector<std::string>& remove,
                              const std::vector<std::string>& add,
                              const std::function<void(std::string&)>& editSettings)
{
    const std::wstring sample = std::wstring(NUV_SKINS_DIR L"/") + std::wstring(base.begin(), base.end()) + L".zip";
    ZipReader* reader = ZipReader::Open(sample.c_str(), nullptr);
    if (!reader)
        return std::string();
    // Index -1 asks for a summary of the archive; its index field then holds the entry count that
    // bounds the loop.
    ZipEntryInfo summary;
    (void)ZipReader::GetEntry(reader, -1, &summary);
    std::vector<SkinArchiveEntry> entries;
    for (int32_t i = 0; i < summary.index; ++i)
    {
        ZipEntryInfo info;
        if (ZipReader::GetEntry(reader, i, &info) != ZipOk)
            continue;
        std::string bytes(static_cast<size_t>(info.uncompressedSize), '\0');
        if (ZipReader::ExtractToMemory(reader, i, bytes.data(), static_cast<uint32_t>(bytes.size())) != ZipOk)
            continue;
        std::string name;
        for (const wchar_t* c = info.name; *c; ++c)
            name.push_back(static_cast<char>(*c));
        if (name == base + "_Settings.xml" && editSettings)
            editSettings(bytes);
        if (name == base + ".xml")
        {
            for (const std::string& property : remove)
            {
                const std::string open = "<Property Name=\"" + property + "\">";
                const size_t at = bytes.find(open);
                // 11 is the length of the closing tag. Removal comes before insertion, so a
                // property named in remove and given again in add is replaced.
                if (at != std::string::npos)
                    bytes.erase(at, bytes.find("</Property>", at) + 11 - at);
            }
            std::string lines;
            for (const std::string& line : add)
                lines += "\n    " + line;
            // 13 is the length of the tag, so the lines go in right behind it; the XML has to
            // contain it.
            const size_t application = bytes.find("<Application>") + 13;
            bytes.insert(application, lines);
        }
        entries.push_back({name, bytes});
    }
    (void)ZipReader::Close(reader);
    return MakeStoredZip(entries);
}


// Writes the same opening tag that SampleSkinVariant searches for. The text is not escaped, so
// callers pass valid XML content.
std::string SkinProperty(const std::string& name, const std::string& value)
{
    return "<Property Name=\"" + name + "\">" + value + "</Property>";
}
