// The rig itself: what later panel tests lean on must see what it claims.
#include <windows.h>

#include <gtest/gtest.h>

#include "NuvApoRootValues.h"
#include "NuvEndpointInitialization.h"
#include "NuvKeyOwners.h"
#include "NuvListPanelEndpoints.h"
#include "NuvWriteApoValue.h"
#include "NuvScopedSeam.h"
#include "NuvTrustedKey.h"
#include "PanelFixture.h"
#include "UiRecorders.h"
#include "WindowActions.h"

namespace
{
class RigTest : public PanelFixture
{
};

TEST_F(RigTest, DialogRecorderReadsAndAnswersAMessageBox)
{
    // MessageBoxW blocks its thread until the box closes, so the recorder has to exist before the
    // call. While no answer has been set, the box ends with IDOK.
    DialogRecorder dialogs;
    const int answer = ::MessageBoxW(nullptr, L"Line one\n", L"Caption", MB_OKCANCEL | MB_ICONWARNING);
    EXPECT_EQ(answer, IDOK);
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    const DialogRecorder::Dialog& box = dialogs.Dialogs()[0];
    // #32770 is the window class Windows gives its standard dialogs, so a match shows that a real
    // system box was read.
    EXPECT_EQ(box.className, L"#32770");
    EXPECT_EQ(box.caption, L"Caption");
    EXPECT_EQ(box.text, L"Line one\n");
    EXPECT_EQ(box.owner, nullptr);
    // Cancel is looked for by its control id, because the button's caption follows the system
    // language.
    bool hasCancel = false;
    for (const auto& child : box.children)
        hasCancel = hasCancel || child.id == IDCANCEL;
    EXPECT_TRUE(hasCancel);

    // From here the callback decides the result, so an identical button set now ends with IDCANCEL
    // in place of the IDOK seen above.
    dialogs.Answer([](const DialogRecorder::Dialog&) { return IDCANCEL; });
    EXPECT_EQ(::MessageBoxW(nullptr, L"Again", L"Caption", MB_OKCANCEL), IDCANCEL);
}

TEST_F(RigTest, MenuRecorderClosesTheSystemMenu)
{
    MakePanel();
    ASSERT_TRUE(CreatePanel());
    m_panel->Show(true, 0);
    // The message below is only posted, so the menu opens inside PumpUntil. A menu runs its own
    // loop and would hold the thread there until closed, so the recorder must be in place before
    // the pumping starts.
    MenuRecorder menus;
    ::PostMessageW(m_panel->GetWindow(), 0x313, 0, MAKELPARAM(10, 10));
    EXPECT_TRUE(PumpUntil([&] { return !menus.Menus().empty(); }));
    PumpFor(50);
    // PumpUntil is only checked with EXPECT, so the test goes on after a timeout; this ASSERT
    // keeps the index below from reading an empty list.
    ASSERT_FALSE(menus.Menus().empty());
    EXPECT_TRUE(menus.Menus()[0].systemMenu);
    EXPECT_FALSE(menus.Menus()[0].items.empty());
}

TEST_F(RigTest, ClickItemPressesThePowerButton)
{
    NuvTestMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    panel.Show(true, 0);
    ASSERT_TRUE(panel.IsPowerBound());
    // Whatever creating and showing the panel wrote is thrown away here, so the writes read below
    // belong to the click.
    m_audio.ClearRecords();
    EXPECT_TRUE(ClickItem(panel, L"Power Button"));
    ASSERT_FALSE(m_audio.Writes().empty());
    // The last write is the one compared, so earlier writes from the same click are tolerated. The
    // panel starts with processing on, hence the click sends 0.
    EXPECT_EQ(m_audio.Writes().back().name, "AURGLOB-Global Enable");
    EXPECT_EQ(m_audio.Writes().back().intValue, 0);
    EXPECT_FALSE(panel.IsProcessingOn());
    EXPECT_FALSE(ClickItem(panel, L"No Such Item"));
    // An unknown name is reported through the return value alone; the point is not examined
    // afterwards.
    NuvSkinPoint centre;
    EXPECT_FALSE(ItemCentre(panel, L"No Such Item", centre));
}

TEST_F(RigTest, ToggleProcessingGoesThroughThePowerButton)
{
    NuvTestMainPanel& panel = MakePanel();
    ASSERT_TRUE(CreatePanel());
    m_audio.ClearRecords();
    panel.OnMenuCommand(IDM_NUV_TRAY_TOGGLE);
    // Exactly one write is allowed: a command that pressed the button and also wrote the value
    // itself would leave two.
    ASSERT_EQ(m_audio.Writes().size(), 1u);
    EXPECT_EQ(m_audio.Writes()[0].intValue, 0);
}

// A child of the hive that answers every batch with one of its own.
class EchoHandler : public NuvBasicUTSControlHandler
{
public:
    // The hive calls this from within SetControlValues, so the call made here is nested in the one
    // still running. Its 7 differs from the outer batch's 1, which lets the test tell which of the
    // two reached the audio system.
    bool OnSetValues(const NuvUTSControlSettings&, const void*) override
    {
        NuvUTSControlSettings answer;
        answer.emplace_back("AURGLOB-Global Enable", 7);
        NuvUTSControlHive::Instance().SetControlValues(answer, this);
        return true;
    }
};

TEST_F(RigTest, ABatchSentWhileTheHiveHandlesOneIsDropped)
{
    EchoHandler echo;
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    hive.RegisterHandler(&echo);
    m_audio.ClearRecords();
    NuvUTSControlSettings batch;
    batch.emplace_back("AURGLOB-Global Enable", 1);
    hive.SetControlValues(batch, nullptr);
    // Unregistering comes before the assertions. The hive is a singleton that outlives this test,
    // and a failed ASSERT returns at once, which would leave it holding a pointer to a dead stack
    // object.
    hive.UnregisterHandler(&echo);
    // The outer batch gives one write with the value 1; the nested 7 leaves no trace, neither
    // instead of it nor after it.
    ASSERT_EQ(m_audio.Writes().size(), 1u);
    EXPECT_EQ(m_audio.Writes()[0].intValue, 1);
}

TEST_F(RigTest, FakeAudioSystemAnswersLikeTheBackEnd)
{
    // The false on {B} makes it the device that GetDevices leaves out at the end, although
    // CurrentDevice still accepts its index 1.
    m_audio.SetDevices({MakeFakeDevice(L"{A}", L"One"), MakeFakeDevice(L"{B}", L"Two", false)});
    NuvTestMainPanel& panel = MakePanel();
    VARIANT id;
    ::VariantInit(&id);
    id.vt = VT_UI4;
    id.ulVal = 1;
    EXPECT_TRUE(m_audio.SetProperty(NuvAudioProperty::CurrentDevice, id));
    // No messages are pumped before this check: the event for a changed property reaches the panel
    // before SetProperty returns.
    EXPECT_EQ(panel.Events().back(), std::make_pair(NuvAudioSystemEvent::CurrentDeviceChanged, 1));
    m_audio.FireLater(NuvAudioSystemEvent::DeviceRemoved, 0);
    // The count is taken after FireLater. An event delivered at once would already be included, so
    // the wait below succeeds only if it arrives later, through the message loop.
    const size_t before = panel.Events().size();
    EXPECT_TRUE(PumpUntil([&] { return panel.Events().size() > before; }));
    // The same call with the same value succeeded above, so its failure now comes from this
    // setting alone.
    m_audio.FailProperty(NuvAudioProperty::CurrentDevice);
    EXPECT_FALSE(m_audio.SetProperty(NuvAudioProperty::CurrentDevice, id));
    std::vector<NuvAudioDeviceEntry> usable;
    m_audio.GetDevices(usable, false);
    EXPECT_EQ(usable.size(), 1u);
}

TEST_F(RigTest, EndpointsComeFromTheScriptWhileItLives)
{
    {
        // The two entries differ in their middle number, 1 and 4. Listing with false returns only
        // the first, with true both.
        ScopedFakeEndpoints endpoints({{L"{11111111-0000-0000-0000-000000000001}", 1, L"USB\\VID_1234"},
                                       {L"{11111111-0000-0000-0000-000000000002}", 4, L"HDAUDIO\\X"}});
        std::vector<NuvEndpointInfo> list;
        EXPECT_EQ(NuvListPanelEndpoints(list, false, NuvGuidText()), S_OK);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].m_secondInterfaceName, L"USB\\VID_1234");
        // Emptying the list makes the count of 2 belong to the second call alone, whether or not
        // the function appends.
        list.clear();
        NuvListPanelEndpoints(list, true, NuvGuidText());
        EXPECT_EQ(list.size(), 2u);
    }
}

