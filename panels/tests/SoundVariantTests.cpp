// The Sound edition's panel classes and their maker: the codec maker's
// device, the install-time DAV choice with its content preferences, and the
// Zyra HD panel's fixed technology.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "FakeAudioSystem.h"
#include "FakeSoundAdvancedPanel.h"
#include "FakeTuningTable.h"
#include "NuvAuSoundVariants.h"
#include "NuvAurelPreferences.h"
#include "NuvEndpointStore.h"
#include "NuvListPanelEndpoints.h"
#include "NuvPanelMessages.h"
#include "NuvPanelResources.h"
#include "NuvScopedWin.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvUTSControlHive.h"
#include "PanelTestSupport.h"
#include "SoundFixtures.h"
#include "WindowActions.h"

namespace
{
// The same subkey path serves two hives: the install value is read under HKEY_LOCAL_MACHINE, while
// StoreRaw writes content preferences under HKEY_CURRENT_USER.
constexpr const wchar_t* kApoKey = L"Software\\Nuv Labs\\APO";
constexpr const wchar_t* kVariantValue = L"{57575026-BA8B-4E5D-A621-8C4BE1AAA21D},1";
constexpr const wchar_t* kCalvixProperty = L"{7517ECA0-00B3-42A4-BABF-DDB5B069C290},0";
constexpr const char* kGlobalEnable = "AURGLOB-Global Enable";

// The scratch HKLM's APO key, cleared of the variant value afterwards.
class VariantValue
{
public:
    // Runs at the end of each table row, so a value one row wrote cannot decide the next. A
    // missing key or value is no error here: rows that stored nothing also pass through.
    ~VariantValue()
    {
        nuv::ScopedRegKey key;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kApoKey, 0, KEY_SET_VALUE, key.Receive()) == ERROR_SUCCESS)
            ::RegDeleteValueW(key.Get(), kVariantValue);
    }
    // The size is in bytes and for REG_SZ includes the terminator, so the text "5" is stored with
    // 4. A failed ASSERT returns from this function alone; the calling test goes on and then fails
    // on its own expectation.
    static void Write(DWORD type, const void* data, DWORD size)
    {
        nuv::ScopedRegKey key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kApoKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                                    nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExW(key.Get(), kVariantValue, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }
};

class SoundVariantTest : public SoundPanelFixture
{
protected:
    void SetUp() override
    {
        SoundPanelFixture::SetUp();
        // The layout is opened after the base fixture is set up and before a test makes its panel,
        // because InitializeAndCreate in Make builds the window from it.
        OpenLayout();
    }

    // Entered in the hive and bound to the back end as the shell does it;
    // created unless windowless.
    template <class Panel> Panel& Make(bool window = true)
    {
        Panel& panel = EnterPanel<Panel>();
        panel.SetAudioSystem(&m_audio);
        // With window false the caller gets the panel before its window and controls exist. Tests
        // use that gap to hand over a tuning table or a watchdog state, then call
        // InitializeAndCreate themselves.
        if (window)
            InitializeAndCreate();
        return panel;
    }
    // Sends the pairs as one batch, so a speaker type and a content type arrive together and not
    // as two changes with a mixed pair in between. The null sender means that no handler can take
    // the batch for its own.
    void Send(std::initializer_list<NuvUTSControlValue> values)
    {
        NuvUTSControlSettings batch(values);
        NuvUTSControlHive::Instance().SetControlValues(batch, nullptr);
    }
};

