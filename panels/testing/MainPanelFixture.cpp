/*
 * Puts the process state, two fake endpoints, the hive and the help and link seams in place for a
 * test, and takes them down in the opposite order. The query methods then filter by control name
 * what m_audio and m_listener recorded. OpenLayout fills m_layout, so it comes before a panel's
 * Initialize over it.
 */
#include "MainPanelFixture.h"

// m_layoutArchive copies m_skin rather than skin, which is already moved from; this relies on
// m_skin being declared first.
MainPanelRig::MainPanelRig(std::wstring skin, std::wstring layout)
    : m_skin(std::move(skin)), m_layoutEntry(std::move(layout)), m_layoutArchive(m_skin)
{
}

void MainPanelRig::SetUp()
{
    ResetPanelProcessState();
    ASSERT_TRUE(m_globals.OpenFile(m_skin.c_str(), L"Nuv_Global_Strings.xml"));
    NuvStringHandler::Instance().LoadStrings(&m_globals);
    m_audio.SetDevices({MakeFakeDevice(kPanelDeviceA, L"Speakers A"), MakeFakeDevice(kPanelDeviceB, L"Speakers B")});
    m_audio.SetCurrent(0);
    m_audio.SetValue("AURGLOB-Global Enable", 1);
    m_audio.SetValue("AURGLOB-Speaker Type", "AURGLOB-Internal");
    Script(m_audio);
    m_controller = std::make_unique<ScopedHiveController>(&m_audio);
    NuvUTSControlHive::Instance().RegisterHandler(&m_listener);
    m_helpShower.emplace(&SetHelpShowerForTesting, [this](const std::wstring& path) { m_helpPaths.push_back(path); });
    m_linkOpener.emplace(&SetLinkOpenerForTesting, [this](const std::wstring& target) { m_opened.push_back(target); });
}

void MainPanelRig::TearDown()
{
    m_linkOpener.reset();
    m_helpShower.reset();
    NuvUTSControlHive::Instance().UnregisterHandler(&m_listener);
    m_controller.reset();
    ResetPanelProcessState();
}

void MainPanelRig::OpenLayout(const wchar_t* entry)
{
    EXPECT_TRUE(m_layout.OpenFile(m_layoutArchive.c_str(), entry ? entry : m_layoutEntry.c_str()));
    NuvStringHandler::Instance().LoadStrings(&m_layout);
}

void MainPanelRig::DrainMessages()
{
    PumpFor(20);
    MSG message;
    // A WM_QUIT left in the thread's queue would end the next message loop run on it.
    while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
}

std::vector<FakeAudioSystem::Write> MainPanelRig::WritesOf(const std::string& name) const
{
    std::vector<FakeAudioSystem::Write> writes;
    for (const FakeAudioSystem::Write& write : m_audio.Writes())
        if (write.name == name)
            writes.push_back(write);
    return writes;
}

std::vector<std::string> MainPanelRig::WrittenTexts(const std::string& name) const
{
    // Text writes keep their text; other kinds give their integer in decimal, so 1 becomes "1".
    std::vector<std::string> texts;
    for (const FakeAudioSystem::Write& write : WritesOf(name))
        texts.push_back(write.kind == NuvUTSControlValue::kText ? write.text : std::to_string(write.intValue));
    return texts;
}

std::vector<const void*> MainPanelRig::SendersOf(const char* name) const
{
    // One entry per batch, so a sender repeats if it sent the name more than once.
    std::vector<const void*> senders;
    for (const RecordingHiveListener::Batch& batch : m_listener.With(name))
        senders.push_back(batch.sender);
    return senders;
}