// Counts the writes that pass the program's one door into the APO tree.
class WriteCounter : public INuvApoWriteObserver
{
public:
    void OnApoValueWritten(const NuvApoValueWrite& write) override
    {
        ++writes;
        // The name is copied into a string of its own, so it can be read after the notification
        // has ended.
        lastName = write.valueName;
    }
    int writes = 0;
    std::wstring lastName;
};

TEST(ApoRootValues, WrittenThroughTheApoDoorThenRead)
{
    // The installer's root, which the writer only opens.
    {
        // RegCreateKeyExW also opens a key that already exists, so this works whether or not the
        // root was left behind. The block closes the handle before the write.
        nuv::ScopedRegKey root;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                    root.Receive(), nullptr),
                  ERROR_SUCCESS);
    }
    WriteCounter counter;
    NuvAddApoWriteObserver(&counter);
    EXPECT_EQ(WriteApoRootValue(3, 0x12345678), ERROR_SUCCESS);
    // The counter is a local object, so it is taken off the observer list before anything that
    // could end the test early.
    NuvRemoveApoWriteObserver(&counter);
    EXPECT_EQ(counter.writes, 1);
    // A value's name is the fixed GUID text, a comma and the index, so index 3 ends in "},3".
    EXPECT_EQ(counter.lastName, L"{57575026-BA8B-4E5D-A621-8C4BE1AAA21D},3");
    DWORD value = 0;
    EXPECT_TRUE(ReadApoRootValue(3, value));
    EXPECT_EQ(value, 0x12345678u);

    EXPECT_EQ(WriteApoRootValue(4, 1), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(ReadApoRootValue(4, value));
    // Missing, or of another type: unreadable.
    DWORD untouched = 5;
    // Nothing in this test writes index 0, so it serves as the missing value. A failed read must
    // leave the caller's variable alone; the 5 is checked once, after both failures.
    EXPECT_FALSE(ReadApoRootValue(0, untouched));
    nuv::ScopedRegKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                key.Receive(), nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key.Get(), NuvApoRootValueName(1).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"),
                     4);
    // The REG_SZ value is four bytes long (L"1" and its terminator, two bytes each), the same size
    // as a DWORD. A reader that checked only the size would accept it, so this refusal rests on
    // the type.
    EXPECT_FALSE(ReadApoRootValue(1, untouched));
    EXPECT_EQ(untouched, 5u);
}