// What the DAV panel writes into the user's hive.
class SoundVariantHkcuTest : public SoundVariantTest
{
protected:
    void SetUp() override
    {
        // Clearing comes before the base set-up, so nothing made there can load a preference left
        // behind by an earlier run.
        ForgetDavContentPreferences();
        SoundVariantTest::SetUp();
    }
    void TearDown() override
    {
        SoundVariantTest::TearDown();
        // Clearing comes after the base tear-down, so a preference written while the fixture shuts
        // down is removed too.
        ForgetDavContentPreferences();
    }
    // Writes past SaveContentPreference, so a test can store a type, a text or a byte length that
    // the loader has to cope with. The size is taken as given, with or without a terminator.
    static void StoreRaw(const wchar_t* value, DWORD type, const void* data, DWORD size)
    {
        nuv::ScopedRegKey key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kApoKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                                    nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExW(key.Get(), value, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    }
    // Returns the content type the load left in the selection. The selection starts with Music, so
    // a result of Game or Movie can only come from the load. It also expects the load to report
    // success, which holds even when nothing is stored and the result is the default, Game.
    static std::string Loaded(const char* speaker)
    {
        NuvPanelSelection selection{speaker, "AURGLOB-Music"};
        EXPECT_TRUE(LoadContentPreference(selection)) << speaker;
        return selection.second;
    }
};

// ---- The maker.

TEST_F(SoundVariantHkcuTest, TheMakerPicksThePanelForTheDevices)
{
    // The same number in two registry types. As the table shows, the DWORD selects the DAV panel
    // and the text "5" does not.
    const DWORD five = 5;
    const wchar_t fiveText[] = L"5";
    enum class Stored { None, Dword, Text };
    enum class Kind { Plain, Calvix, Dav };
    struct Case
    {
        const char* name;
        const wchar_t* secondInstance;
        // False replaces the device ids with integers, which leaves the maker no text to look an
        // endpoint up by.
        bool textIds;
        Stored stored;
        Kind expected;
    };
    // The first row stores the install value as well, so it fixes the precedence: a codec match
    // wins over the DAV choice. The second row differs in letter case and stores nothing, so a
    // codec comparison that ignored case would give Calvix there instead of Plain.
    const Case cases[] = {
        {"second device on the maker's codec", L"HDAUDIO\\FUNC_01&VEN_CAFE&DEV_0269&SUBSYS_1", true, Stored::Dword,
         Kind::Calvix},
        {"codec text in another case", L"HDAUDIO\\FUNC_01&ven_cafe&dev_0269", true, Stored::None, Kind::Plain},
        {"install value 5", L"{1}.ROOT\\MEDIA\\0001", true, Stored::Dword, Kind::Dav},
        {"install value as text", L"{1}.ROOT\\MEDIA\\0001", true, Stored::Text, Kind::Plain},
        {"no install value", L"{1}.ROOT\\MEDIA\\0001", true, Stored::None, Kind::Plain},
        {"ids that are not texts", L"HDAUDIO\\FUNC_01&VEN_CAFE&DEV_0269", false, Stored::None, Kind::Plain},
    };
    for (const Case& c : cases)
    {
        // The first device is the same plain one in every row. A Calvix result can therefore come
        // only from the second, which proves that the maker looks beyond the front of the list.
        ScopedFakeEndpoints endpoints(
            {{kPanelDeviceA, 1, L"{1}.ROOT\\MEDIA\\0000"}, {kPanelDeviceB, 1, c.secondInstance}});
        // Declared inside the loop for its destructor, which removes the value even when the
        // ASSERT below leaves the test early.
        VariantValue value;
        if (c.stored == Stored::Dword)
            VariantValue::Write(REG_DWORD, &five, sizeof five);
        else if (c.stored == Stored::Text)
            VariantValue::Write(REG_SZ, fiveText, sizeof fiveText);
        std::vector<NuvAudioDeviceEntry> devices{MakeFakeDevice(kPanelDeviceA, L"A"),
                                                 MakeFakeDevice(kPanelDeviceB, L"B")};
        if (!c.textIds)
            for (NuvAudioDeviceEntry& device : devices)
            {
                ::VariantClear(&device.m_id);
                // The type is changed only after VariantClear has released the old id. In the
                // other order the clear would see an integer and leak the text.
                device.m_id.vt = VT_I4;
                device.m_id.lVal = 2;
            }
        std::unique_ptr<NuvAuSoundMainPanel> panel = CreateAuSoundPanel(devices);
        ASSERT_NE(panel, nullptr) << c.name;
        // Plain means that neither cast succeeded, not that the exact class was checked. The
        // Calvix cast is tried first.
        const Kind kind = dynamic_cast<NuvCalvixAuSoundPanel*>(panel.get())    ? Kind::Calvix
                          : dynamic_cast<NuvAuSoundMainDAVPanel*>(panel.get()) ? Kind::Dav
                                                                               : Kind::Plain;
        EXPECT_EQ(kind, c.expected) << c.name;
    }
}

TEST_F(SoundVariantTest, TheMakersPropertyThroughTheReaderMatchesTheEndpoint)
{
    ScopedFakeEndpoints endpoints(
        {{kPanelDeviceA, 1, L"{1}.ROOT\\MEDIA\\0000"}, {kPanelDeviceB, 1, L"{1}.ROOT\\MEDIA\\0001"}});
    std::vector<std::wstring> asked;
    // Stands in for the property store and records which endpoint was asked. Returning true with
    // the value untouched means "read, but not there", which must not count as a match; device B
    // answers with an unsigned 1.
    SetEndpointPropertyReader([&](const NuvEndpointInfo& endpoint, const PROPERTYKEY&, PROPVARIANT& value) {
        asked.push_back(endpoint.m_endpointGuid.GetText());
        if (endpoint.m_endpointGuid.GetText() != kPanelDeviceB)
            return true; // VT_EMPTY: the store does not hold it
        value.vt = VT_UI4;
        value.ulVal = 1;
        return true;
    });
    NuvCustomDeviceCalvix calvix;
    EXPECT_FALSE(calvix.IsMatched());
    EXPECT_FALSE(calvix.Matches(MakeFakeDevice(kPanelDeviceA, L"A")));
    // The id is spelled out here and not taken from kPanelDeviceB. The list of asked endpoints
    // below shows that it still leads to that same endpoint.
    EXPECT_TRUE(calvix.Matches(MakeFakeDevice(L"{00000000-0000-0000-0000-0000000000b2}", L"B")));
    EXPECT_TRUE(calvix.IsMatched());
    // One read for each Matches call, in call order. IsMatched answered twice without asking the
    // reader.
    EXPECT_EQ(asked, (std::vector<std::wstring>{kPanelDeviceA, kPanelDeviceB}));
}

TEST_F(SoundVariantTest, TheMakersPropertyOnARigEndpointIsReadFromItsStore)
{
    std::vector<NuvEndpointInfo> listed;
    NuvListPanelEndpoints(listed, true, NuvGuidText());
    ASSERT_FALSE(listed.empty()) << "the rig's prefix lists its endpoints";
    const std::wstring guid = listed.front().m_endpointGuid.GetText();
    const NuvAudioDeviceEntry entry = MakeFakeDevice(guid, L"rig");
    NuvCustomDeviceCalvix calvix;
    // Asked before the value is written, so the later match can only come from the write. It also
    // shows that a failed match is not remembered: the same object is asked again below.
    EXPECT_FALSE(calvix.Matches(entry));

    nuv::ScopedRegKey key;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, NuvEndpointPropertiesPath(guid).c_str(), 0, KEY_SET_VALUE,
                              key.Receive()),
              ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(::RegSetValueExW(key.Get(), kCalvixProperty, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                               sizeof one),
              ERROR_SUCCESS);
    // The result is kept and checked after the value has been deleted, so the endpoint's store is
    // restored whatever the answer is.
    const bool matched = calvix.Matches(entry);
    ::RegDeleteValueW(key.Get(), kCalvixProperty);
    EXPECT_TRUE(matched);
}

// ---- Calvix.

TEST_F(SoundVariantTest, CalvixSpeakerButtonsStartDisabledUnlessUnlocked)
{
    for (const int32_t unlock : {0, 1})
    {
        ConfigurationTable table;
        table.configuration = NuvUTSControlSettings{{"CONFIG-Unlock Speakers", unlock}};
        // Made without a window because the unlock mode must be known before the buttons are
        // created; their starting state is what this test looks at.
        NuvCalvixAuSoundPanel& panel = Make<NuvCalvixAuSoundPanel>(false);
        panel.SetTuningTable(&table);
        panel.ApplySettings(false);
        // Proves that the setting arrived from the table before creation. Otherwise the row for 0
        // could pass on a mode that was never read.
        ASSERT_EQ(panel.GetSpeakerUnlockMode(), static_cast<NuvSpeakerUnlockMode>(unlock));
        InitializeAndCreate();
        for (int32_t id : {kSoundHeadphones, kSoundExternal, kSoundInternal})
        {
            NuvSkinnableButton* button = panel.FindBoundButton(id);
            ASSERT_NE(button, nullptr);
            // With 0 all three speaker buttons carry the disabled flag, with 1 none of them does.
            EXPECT_EQ((button->GetState() & SkinStateDisabled) != 0, unlock == 0) << id << " unlock " << unlock;
        }
        // The panel is destroyed while the table it was given is still in scope, and before the
        // next round enters a new one.
        DestroyPanel();
    }
}