TEST(ApoRootValues, AMissingRootIsNotMade)
{
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot);
    // The results of the two deletes are ignored, since they also fail when the root is already
    // absent, which is all that is needed here.
    WriteCounter counter;
    NuvAddApoWriteObserver(&counter);
    EXPECT_EQ(WriteApoRootValue(3, 1), ERROR_FILE_NOT_FOUND);
    NuvRemoveApoWriteObserver(&counter);
    EXPECT_EQ(counter.writes, 0);
    nuv::ScopedRegKey root;
    // The check opens the key rather than creating it, because a create call would itself make the
    // key it looks for.
    EXPECT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot, 0, KEY_QUERY_VALUE, root.Receive()),
              ERROR_FILE_NOT_FOUND);
}

// This and its counterpart below take the place of the real elevation check, so both outcomes run
// whatever rights the test process has.
bool NotElevated()
{
    return false;
}

bool Elevated()
{
    return true;
}

TEST(ApoRootValues, NeverWrittenThroughALinkAtTheRootsPath)
{
    const std::wstring target = L"Software\\Nuv Tests\\Root elsewhere";
    // Each round builds the link anew, because the elevated round ends with the link replaced.
    for (const bool elevated : {false, true})
    {
        SCOPED_TRACE(elevated ? "elevated" : "a user's panel");
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot);
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot);
        // The target, and the installer's lasting parent of the root: a link
        // made volatile would make the keys above it volatile too.
        for (const std::wstring& path : {target, std::wstring(L"Software\\Nuv Labs")})
        {
            nuv::ScopedRegKey made;
            ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                        made.Receive(), nullptr),
                      ERROR_SUCCESS);
        }
        ASSERT_TRUE(nuv::testing::MakeRegistryLink(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot,
                                                   nuv::testing::RegistryNtPath(HKEY_LOCAL_MACHINE, target)));
        {
            const nuv::testing::ScopedSeam elevation(&SetElevationReaderForTesting,
                                                     elevated ? &Elevated : &NotElevated);
            // An elevated writer puts a real root in the link's place.
            EXPECT_EQ(WriteApoRootValue(3, 1), elevated ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
        }
        nuv::ScopedRegKey targetKey;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, target.c_str(), 0, KEY_QUERY_VALUE, targetKey.Receive()),
                  ERROR_SUCCESS);
        // With null buffers the query only asks whether the value exists. The target is opened by
        // its own path, so the answer does not depend on what now stands at the root.
        EXPECT_EQ(::RegQueryValueExW(targetKey.Get(), NuvApoRootValueName(3).c_str(), nullptr, nullptr, nullptr,
                                     nullptr),
                  ERROR_FILE_NOT_FOUND);
        // The refused write leaves the link standing, while the elevated one leaves an ordinary
        // key in its place.
        EXPECT_EQ(nuv::testing::IsRegistryLink(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot), !elevated);
        if (!elevated)
        {
            // The link is removed as a link first: an ordinary open follows it, so the deletes
            // below would act on the target and leave the link behind.
            EXPECT_TRUE(nuv::testing::DeleteRegistryLink(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot));
        }
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kNuvApoSettingsRoot);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, target.c_str());
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, target.c_str());
    }
}
} // namespace