// ---- DAV.

TEST_F(SoundVariantHkcuTest, ContentPreferencesPerSpeakerType)
{
    EXPECT_EQ(FindContentPreference("AURGLOB-Headphone").option, DWORD(REG_OPTION_VOLATILE));
    // Comparing addresses shows that both names share one table entry, and so one stored value,
    // not just equal contents.
    EXPECT_EQ(&FindContentPreference("AURGLOB-Internal"), &FindContentPreference("AURGLOB-Internal Surround"));
    // An unknown speaker name is no error: it falls back to the entry for internal speakers.
    EXPECT_EQ(&FindContentPreference("AURGLOB-Internal"), &FindContentPreference("anything"));
    EXPECT_EQ(&FindContentPreference("AURGLOB-External"), &FindContentPreference("AURGLOB-External Surround"));
    EXPECT_NE(&FindContentPreference("AURGLOB-External"), &FindContentPreference("AURGLOB-Internal"));

    // Nothing has been stored yet, so this is the default.
    EXPECT_EQ(Loaded("AURGLOB-Headphone"), "AURGLOB-Game");
    ASSERT_TRUE(SaveContentPreference({"AURGLOB-Headphone", "AURGLOB-Movie"}));
    ASSERT_TRUE(SaveContentPreference({"AURGLOB-External", "AURGLOB-Music"}));
    EXPECT_EQ(Loaded("AURGLOB-Headphone"), "AURGLOB-Movie");
    // Saved under External and read under External Surround, which works because the two share an
    // entry.
    EXPECT_EQ(Loaded("AURGLOB-External Surround"), "AURGLOB-Music");
    // The two saves above left the internal entry alone, so it still gives the default.
    EXPECT_EQ(Loaded("AURGLOB-Internal"), "AURGLOB-Game");
    // A new logon: the volatile key is gone.
    ASSERT_EQ(::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Nuv Labs\\Volatile"), ERROR_SUCCESS);
    EXPECT_EQ(Loaded("AURGLOB-Headphone"), "AURGLOB-Game");
    // The external preference is not kept under the deleted key, so it outlives the logon.
    EXPECT_EQ(Loaded("AURGLOB-External"), "AURGLOB-Music");
}

TEST_F(SoundVariantHkcuTest, StoredValuesThatAreNoContentTypeCountAsNothing)
{
    const wchar_t rock[] = L"Rock";
    StoreRaw(L"OASLNM_Int_ContentPref", REG_SZ, rock, sizeof rock);
    // A string of the right type with an unknown text still loads successfully and gives the
    // default. The wrong registry type further down gives the same default but reports failure.
    EXPECT_EQ(Loaded("AURGLOB-Internal"), "AURGLOB-Game");

    // Without its terminator and one byte odd: still read whole, and safely.
    const std::wstring movie = L"AURGLOB-Movie";
    // 13 characters make 26 bytes with no terminator. A reader that trusts the stored text to end
    // itself would run past the data.
    std::string bytes(reinterpret_cast<const char*>(movie.data()), movie.size() * sizeof(wchar_t));
    StoreRaw(L"OASLNM_Int_ContentPref", REG_SZ, bytes.data(), DWORD(bytes.size()));
    EXPECT_EQ(Loaded("AURGLOB-Internal"), "AURGLOB-Movie");
    // Now 27 bytes: 13 whole characters and half of another. The odd byte must be dropped, or the
    // text would no longer equal a known content type.
    bytes.push_back('\x41');
    StoreRaw(L"OASLNM_Int_ContentPref", REG_SZ, bytes.data(), DWORD(bytes.size()));
    EXPECT_EQ(Loaded("AURGLOB-Internal"), "AURGLOB-Movie");

    const DWORD number = 3;
    StoreRaw(L"OASLNM_Int_ContentPref", REG_DWORD, &number, sizeof number);
    NuvPanelSelection selection{"AURGLOB-Internal", "AURGLOB-Music"};
    EXPECT_FALSE(LoadContentPreference(selection));
    // Even a failed load overwrites the Music it was given, so a caller that ignores the result
    // still holds a valid content type.
    EXPECT_EQ(selection.second, "AURGLOB-Game");
}

TEST_F(SoundVariantHkcuTest, GameOnExternalSwitchesProcessingOffAndShutsTheDrawer)
{
    UseFakeDrawer();
    NuvAuSoundMainDAVPanel& panel = Make<NuvAuSoundMainDAVPanel>();
    ASSERT_NE(m_advanced, nullptr);
    NuvSkinnableButton* advancedButton = panel.FindBoundButton(kSoundAdvanced);
    ASSERT_NE(advancedButton, nullptr);
    // Creation leaves posted messages behind. They are worked off before the records are cleared,
    // so what is recorded next comes from the batch below.
    PumpFor(50);
    m_listener.m_batches.clear();
    m_advanced->ClearCalls();

    Send({{"AURGLOB-Speaker Type", "AURGLOB-External"}, {"AURGLOB-Content Type", "AURGLOB-Game"}});
    PumpFor(100);
    // Gathers the senders of the batches that switch processing off, in order. Batches that switch
    // it on are passed over, because the check concerns the origin of the first switch-off.
    std::vector<const void*> offSenders;
    for (const auto& batch : m_listener.With(kGlobalEnable))
        if (batch.values.Find(kGlobalEnable)->m_intValue == 0)
            offSenders.push_back(batch.sender);
    ASSERT_FALSE(offSenders.empty());
    EXPECT_EQ(offSenders.front(), nullptr) << "the rule's switch-off is a correction, sent by no one";
    ASSERT_FALSE(WritesOf(kGlobalEnable).empty());
    // The last write is the one that counts, since the back end may have been written more than
    // once on the way.
    EXPECT_EQ(WritesOf(kGlobalEnable).back().intValue, 0);
    EXPECT_FALSE(m_advanced->CallsNamed("CloseDrawer").empty());
    EXPECT_TRUE(advancedButton->GetState() & SkinStateDisabled);

    // Internal speakers: processing comes back, the drawer stays shut.
    Send({{"AURGLOB-Speaker Type", "AURGLOB-Internal"}});
    PumpFor(100);
    // The content is still Game, so the speaker type alone decides here: Internal with Game is
    // processed, External with Game is not.
    EXPECT_EQ(WritesOf(kGlobalEnable).back().intValue, 1);
    EXPECT_TRUE(advancedButton->GetState() & SkinStateDisabled);

    // Music on headphones opens everything up again.
    Send({{"AURGLOB-Speaker Type", "AURGLOB-Headphone"}, {"AURGLOB-Content Type", "AURGLOB-Music"}});
    PumpFor(100);
    EXPECT_FALSE(advancedButton->GetState() & SkinStateDisabled);
    EXPECT_EQ(WritesOf(kGlobalEnable).back().intValue, 1);
}

TEST_F(SoundVariantHkcuTest, TheWatchdogsStandbyAtStartHoldsOnEveryVariant)
{
    // The watchdog's first poll, before the window, finds no watched
    // program; what Create posts (the devices check, the preset command, the
    // DAV rule's enable) must not switch processing on again.
    const auto check = [this](auto* type, const char* name)
    {
        // The first parameter is a null pointer that only carries the panel class into the lambda.
        // It is never dereferenced.
        SCOPED_TRACE(name);
        using Panel = std::remove_pointer_t<decltype(type)>;
        // Processing starts switched on, so the 0 read further down has to be the work of the
        // standby.
        m_audio.SetValue(kGlobalEnable, 1);
        NuvAuSoundMainPanel& panel = Make<Panel>(false);
        // The watchdog is turned off first and its verdicts are then given by hand, so their
        // moment is fixed: one before creation, one after.
        panel.EnableWatchdog(false);
        panel.OnWatchdogStateChanged(true);
        InitializeAndCreate();
        PumpFor(100);
        ::SendMessageW(panel.GetWindow(), NUVPM_REAPPLYSETTINGS, 0, 0);
        PumpFor(50);
        EXPECT_TRUE(panel.Standby().IsInStandby());
        // Starts at -1, so a lookup that finds nothing cannot pass for a 0.
        NuvUTSControlValue enable(kGlobalEnable, -1);
        NuvUTSControlHive::Instance().GetControl(enable);
        EXPECT_EQ(enable.m_intValue, 0);
        // Leaving it is the watchdog's: processing comes back.
        panel.OnWatchdogStateChanged(false);
        PumpFor(50);
        EXPECT_FALSE(panel.Standby().IsInStandby());
        // The same value object still holds 0 from the read above, so a 1 here is freshly read.
        NuvUTSControlHive::Instance().GetControl(enable);
        EXPECT_EQ(enable.m_intValue, 1);
        // Each variant is destroyed before the next is made, since all three use the same fixture,
        // hive and back end.
        DestroyPanel();
    };
    check(static_cast<NuvAuSoundMainDAVPanel*>(nullptr), "DAV");
    check(static_cast<NuvCustomZYRAHDPanel*>(nullptr), "Zyra HD");
    check(static_cast<NuvCalvixAuSoundPanel*>(nullptr), "Calvix");
}

TEST_F(SoundVariantHkcuTest, TheEndOfTheWatchdogsStandbyKeepsTheDavRule)
{
    // Standby saved processing on; its end restores that, and the rule of
    // the pair then has the last word.
    const struct
    {
        const char* speaker;
        const char* content;
        int32_t enable;
    } cases[] = {
        {"AURGLOB-External", "AURGLOB-Game", 0},
        {"AURGLOB-Headphone", "AURGLOB-Game", 0},
        {"AURGLOB-Internal", "AURGLOB-Game", 1},
        {"AURGLOB-External", "AURGLOB-Music", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.speaker) + " " + c.content);
        UseFakeDrawer();
        // The back end holds the pair and the enable state before the panel exists, so the panel
        // meets them at creation and not as a later change.
        m_audio.SetValue(kGlobalEnable, 1);
        m_audio.SetValue("AURGLOB-Speaker Type", c.speaker);
        m_audio.SetValue("AURGLOB-Content Type", c.content);
        // This is the state the standby puts back at its end. With External and Game it restores 1
        // and the rule then makes it 0; with Internal and Game the 1 stands.
        NuvAurelPreferences::Instance().GetUserPreferences()->SetInt(kPrefStandbyEnableState, 1);
        NuvAuSoundMainDAVPanel& panel = Make<NuvAuSoundMainDAVPanel>(false);
        panel.EnableWatchdog(false);
        panel.OnWatchdogStateChanged(true);
        InitializeAndCreate();
        PumpFor(100);
        NuvUTSControlValue enable(kGlobalEnable, -1);
        NuvUTSControlHive::Instance().GetControl(enable);
        // Holds for all four pairs, also for the two whose rule would switch processing on:
        // standby outranks the rule while it lasts.
        EXPECT_EQ(enable.m_intValue, 0) << "in standby";
        panel.OnWatchdogStateChanged(false);
        PumpFor(100);
        EXPECT_FALSE(panel.Standby().IsInStandby());
        NuvUTSControlHive::Instance().GetControl(enable);
        EXPECT_EQ(enable.m_intValue, c.enable);
        DestroyPanel();
    }
}

TEST_F(SoundVariantHkcuTest, ChoosingHeadphonesRestoresTheirLastContent)
{
    UseFakeDrawer();
    // Stored before the panel is made. Movie is not the default, so finding it later proves that
    // it came from the preference.
    ASSERT_TRUE(SaveContentPreference({"AURGLOB-Headphone", "AURGLOB-Movie"}));
    NuvAuSoundMainDAVPanel& panel = Make<NuvAuSoundMainDAVPanel>();
    PumpFor(50);
    ASSERT_TRUE(ClickItem(panel, L"Headphones Button"));
    PumpFor(100);
    NuvUTSControlValue content("AURGLOB-Content Type", "");
    // Asked of the back end directly, so the restored content must have been sent on and not
    // merely shown by the buttons.
    ASSERT_TRUE(m_audio.GetControl(content));
    EXPECT_EQ(content.m_textValue, "AURGLOB-Movie");
    // The content chosen is remembered for the speaker type.
    ASSERT_TRUE(ClickItem(panel, L"Music Button"));
    PumpFor(100);
    EXPECT_EQ(Loaded("AURGLOB-Headphone"), "AURGLOB-Music");
}

TEST_F(SoundVariantTest, TheEnableMessageSendsOnlyZeroOrOne)
{
    UseFakeDrawer();
    NuvAuSoundMainDAVPanel& panel = Make<NuvAuSoundMainDAVPanel>();
    PumpFor(50);
    // Any process of the desktop can post it.
    const struct
    {
        WPARAM posted;
        int32_t sent;
    } cases[] = {{0x12345, 1}, {0, 0}, {1, 1}, {WPARAM(-1), 1}, {0x100000000ull, 1}};
    // A value other than 0 is sent as 1. The last row has its low 32 bits all zero, so it would be
    // sent as 0 if the parameter were cut to an int before the test.
    for (const auto& c : cases)
    {
        m_audio.ClearRecords();
        ::SendMessageW(panel.GetWindow(), NUVPM_SETGLOBALENABLE, c.posted, 0);
        // No pumping is needed: SendMessage returns only after the window has handled the message,
        // and the write happens within it.
        const auto writes = WritesOf(kGlobalEnable);
        ASSERT_EQ(writes.size(), 1u) << c.posted;
        EXPECT_EQ(writes[0].intValue, c.sent) << c.posted;
    }
}

TEST_F(SoundVariantTest, WithoutAWindowTheRuleSwitchesOffOnceAtAChange)
{
    NuvAuSoundMainDAVPanel& panel = Make<NuvAuSoundMainDAVPanel>(false);
    // Records left by entering the panel are dropped, so the counts below belong to
    // UpdateForSelection alone.
    m_audio.ClearRecords();
    m_listener.m_batches.clear();
    // Before the window exists the switch-off takes the same road as after:
    // through the hive, so the back end and every listener hear it.
    panel.UpdateForSelection({"AURGLOB-External", "AURGLOB-Game"});
    ASSERT_EQ(WritesOf(kGlobalEnable).size(), 1u);
    EXPECT_EQ(WritesOf(kGlobalEnable)[0].intValue, 0);
    EXPECT_EQ(m_listener.With(kGlobalEnable).size(), 1u);

    // The same pair shown again decides nothing; a pair the rule lets
    // process switches processing back on.
    panel.UpdateForSelection({"AURGLOB-External", "AURGLOB-Game"});
    // The records are not cleared between the calls, so the count is a running total: still 1
    // after the repeated pair, 2 after the new one.
    EXPECT_EQ(WritesOf(kGlobalEnable).size(), 1u);
    panel.UpdateForSelection({"AURGLOB-Internal", "AURGLOB-Game"});
    ASSERT_EQ(WritesOf(kGlobalEnable).size(), 2u);
    EXPECT_EQ(WritesOf(kGlobalEnable)[1].intValue, 1);
}

// ---- Zyra HD.

TEST_F(SoundVariantTest, ZyraHdKeepsItsTechnologyWhateverTheContent)
{
    UseFakeDrawer();
    NuvCustomZYRAHDPanel& panel = Make<NuvCustomZYRAHDPanel>();
    PumpFor(50);
    for (const wchar_t* button : {L"Movie Button", L"Game Button"})
    {
        m_audio.ClearRecords();
        ASSERT_TRUE(ClickItem(panel, button));
        PumpFor(100);
        const auto writes = WritesOf("AURGLOB-Technology Type");
        // Without this an empty list would let the loop below pass with nothing checked.
        ASSERT_FALSE(writes.empty()) << button;
        // Each write is checked, not just the last, so a different technology sent for a moment
        // and then corrected would fail too.
        for (const FakeAudioSystem::Write& write : writes)
            EXPECT_EQ(write.text, "AURGLOB-ZYRAHD") << button;
    }
}
} // namespace
