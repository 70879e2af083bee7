/*
 * Exercises NuvTuningTable with a scratch folder and registry, together with the small helpers
 * that match device names and build file names. The fixture hands the table its skin settings,
 * factory model, user file pattern and endpoint list, but leaves Load to each test, which first
 * places the files it needs. Results are read from the effective presets and, through a separate
 * preset file object, from what was written to disk. The later tests hook the atomic file writer
 * to count writes or make them fail or throw, and send changes as control batches, to follow a
 * change from memory to its file, to a later try or to the note left for the user.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>

#include "ControlTestDoubles.h"
#include "LoadFailureCases.h"
#include "NuvDazediAPOUtilities.h"
#include "NuvEndpointInfo.h"
#include "NuvEndpointStore.h"
#include "NuvKeyOwners.h"
#include "NuvScopedSeam.h"
#include "NuvTrustedKey.h"
#include "NuvTuningRules.h"
#include "NuvUTSControlHive.h"
#include "NuvWriteApoValue.h"
#include "TuningTestSupport.h"

using namespace tuningtest;
using nuv::testing::FolderEntries;

namespace
{
// Has a user preset file among the fixtures.
const NuvGuidText kDevice(L"{8D3A1E52-6C0B-4F7A-9E21-3B5D7C9A0F14}");
// Has no user preset file among the fixtures, so selecting it shows a plain copy of the default
// device.
const NuvGuidText kOther(L"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
// Serves where a GUID is needed that must not end up as a device of the table: as a stale value to
// be overwritten, or as an endpoint without a usable preset file.
const NuvGuidText kThird(L"{11111111-2222-3333-4444-555555555555}");
// Default constructed, so IsSet() is false; this is the null GUID under which the table keeps its
// default device.
const NuvGuidText kDefault;

// The longest user preset file path the table takes: what is written beside
// it, up to its waiting changes ("<file>.unsaved"), must fit Windows' 259
// characters too.
constexpr size_t kLongestUserFile = 251;

// Leaves out "AMHD-Basquo Level", so a user value for that control shows whether the filter was
// applied.
const NuvStringList kFilter{"AURGLOB-Global Enable", "AMHD-Speechlift Level"};

// The effective Internal_Music_Default of the default device, and its twin's values as long as no
// user file changes them. Tests pick single lines by position: [1] is the Speechlift level, [2]
// the Basquo level.
const Lines kMusicDefault{"AURGLOB-Global Enable=i:1", "AMHD-Speechlift Level=i:50", "AMHD-Basquo Level=i:70",
                          "AMHD-Definition Front Level=i:55"};

// The endpoints the table is given in place of the system's.
std::vector<NuvTuningEndpoint>& Endpoints()
{
    // The lister is a plain function pointer and can carry no state, so the list has to be
    // reachable without an object. It outlives each test, and the fixture therefore empties it.
    static std::vector<NuvTuningEndpoint> endpoints;
    return endpoints;
}

void ListTestEndpoints(std::vector<NuvTuningEndpoint>& endpoints)
{
    // Appends and does not assign, as the lister's contract asks.
    endpoints.insert(endpoints.end(), Endpoints().begin(), Endpoints().end());
}

std::wstring UserFile(const NuvGuidText& device = kDefault)
{
    // Gives "Skin_User.xml" for the default device and "Skin_User{...}.xml" for others, matching
    // what the table makes of the pattern set in UseUserFolder.
    return L"Skin_User" + (device.IsSet() ? device.GetText() : std::wstring()) + L".xml";
}

// The base settings of the skin and the Qx7 model's factory file beside the
// program, with the user files in the same folder unless a test moves them.
class TuningTable : public TuningTest
{
protected:
    // Only prepares the table. Load is left out because it reads the files and the registry, which
    // each test still has to arrange.
    TuningTable()
    {
        CopyFixture(L"Skin_Settings.xml", m_folder.Path());
        CopyFixture(L"presets_Qx7.xml", m_folder.Path());
        EXPECT_TRUE(m_settings.Load(PathOf(L"Skin_Settings.xml")));
        m_table.SetSettings(m_settings);
        SetModel(L"Qx7");
        UseUserFolder(m_folder.Path());
        Endpoints().clear();
        SetTuningEndpointListerForTesting(&ListTestEndpoints);
    }

    void UseUserFolder(const std::wstring& folder) { m_table.SetUserFileName(folder + L"\\Skin_User%s.xml"); }

    // A folder, made, whose default-device user file path is length
    // characters long.
    std::wstring FolderForDefaultUserFile(size_t length) const
    {
        // Solves folder + "\" + fill + "\" + "Skin_User.xml" = length. With a scratch path of 40
        // characters and length 251 this is 251 - 13 - 1 - 40 - 1 = 196. The scratch path must be
        // short enough to leave at least one character of fill.
        const size_t fill = length - UserFile().size() - 1 - m_folder.Path().size() - 1;
        const std::wstring folder = m_folder.File(std::wstring(fill, L'f'));
        EXPECT_EQ(folder.size() + 1 + UserFile().size(), length);
        std::filesystem::create_directories(folder);
        return folder;
    }

    Lines EffectiveOf(const NuvGuidText& device, const std::string& name) const
    {
        // Looks the device up without selecting it, so the check neither creates an entry nor
        // changes the current device. "<no device>" stays distinct from the "<missing>" that an
        // unknown preset name gives.
        const NuvDevicePresetSet* set = m_table.FindDevice(device);
        const NuvSettingsManager* store = set ? set->FindStore(NuvTuningStoreKey::Effective) : nullptr;
        return store ? Preset(*store, name) : Lines{"<no device>"};
    }

    // Every effective preset of the current device, name and values.
    std::vector<Lines> Everything() const
    {
        std::vector<Lines> all;
        for (const std::string& name : Names(m_table))
        {
            all.push_back(Preset(m_table, name));
            // With the name in front, two equal results mean the same presets in the same order,
            // not just the same values.
            all.back().insert(all.back().begin(), name);
        }
        return all;
    }

    NuvSettingsManager m_settings;
    // A member of the derived fixture, so it is destroyed before the base's scratch folder, and
    // its last writes still find the folder in place.
    NuvTuningTable m_table;
};

TEST_F(TuningTable, LoadWithoutDeviceKeyOrUserFilesGivesTheDefaultDeviceWithTwins)
{
    m_table.Load();

    EXPECT_EQ(m_table.GetDeviceCount(), 1u);
    // Starts as another GUID, so the check below proves that the null GUID was really written into
    // it.
    NuvGuidText current(kThird.GetGuid());
    ASSERT_TRUE(m_table.GetCurrentDevice(current));
    EXPECT_FALSE(current.IsSet());
    // The twins follow the six loaded presets in the same order. "Configuration" gets none,
    // because its name does not end in "_Default".
    EXPECT_EQ(Names(m_table), (Lines{"Internal_Movie_Default", "Internal_Music_Default", "Headphone_Game_Default",
                                     "InternalSurround_Music_Default", "Configuration", "External_Movie_Default",
                                     "Internal_Movie_User", "Internal_Music_User", "Headphone_Game_User",
                                     "InternalSurround_Music_User", "External_Movie_User"}));
    EXPECT_EQ(Preset(m_table, "Internal_Music_Default"), kMusicDefault);
    EXPECT_EQ(Preset(m_table, "Internal_Music_User"), kMusicDefault);
    EXPECT_EQ(Preset(m_table, "InternalSurround_Music_User"), Preset(m_table, "InternalSurround_Music_Default"));
    EXPECT_EQ(Preset(m_table, "External_Movie_User"), Preset(m_table, "External_Movie_Default"));
    // Loading and making the twins writes no user file; only a change does.
    EXPECT_EQ(m_folder.Entries(), (std::vector<std::wstring>{L"Skin_Settings.xml", L"presets_Qx7.xml"}));
}

TEST_F(TuningTable, DefaultUserFileChangesTheTwinWithinTheFilter)
{
    CopyFixture(L"Skin_User.xml", m_folder.Path());
    m_table.SetControlFilter(kFilter);
    m_table.Load();
    // The user file sets Speechlift 80 and Basquo 99. The filter lets the first through and holds
    // back the second, so Basquo keeps the default 70.
    EXPECT_EQ(Preset(m_table, "Internal_Music_User"),
              (Lines{"AURGLOB-Global Enable=i:1", "AMHD-Speechlift Level=i:80", "AMHD-Basquo Level=i:70",
                     "AMHD-Definition Front Level=i:55"}));
    EXPECT_EQ(Preset(m_table, "Internal_Music_Default"), kMusicDefault);

    // An empty filter lets every control through. The stores built earlier do not change by
    // themselves, so the load is repeated, and now 99 arrives as well.
    m_table.SetControlFilter({});
    m_table.Load();
    EXPECT_EQ(Preset(m_table, "Internal_Music_User"),
              (Lines{"AURGLOB-Global Enable=i:1", "AMHD-Speechlift Level=i:80", "AMHD-Basquo Level=i:99",
                     "AMHD-Definition Front Level=i:55"}));
}

TEST_F(TuningTable, UnseenDeviceStartsFromTheDefaultAndWritesOnlyItsOwnFile)
{
    CopyFixture(L"Skin_User.xml", m_folder.Path());
    m_table.Load();
    // Taken before the other device exists, to show afterwards that its change reached neither the
    // default device's presets nor its file.
    const std::vector<Lines> defaults = Everything();
    const std::string defaultFile = ReadBytes(m_folder.File(UserFile()));

    ASSERT_TRUE(m_table.SelectDevice(kOther));
    EXPECT_EQ(m_table.GetDeviceCount(), 2u);
    // The copy includes the default device's user changes, not only the factory presets.
    EXPECT_EQ(Everything(), defaults);

    EXPECT_TRUE(m_table.SetPresetControl("Internal_Music_User", NuvUTSControlValue("AMHD-Speechlift Level", 33)));
    EXPECT_EQ(m_folder.Entries(), (std::vector<std::wstring>{L"Skin_Settings.xml", L"Skin_User.xml",
                                                             UserFile(kOther), L"presets_Qx7.xml"}));
    EXPECT_EQ(ReadBytes(m_folder.File(UserFile())), defaultFile);
    NuvXMLPresetFile written;
    ASSERT_TRUE(written.Load(PathOf(UserFile(kOther))));
    EXPECT_EQ(Names(written), (Lines{"Internal_Music_User"}));
    // Only the changed control goes into the file. The 80 and 99 inherited from the default
    // device's user file are not copied into it.
    EXPECT_EQ(Preset(written, "Internal_Music_User"), (Lines{"AMHD-Speechlift Level=i:33"}));
    // The device's own 33 replaces the inherited 80, while Basquo keeps the inherited 99.
    EXPECT_EQ(Preset(m_table, "Internal_Music_User"),
              (Lines{"AURGLOB-Global Enable=i:1", "AMHD-Speechlift Level=i:33", "AMHD-Basquo Level=i:99",
                     "AMHD-Definition Front Level=i:55"}));

    ASSERT_TRUE(m_table.SelectDevice(kDefault));
    EXPECT_EQ(Everything(), defaults);
}

TEST_F(TuningTable, SelectedDeviceShowsItsOwnUserPresetsOverTheDefaultsVariants)
{
    CopyFixture(L"Skin_User.xml", m_folder.Path());
    CopyFixture(UserFile(kDevice), m_folder.Path());
    m_table.Load();
    ASSERT_TRUE(m_table.SelectDevice(kDevice));
    // The device's own file decides this preset; the next check shows the default device's 80
    // remaining in another one.
    EXPECT_EQ(Preset(m_table, "Headphone_Game_User"),
              (Lines{"AURGLOB-Global Enable=i:1", "AMHD-Speechlift Level=i:65"}));
    EXPECT_EQ(Preset(m_table, "Internal_Music_User")[1], "AMHD-Speechlift Level=i:80");
}

TEST_F(TuningTable, ChangesOutsideTheFilterAreIgnored)
{
    CopyFixture(L"Skin_User.xml", m_folder.Path());
    m_table.SetControlFilter(kFilter);
    m_table.Load();
    const std::string before = ReadBytes(m_folder.File(UserFile()));
    const Lines twin = Preset(m_table, "Internal_Music_User");

    // True means that the change needs nothing further, not that it was stored: neither the file
    // nor the twin moves.
    EXPECT_TRUE(m_table.SetPresetControl("Internal_Music_User", NuvUTSControlValue("AMHD-Basquo Level", 5)));
    EXPECT_EQ(ReadBytes(m_folder.File(UserFile())), before);
    EXPECT_EQ(Preset(m_table, "Internal_Music_User"), twin);
}

TEST_F(TuningTable, MissingUserPresetIsCreatedInTheUserFile)
{
    CopyFixture(L"Skin_User.xml", m_folder.Path());
    m_table.Load();
    EXPECT_TRUE(m_table.SetPresetControl("Headphone_Game_User", NuvUTSControlValue("AMHD-Speechlift Level", 12)));
    EXPECT_EQ(Preset(m_table, "Headphone_Game_User"),
              (Lines{"AURGLOB-Global Enable=i:1", "AMHD-Speechlift Level=i:12"}));

    // No effective preset of that name: false, but the user file has it.
    EXPECT_FALSE(m_table.SetPresetControl("Custom_Voice_User", NuvUTSControlValue("AMHD-Speechlift Level", 7)));
    NuvXMLPresetFile written;
    ASSERT_TRUE(written.Load(PathOf(UserFile())));
    EXPECT_EQ(Names(written), (Lines{"Internal_Music_User", "Headphone_Game_User", "Custom_Voice_User"}));
    EXPECT_EQ(Preset(written, "Headphone_Game_User"), (Lines{"AMHD-Speechlift Level=i:12"}));
    // The file is rewritten from the whole user store, so values loaded earlier and not touched
    // must come out again.
    EXPECT_EQ(Preset(written, "Internal_Music_User"),
              (Lines{"AMHD-Speechlift Level=i:80", "AMHD-Basquo Level=i:99"}));
    EXPECT_EQ(Preset(m_table, "Custom_Voice_User"), (Lines{"<missing>"}));
}

TEST_F(TuningTable, BeforeTheFirstLoadNothingAnswers)
{
    // A leftover name shows that the list is emptied even when there is no current device.
    NuvStringList names{"stale"};
    m_table.GetPresetNames(names);
    EXPECT_TRUE(names.empty());
    NuvUTSControlSettings values;
    EXPECT_FALSE(m_table.GetPreset("Internal_Music_Default", values));
    EXPECT_FALSE(m_table.SelectDevice(kDevice));
    // Even the null GUID is refused, since the default device's entry is only made by Load.
    EXPECT_FALSE(m_table.SelectDevice(kDefault));
    EXPECT_FALSE(m_table.ApplyPreset("Internal_Music_Default", {}));
    EXPECT_FALSE(m_table.SetPresetControl("Internal_Music_User", NuvUTSControlValue("AMHD-Speechlift Level", 1)));
    EXPECT_FALSE(m_table.PublishPropertyPageOptions());
    EXPECT_EQ(m_table.GetDeviceCount(), 0u);
    EXPECT_EQ(m_folder.Entries(), (std::vector<std::wstring>{L"Skin_Settings.xml", L"presets_Qx7.xml"}));
}

TEST_F(TuningTable, LoadDiscardsEveryDeviceAndItsUnsavedState)
{
    // With an empty pattern there is no file and nothing to wait beside it, so the change lives in
    // memory alone and the second Load really discards it.
    m_table.SetUserFileName(L"");
    m_table.Load();
    ASSERT_TRUE(m_table.SelectDevice(kOther));
    EXPECT_TRUE(m_table.SetPresetControl("Internal_Music_User", NuvUTSControlValue("AMHD-Speechlift Level", 1)));
    m_table.Load();
    EXPECT_EQ(m_table.GetDeviceCount(), 1u);
    EXPECT_EQ(m_table.FindDevice(kOther), nullptr);
    EXPECT_EQ(Preset(m_table, "Internal_Music_User"), kMusicDefault);
}

TEST_F(TuningTable, DevicePresetKeyGivesMatchingEndpointsTheirOwnFactoryFile)
{
    CopyFixture(L"presets_Device.xml", m_folder.Path());
    // Needed for the REG_EXPAND_SZ value below, whose path is only found once the variable is
    // expanded.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"NUV_TUNING_TEST", m_folder.Path().c_str()));
    // Created in the order Wine also lists them (by name).
    ASSERT_TRUE(SetText(kDeviceKey, L"audio", m_folder.File(L"presets_Device.xml")));
    ASSERT_TRUE(SetText(kDeviceKey, L"Media", L"%NUV_TUNING_TEST%\\presets_Qx7.xml", REG_EXPAND_SZ));
    // "Speakers (HD Audio)" contains this name too, but "audio" comes first in the key and
    // decides. If this value won, kDevice would get the missing file.
    ASSERT_TRUE(SetText(kDeviceKey, L"speakers", m_folder.File(L"presets_Missing.xml")));
    // A number is no path, so the matching endpoint kThird gets no entry at all.
    ASSERT_TRUE(SetDword(kDeviceKey, L"usb", 1));
    Endpoints() = {
        {kDevice, L"Speakers (HD Audio)"},
        {kOther, L"{1}.ROOT\\MEDIA\\0000"},
        {kThird, L"USB Headphones"},
        // No GUID: must not replace the installation's factory presets.
        {NuvGuidText(), L"Speakers"},
    };
    m_table.Load();

    // The default device, kDevice through "audio" and kOther through "Media".
    EXPECT_EQ(m_table.GetDeviceCount(), 3u);
    EXPECT_EQ(m_table.FindDevice(kThird), nullptr);
    EXPECT_EQ(EffectiveOf(kDevice, "Internal_Movie_Default"),
              (Lines{"AURGLOB-Global Enable=i:1", "AMHD-Speechlift Level=i:40", "AMHD-Basquo Level=i:77"}));
    EXPECT_EQ(EffectiveOf(kDevice, "Internal_Movie_User"), EffectiveOf(kDevice, "Internal_Movie_Default"));
    EXPECT_EQ(EffectiveOf(kDevice, "Internal_Music_Default"),
              (Lines{"AURGLOB-Global Enable=i:1", "AMHD-Speechlift Level=i:50", "AMHD-Basquo Level=i:60"}));
    EXPECT_EQ(EffectiveOf(kOther, "Internal_Music_Default"), kMusicDefault);
    // Unchanged although the endpoint without a GUID matches "audio" too. Taken as a device it
    // would have the null GUID, which is the default device's key.
    EXPECT_EQ(EffectiveOf(kDefault, "Internal_Music_Default"), kMusicDefault);
    NuvGuidText current;
    ASSERT_TRUE(m_table.GetCurrentDevice(current));
    EXPECT_FALSE(current.IsSet());
}

TEST_F(TuningTable, DevicePresetKeyValuesThatCannotBeReadGiveNoDeviceFile)
{
    CopyFixture(L"presets_Device.xml", m_folder.Path());
    Endpoints() = {{kDevice, L"Speakers (HD Audio)"}};
    // Begins with 'a' so that it is listed before "speakers"; the usable value after it is then
    // never reached and no device is added.
    const std::wstring longName(300, L'a');
    ASSERT_TRUE(SetText(kDeviceKey, longName, m_folder.File(L"presets_Device.xml")));
    ASSERT_TRUE(SetText(kDeviceKey, L"speakers", m_folder.File(L"presets_Device.xml")));
    // The over-long name, listed first, ends the reading of the names.
    m_table.Load();
    EXPECT_EQ(m_table.GetDeviceCount(), 1u);

    // The first matching name decides even when its data is too long.
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kDeviceKey.c_str(), longName.c_str());
    // "C:\" and 257 characters make 260, which leaves no room for a terminator in a MAX_PATH
    // buffer. "hd" is listed before "speakers", and the table does not fall back to the good file
    // under the later name.
    ASSERT_TRUE(SetText(kDeviceKey, L"hd", L"C:\\" + std::wstring(257, L'x')));
    m_table.Load();
    EXPECT_EQ(m_table.GetDeviceCount(), 1u);

    // The stored text is short, but expands to 3 + 257 = 260 characters, so the limit applies to
    // the expanded path as well.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"NUV_TUNING_DIR", std::wstring(257, L'y').c_str()));
    ASSERT_TRUE(SetText(kDeviceKey, L"hd", L"C:\\%NUV_TUNING_DIR%", REG_EXPAND_SZ));
    m_table.Load();
    EXPECT_EQ(m_table.GetDeviceCount(), 1u);

    // The same kind of value with a path that fits is accepted, which shows that the refusals
    // above came from the length.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"NUV_TUNING_DIR", m_folder.Path().c_str()));
    ASSERT_TRUE(SetText(kDeviceKey, L"hd", L"%NUV_TUNING_DIR%\\presets_Device.xml", REG_EXPAND_SZ));
    m_table.Load();
    EXPECT_EQ(m_table.GetDeviceCount(), 2u);
    EXPECT_EQ(EffectiveOf(kDevice, "Internal_Movie_Default")[2], "AMHD-Basquo Level=i:77");
}

TEST_F(TuningTable, ADevicePresetKeyNoAdministratorOwnsNamesNoFile)
{
    // What a standard user can plant: the root lets users create "Devices",
    // and an empty value name is inside every endpoint's name.
    CopyFixture(L"presets_Device.xml", m_folder.Path());
    Endpoints() = {{kDevice, L"Speakers (HD Audio)"}};
    ASSERT_TRUE(SetText(kDeviceKey, L"", m_folder.File(L"presets_Device.xml")));
    for (const NuvKeyOwnerReader owner : {&nuv::testing::OwnedByUser, &nuv::testing::OwnerUnreadable})
    {
        // Ends with each pass, so the load after the loop sees the key's real owner again.
        const nuv::testing::ScopedSeam owners(&SetKeyOwnerReaderForTesting, owner);
        m_table.Load();
        EXPECT_EQ(m_table.GetDeviceCount(), 1u);
        EXPECT_EQ(m_table.FindDevice(kDevice), nullptr);
    }
    // The same key made by an administrator (all Wine reports) is used.
    m_table.Load();
    EXPECT_EQ(m_table.GetDeviceCount(), 2u);
    // Basquo 77 is the device file's value, so the file really was loaded once the owner was
    // accepted.
    EXPECT_EQ(EffectiveOf(kDevice, "Internal_Movie_Default")[2], "AMHD-Basquo Level=i:77");
}

TEST_F(TuningTable, PublishesThePropertyPageOptionIntoAnExistingEndpointKey)
{
    const std::wstring endpointKey = kApoRoot + L"\\" + kDevice.GetText();
    const std::wstring optionName = L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},10";
    // The option is only written into a key that exists already; this unrelated value brings the
    // key into being.
    ASSERT_TRUE(SetDword(endpointKey, L"other", 0));
    m_table.Load();

    // The default device has no endpoint, and therefore no settings key to write to.
    EXPECT_FALSE(m_table.PublishPropertyPageOptions());
    ASSERT_TRUE(m_table.SelectDevice(kOther));
    EXPECT_FALSE(m_table.PublishPropertyPageOptions());
    // A failed publish must not leave a key behind, for a real endpoint or for the null GUID.
    EXPECT_FALSE(KeyExists(kApoRoot + L"\\" + kOther.GetText()));
    EXPECT_FALSE(KeyExists(kApoRoot + L"\\" + NuvGuidToText(GUID_NULL)));

    ASSERT_TRUE(m_table.SelectDevice(kDevice));
    EXPECT_TRUE(m_table.PublishPropertyPageOptions());
    EXPECT_EQ(ReadDword(endpointKey, optionName), 3);

    // Applying publishes too, whether or not the preset exists.
    RecordingHandler listener;
    // This hive is shared by the whole process and the listener is a local, so it is unregistered
    // before any assertion that could leave the test early.
    NuvUTSControlHive::Instance().RegisterHandler(&listener);
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, endpointKey.c_str(), optionName.c_str());
    // The option deleted just above comes back although the preset is unknown and the call returns
    // false.
    EXPECT_FALSE(m_table.ApplyPreset("Nothing_Like_This", {}));
    EXPECT_EQ(ReadDword(endpointKey, optionName), 3);
    EXPECT_TRUE(m_table.ApplyPreset("Internal_Music_User", {"AMHD-Basquo Level"}));
    NuvUTSControlHive::Instance().UnregisterHandler(&listener);
    // Two presets were applied but one batch arrived: the unknown preset sends nothing. The wanted
    // list then cuts the known one down to a single control.
    ASSERT_EQ(listener.m_batches.size(), 1u);
    EXPECT_EQ(DescribeBatch(listener.m_batches[0]), (Lines{"AMHD-Basquo Level=i:70"}));
    // Compared by address: the source is the device's own Effective store, not a copy of it.
    EXPECT_EQ(listener.m_sources[0], m_table.FindDevice(kDevice)->FindStore(NuvTuningStoreKey::Effective));
}

TEST_F(TuningTable, PublishedOptionIsReportedAsTheProgramsOwnWrite)
{
    // The APO back end's watcher must know this write as the panel's own.
    struct Recorder : INuvApoWriteObserver
    {
        // Reading the data as a DWORD holds only because the published option is the one write
        // made while the recorder is registered.
        void OnApoValueWritten(const NuvApoValueWrite& write) override
        {
            seen.push_back(write.keyPath + L"|" + write.valueName + L"|" +
                           std::to_wstring(*static_cast<const DWORD*>(write.data)) +
                           (write.lastWriteTime ? L"|time" : L"|no time"));
        }
        std::vector<std::wstring> seen;
    } recorder;
    const std::wstring endpointKey = kApoRoot + L"\\" + kDevice.GetText();
    ASSERT_TRUE(SetDword(endpointKey, L"other", 0));
    m_table.Load();
    ASSERT_TRUE(m_table.SelectDevice(kDevice));
    NuvAddApoWriteObserver(&recorder);
    const bool published = m_table.PublishPropertyPageOptions();
    // Taken out before the checks, so the observer list does not keep a pointer to a local object.
    NuvRemoveApoWriteObserver(&recorder);
    EXPECT_TRUE(published);
    // The exact text counts here, including the lower-case "4e1f" in the name. When the value is
    // read back from the registry, letter case makes no difference.
    EXPECT_EQ(recorder.seen,
              std::vector<std::wstring>{endpointKey + L"|{66E88EA2-A239-4e1f-82FF-2F45359AEC94},10|3|time"});
}

TEST_F(TuningTable, PropertyPageOptionIsZeroWithoutTheControl)
{
    NuvSettingsManager settings;
    // A Configuration preset that lacks the property-page control, so there is no value to
    // publish.
    const NuvUTSControlSettings configuration{{"CONFIG-Korvia", 1}};
    settings.SetPreset("Configuration", &configuration, true);
    m_table.SetSettings(settings);
    const std::wstring endpointKey = kApoRoot + L"\\" + kDevice.GetText();
    // Starts at 9, so a 0 afterwards must have been written and cannot be a value that was simply
    // absent.
    ASSERT_TRUE(SetDword(endpointKey, L"{66E88EA2-A239-4e1f-82FF-2F45359AEC94},10", 9));
    m_table.Load();
    ASSERT_TRUE(m_table.SelectDevice(kDevice));
    EXPECT_TRUE(m_table.PublishPropertyPageOptions());
    EXPECT_EQ(ReadDword(endpointKey, L"{66E88EA2-A239-4e1f-82FF-2F45359AEC94},10"), 0);
}

TEST_F(TuningTable, UserFolderNamesAreTakenAsText)
{
    // The folder's own "%s" and "%d" must survive; only the last "%s" of the whole pattern is the
    // place for the device.
    const std::wstring percent = m_folder.File(L"a%s b%d");
    // 110 characters but 220 bytes in UTF-8: within the path limit.
    const std::wstring accented = m_folder.File(std::wstring(110, L'\u00E9'));
    for (const std::wstring& folder : {percent, accented})
    {
        std::filesystem::create_directories(folder);
        CopyFixture(L"Skin_User.xml", folder);
        UseUserFolder(folder);
        m_table.Load();
        EXPECT_EQ(Preset(m_table, "Internal_Music_User")[1], "AMHD-Speechlift Level=i:80");
        ASSERT_TRUE(m_table.SelectDevice(kOther));
        EXPECT_TRUE(m_table.SetPresetControl("Internal_Music_User", NuvUTSControlValue("AMHD-Speechlift Level", 2)));
        NuvXMLPresetFile written;
        // Preset files take their path as UTF-8, so the wide path is converted; with the accented
        // folder this also checks the table's own conversion.
        EXPECT_TRUE(written.Load(WideToUtf8(folder + L"\\" + UserFile(kOther))));
        EXPECT_EQ(Preset(written, "Internal_Music_User"), (Lines{"AMHD-Speechlift Level=i:2"}));
    }
}

TEST_F(TuningTable, OverLongUserFileNameKeepsChangesInMemoryOnly)
{
    // The default device's file fits the path limit, an endpoint's does not.
    const std::wstring folder = FolderForDefaultUserFile(kLongestUserFile);
    CopyFixture(L"Skin_User.xml", folder);
    const std::string defaultFile = ReadBytes(folder + L"\\" + UserFile());
    UseUserFolder(folder);
    m_table.Load();
    ASSERT_EQ(Preset(m_table, "Internal_Music_User")[1], "AMHD-Speechlift Level=i:80");

    // This device's file name is longer by the 38 characters of its GUID text, 251 + 38 = 289, so
    // it gets no file.
    ASSERT_TRUE(m_table.SelectDevice(kOther));
    EXPECT_TRUE(m_table.SetPresetControl("Internal_Music_User", NuvUTSControlValue("AMHD-Speechlift Level", 5)));
    EXPECT_EQ(Preset(m_table, "Internal_Music_User")[1], "AMHD-Speechlift Level=i:5");
    EXPECT_EQ(ReadBytes(folder + L"\\" + UserFile()), defaultFile);
    // One entry means that no side file or temporary was left either.
    const auto entries = std::distance(std::filesystem::directory_iterator(folder), {});
    EXPECT_EQ(entries, 1);

    ASSERT_TRUE(m_table.SelectDevice(kDefault));
    // The 5 kept in memory belongs to the other device alone.
    EXPECT_EQ(Preset(m_table, "Internal_Music_User")[1], "AMHD-Speechlift Level=i:80");
}

TEST_F(TuningTable, UserFileAtTheLongestAcceptedPathIsSavedReloadedAndKeptWhenBroken)
{
    const std::wstring folder = FolderForDefaultUserFile(kLongestUserFile);
    const std::wstring path = folder + L"\\" + UserFile();
    // The preset and the list are never closed, so the file is there but cannot be parsed.
    const std::string damaged = "<presetlist><preset><name>Internal_Music_User</name>";
    ASSERT_TRUE(nuv::WriteFileAtomically(path, damaged));
    UseUserFolder(folder);
    m_table.Load();
    EXPECT_EQ(Preset(m_table, "Internal_Music_User"), kMusicDefault);

    EXPECT_TRUE(m_table.SetPresetControl("Internal_Music_User", NuvUTSControlValue("AMHD-Speechlift Level", 5)));
    // The unreadable file is set aside with its bytes intact before the new one takes its name.
    EXPECT_EQ(ReadBytes(path + L".bad"), damaged);
    m_table.Load();
    EXPECT_EQ(Preset(m_table, "Internal_Music_User")[1], "AMHD-Speechlift Level=i:5");
    // After a save that worked, only the user file and the broken original remain; no waiting
    // changes lie beside them.
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::wstring>{UserFile(), UserFile() + L".bad"}));
}

namespace
{
// A table of its own over the default device's user preset file, changed as
// a slider changes it.
class UserPresetFile : public RewrittenFile
{
public:
    // Sets the table up but does not load, so the walk can first bring the file into the state it
    // wants to test.
    UserPresetFile(const std::wstring& folder, const NuvSettingsManager& settings)
        : m_path(folder + L"\\" + UserFile())
    {
        m_table.SetSettings(settings);
        m_table.SetUserFileName(folder + L"\\Skin_User%s.xml");
    }

    std::string Earlier() const override { return ReadFixture(L"tuning\\earlier-user.xml"); }
    // The second lands in the earlier file's preset.
    Change ChangeOf(int n) const override
    {
        // Odd numbers go to the music preset and even ones to the headphone preset: 1 gives
        // Internal_Music_User at 3, and 2 gives Headphone_Game_User at 4.
        return {n % 2 ? "Internal_Music_User" : "Headphone_Game_User",
                NuvUTSControlValue("AMHD-Speechlift Level", 2 + n)};
    }
    Change UnrelatedChangeOf(int n) const override
    {
        // A third preset that ChangeOf never touches, so both kinds of change can be found in one
        // file without overwriting each other.
        return {"Internal_Movie_User", NuvUTSControlValue("AMHD-Speechlift Level", 20 + n)};
    }
    Change HeldChangeOf(int n, int which) const override
    {
        // Both changes go to the same preset but to different controls: for n = 1, Speechlift 31
        // or Basquo 31. Merging them must therefore work control by control, not preset by preset.
        return {"Internal_Music_User", NuvUTSControlValue(which ? "AMHD-Basquo Level" : "AMHD-Speechlift Level", 30 + n)};
    }
    std::wstring Path() const override { return m_path; }
    void Load() override { m_table.Load(); }
    void ChangeAndSave(const Change& change) override
    {
        // Outside a batch the table writes the file within this very call, so no separate save
        // step is needed.
        EXPECT_TRUE(m_table.SetPresetControl(change.preset, change.value));
    }

private:
    std::wstring m_path;
    // Its destruction is the way out.
    NuvTuningTable m_table;
};
} // namespace

TEST_F(TuningTable, AUserFileThatIsThereButDidNotLoadIsNotSavedOver)
{
    // The walk gets a function and not an object, because it needs new tables over a folder of its
    // choice, and destroying one is part of what it tests.
    WalkLoadFailures([this](const std::wstring& folder) { return std::make_unique<UserPresetFile>(folder, m_settings); });
}

TEST_F(TuningTable, UserFileOneCharacterLongerIsRefusedAtLoadAndNeverWritten)
{
    // 252 characters fit Windows' limit, but the ".unsaved" file beside them would need 260. The
    // table refuses such a path for reading as well as for writing.
    const std::wstring folder = FolderForDefaultUserFile(kLongestUserFile + 1);
    const std::wstring path = folder + L"\\" + UserFile();
    CopyFixture(L"Skin_User.xml", folder);
    const std::string saved = ReadBytes(path);
    UseUserFolder(folder);
    m_table.Load();
    // Not read: its Speechlift 80 does not show.
    EXPECT_EQ(Preset(m_table, "Internal_Music_User"), kMusicDefault);

    // Still true: the change counts for this session, although no file can take it.
    EXPECT_TRUE(m_table.SetPresetControl("Internal_Music_User", NuvUTSControlValue("AMHD-Speechlift Level", 5)));
    EXPECT_EQ(Preset(m_table, "Internal_Music_User")[1], "AMHD-Speechlift Level=i:5");
    EXPECT_EQ(ReadBytes(path), saved);
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::wstring>{UserFile()}));
}

TEST(DevicePresetKey, FirstValueNameInKeyOrderThatOccursInTheEndpointNameWins)
{
    struct Case
    {
        const wchar_t* endpoint;
        std::vector<std::wstring> values;
        int expected;
    };
    // The order of the value names decides, not the place in the endpoint name. In the second row
    // "headphones" does not occur and "hd audio" wins with index 1, although "SPEAKERS" stands
    // earlier in the endpoint name. Letter case does not matter, and -1 means no match.
    const Case cases[] = {
        {L"Speakers (HD Audio)", {L"speakers"}, 0},
        {L"Speakers (HD Audio)", {L"headphones", L"hd audio", L"SPEAKERS"}, 1},
        {L"{1}.ROOT\\MEDIA\\0000", {L"media", L"root"}, 0},
        {L"{1}.ROOT\\MEDIA\\0000", {L"usb"}, -1},
        {L"Unavailable", {L"speakers"}, -1},
        {L"", {L"speakers"}, -1},
        {L"Speakers", {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindDevicePresetValue(c.endpoint, c.values), c.expected) << c.endpoint;
}

TEST(UserPresetFileName, ReplacesOnlyTheLastPlaceholderAsText)
{
    // The first "%s" and the "%d" belong to the folder and stay as they are, which a printf-style
    // call would not allow.
    EXPECT_EQ(MakeUserPresetFileName("C:\\a%s b%d\\Skin_User%s.xml", "{G}"), "C:\\a%s b%d\\Skin_User{G}.xml");
    EXPECT_EQ(MakeUserPresetFileName("C:\\x\\Skin_User%s.xml", ""), "C:\\x\\Skin_User.xml");
    // Without a placeholder the pattern comes back unchanged, and the GUID text is dropped.
    EXPECT_EQ(MakeUserPresetFileName("C:\\x\\Skin_User.xml", "{G}"), "C:\\x\\Skin_User.xml");
}

TEST(PlainFileNamePart, RefusesWhatLeadsOutOfTheFolder)
{
    // Separators, a drive colon, "..", control characters, wildcards, the other characters that
    // Windows forbids, and the empty name.
    for (const wchar_t* bad : {L"..\\x", L"a/b", L"C:x", L"..", L"a\x01", L"a*", L"a?", L"a|b", L"<a>", L"\"a\"", L""})
        EXPECT_FALSE(IsPlainFileNamePart(bad)) << bad;
    // Spaces, brackets, single dots and characters outside ASCII are ordinary parts of a model
    // name and must pass.
    for (const wchar_t* good : {L"Qx7", L"KorviaNB", L"Model 15 (2011)", L"Zyra.HD", L"\x00C9dition"})
        EXPECT_TRUE(IsPlainFileNamePart(good)) << good;
}
} // namespace

namespace
{
// Over the system's own endpoints: the rig's prefix lists the endpoints, and
// their keys live in this process's scratch HKLM, where Wine builds them on
// the first enumeration.
TEST_F(TuningTable, EndpointCarryingTheApoGetsItsDevicePresetsEndToEnd)
{
    // Null brings back the real enumeration in place of the list that the fixture's constructor
    // installed.
    SetTuningEndpointListerForTesting(nullptr);
    // The enumeration uses COM, both here and inside Load, so this object has to live until Load
    // has returned.
    nuv::ScopedCom com;
    std::vector<NuvEndpointInfo> all;
    ASSERT_TRUE(SUCCEEDED(EnumerateRenderEndpoints(all, true, NuvGuidText(GUID_NULL))));
    ASSERT_FALSE(all.empty());
    const NuvGuidText endpoint = all.front().m_endpointGuid;
    ASSERT_TRUE(endpoint.IsSet());
    // The device preset value below is named "media", so the test can only work if the endpoint's
    // second interface name contains that text.
    ASSERT_NE(UpperCased(all.front().m_secondInterfaceName).find(L"MEDIA"), std::wstring::npos);

    const std::wstring fx = NuvEndpointFxPropertiesPath(endpoint.GetText());
    const std::wstring lfx = L"{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1";
    // Marks the endpoint as carrying the APO; without this value the table's own listing would
    // pass it over.
    ASSERT_TRUE(SetText(fx, lfx, NuvGuidToText(kNuvDazediApoClsid)));
    CopyFixture(L"presets_Device.xml", m_folder.Path());
    ASSERT_TRUE(SetText(kDeviceKey, L"media", m_folder.File(L"presets_Device.xml")));
    // Whoever enumerated last, the table lists the APO's endpoints and puts
    // the filter back.
    SelectedApoClsid = NuvGuidText(kThird.GetGuid());

    m_table.Load();
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, fx.c_str(), lfx.c_str());

    // Load changes this global filter for its enumeration and must put back what it found.
    EXPECT_EQ(SelectedApoClsid, kThird);
    // The filter is global and outlives the test, so it is cleared for the tests that follow.
    SelectedApoClsid = NuvGuidText();
    EXPECT_EQ(m_table.GetDeviceCount(), 2u);
    EXPECT_EQ(EffectiveOf(endpoint, "Internal_Movie_Default"),
              (Lines{"AURGLOB-Global Enable=i:1", "AMHD-Speechlift Level=i:40", "AMHD-Basquo Level=i:77"}));
    // The default device keeps the factory file's 30 next to the endpoint's 77, so the two did not
    // share a file.
    EXPECT_EQ(EffectiveOf(kDefault, "Internal_Movie_Default")[2], "AMHD-Basquo Level=i:30");
}
} // namespace

namespace
{
// These are globals because the fault hook is a plain function and has no object to keep its state
// in.
int g_userFileWrites = 0;
// Stays in force until it is cleared, unlike g_faultyWrites, which counts down with each failed
// write.
bool g_failUserFileMove = false;
// The next writes that fail, as a full disk does, or throw, as running out
// of memory does.
int g_faultyWrites = 0;
bool g_faultThrows = false;

// Counts the atomic writes; fails the move over the old file, or the next
// writes, when asked.
bool CountWrites(nuv::AtomicWriteStep step)
{
    if (step == nuv::AtomicWriteStep::Write)
    {
        // Counted before any fault is applied, so the number tells how often a write was tried,
        // not how often one succeeded.
        ++g_userFileWrites;
        if (g_faultyWrites > 0)
        {
            --g_faultyWrites;
            if (g_faultThrows)
                throw std::bad_alloc();
            // True makes the step fail. With g_faultyWrites at 1, the first write fails and the
            // second goes through.
            return true;
        }
    }
    // Failing here means that the new content is already in the temporary while the old file still
    // stands.
    return step == nuv::AtomicWriteStep::Move && g_failUserFileMove;
}

// A panel's slice of a batch: every value becomes a user preset change, as
// an advanced change stores the whole advanced panel's controls; of the
// current device, or of each device named in turn.
class StoringHandler final : public NuvBasicUTSControlHandler
{
public:
    explicit StoringHandler(NuvTuningTable& table, std::vector<NuvGuidText> devices = {})
        : m_table(table), m_devices(std::move(devices))
    {
    }
    bool OnSetValues(const NuvUTSControlSettings& batch, const void*) override
    {
        if (m_devices.empty())
            Store(batch);
        for (const NuvGuidText& device : m_devices)
        {
            // Switches the current device for real; after the batch the last device of the list
            // stays selected.
            m_table.SelectDevice(device);
            Store(batch);
        }
        return true;
    }

private:
    void Store(const NuvUTSControlSettings& batch)
    {
        // These calls run inside the batch, so the table only notes which file is owed and leaves
        // the write to the batch's end.
        for (const NuvUTSControlValue& value : batch)
            m_table.SetPresetControl("Internal_Music_User", value);
    }

    NuvTuningTable& m_table;
    std::vector<NuvGuidText> m_devices;
};

NuvUTSControlSettings AdvancedBatch(int32_t base)
{
    NuvUTSControlSettings batch;
    // 21 controls with rising values: base 10 gives "AMHD-Control 0" = 10 up to "AMHD-Control 20"
    // = 30.
    for (int32_t c = 0; c < 21; ++c)
        batch.emplace_back("AMHD-Control " + std::to_string(c), base + c);
    return batch;
}

// Resets all four globals before the hook goes in, so nothing from an earlier test leaks through,
// and takes the hook out at the end of the scope.
struct WriteCounter
{
    WriteCounter()
    {
        g_userFileWrites = 0;
        g_failUserFileMove = false;
        g_faultyWrites = 0;
        g_faultThrows = false;
        nuv::SetAtomicWriteFaultHookForTesting(&CountWrites);
    }
    ~WriteCounter() { nuv::SetAtomicWriteFaultHookForTesting(nullptr); }
};
} // namespace

TEST_F(TuningTable, ABatchOfUserChangesWritesTheUserFileOnceAtItsEnd)
{
    m_table.Load();
    const WriteCounter counter;
    StoringHandler handler(m_table);
    // A hive of its own, so that no handler registered with the shared one takes part in the
    // batch.
    NuvUTSControlHive hive;
    hive.RegisterHandler(&handler);

    ASSERT_TRUE(hive.SetControlValues(AdvancedBatch(10), nullptr));
    EXPECT_EQ(g_userFileWrites, 1) << "one batch, one write";
    NuvXMLPresetFile written;
    ASSERT_TRUE(written.Load(PathOf(UserFile())));
    const Lines user = Preset(written, "Internal_Music_User");
    // The user file holds the 21 changed controls and nothing of the effective preset that they
    // were laid over.
    ASSERT_EQ(user.size(), 21u);
    EXPECT_EQ(user.front(), "AMHD-Control 0=i:10");
    EXPECT_EQ(user.back(), "AMHD-Control 20=i:30");

    // A caller's own SetControlValues is a batch too; a change outside any
    // batch is written at once.
    ASSERT_TRUE(handler.SetControlValues(AdvancedBatch(40), nullptr));
    EXPECT_EQ(g_userFileWrites, 2);
    // With no batch open there is no later end to wait for, so this single change costs a write of
    // its own.
    EXPECT_TRUE(m_table.SetPresetControl("Internal_Music_User", NuvUTSControlValue("AMHD-Speechlift Level", 9)));
    EXPECT_EQ(g_userFileWrites, 3);
    hive.UnregisterHandler(&handler);
}

TEST_F(TuningTable, AFailedBatchWriteKeepsTheOldUserFileAndTheChangesShow)
{
    CopyFixture(L"Skin_User.xml", m_folder.Path());
    m_table.Load();
    const std::string before = ReadBytes(m_folder.File(UserFile()));
    const WriteCounter counter;
    g_failUserFileMove = true;
    StoringHandler handler(m_table);

    // The batch itself succeeds; whether the file could be written is not part of its answer.
    ASSERT_TRUE(handler.SetControlValues(AdvancedBatch(60), nullptr));
    // A failed write is not tried again within the same batch.
    EXPECT_EQ(g_userFileWrites, 1);
    EXPECT_EQ(ReadBytes(m_folder.File(UserFile())), before);
    EXPECT_EQ(m_folder.Entries(), (std::vector<std::wstring>{L"Skin_Settings.xml", L"Skin_User.xml",
                                                             L"presets_Qx7.xml"}))
        << "no temporary is left behind";
    const Lines effective = Preset(m_table, "Internal_Music_User");
    // 60 + 20 = 80: the panels see the change although the file does not have it.
    EXPECT_NE(std::find(effective.begin(), effective.end(), "AMHD-Control 20=i:80"), effective.end());

    // The next batch writes everything the user changed since.
    g_failUserFileMove = false;
    ASSERT_TRUE(handler.SetControlValues(AdvancedBatch(70), nullptr));
    NuvXMLPresetFile written;
    ASSERT_TRUE(written.Load(PathOf(UserFile())));
    const Lines user = Preset(written, "Internal_Music_User");
    // 70 + 20 = 90, from the second batch. The 80 checked next is a different value, the
    // Speechlift level that was loaded from the file.
    EXPECT_NE(std::find(user.begin(), user.end(), "AMHD-Control 20=i:90"), user.end());
    EXPECT_NE(std::find(user.begin(), user.end(), "AMHD-Speechlift Level=i:80"), user.end())
        << "the file's own values stay";
}

TEST_F(TuningTable, ALoadWithinABatchKeepsTheChangesMadeBeforeIt)
{
    m_table.Load();
    class ChangeThenLoad final : public NuvBasicUTSControlHandler
    {
    public:
        explicit ChangeThenLoad(NuvTuningTable& table) : m_table(table) {}
        bool OnSetValues(const NuvUTSControlSettings& batch, const void*) override
        {
            // Inside the batch this write is only owed. Load must settle it before it discards the
            // stores and reads the file again, or the 3 would be lost.
            m_table.SetPresetControl("Internal_Music_User", batch.front());
            m_table.Load();
            return true;
        }
        NuvTuningTable& m_table;
    } handler(m_table);
    ASSERT_TRUE(handler.SetControlValues({NuvUTSControlValue("AMHD-Speechlift Level", 3)}, nullptr));
    EXPECT_EQ(Preset(m_table, "Internal_Music_User")[1], "AMHD-Speechlift Level=i:3");
}

namespace
{
// The device's user file's Internal_Music_User, as written.
Lines WrittenUserPreset(const ScratchFolder& folder, const NuvGuidText& device)
{
    // Read with a separate object, so the answer comes from the disk and not from the table's
    // memory.
    NuvXMLPresetFile written;
    if (!written.Load(WideToUtf8(folder.File(UserFile(device)))))
        return {"<no file>"};
    return Preset(written, "Internal_Music_User");
}
} // namespace

TEST_F(TuningTable, AUserFileThatFailsOrThrowsStaysPendingAndCostsTheOtherDeviceNothing)
{
    m_table.Load();
    const WriteCounter counter;
    // kDevice is changed first, so its file is the first to be written and meets the single fault;
    // kOther follows.
    StoringHandler handler(m_table, {kDevice, kOther});
    const struct
    {
        const char* fault;
        bool throws;
        int32_t level;
    } cases[] = {{"the first write fails", false, 11}, {"the first write throws", true, 22}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        const Lines changed{"AMHD-Speechlift Level=i:" + std::to_string(c.level)};
        g_faultyWrites = 1;
        g_faultThrows = c.throws;
        ASSERT_TRUE(handler.SetControlValues({NuvUTSControlValue("AMHD-Speechlift Level", c.level)}, nullptr));
        EXPECT_EQ(WrittenUserPreset(m_folder, kOther), changed) << "the second device's file is written all the same";
        // In the first pass kDevice has no file yet; in the second it still holds the 11 of the
        // pass before.
        EXPECT_NE(WrittenUserPreset(m_folder, kDevice), changed);
        EXPECT_EQ(Preset(m_table, "Internal_Music_User")[1], changed[0]) << "the change shows meanwhile";

        // The next batch changes nothing, yet ends with the file that was owed.
        ASSERT_TRUE(handler.SetControlValues({}, nullptr));
        EXPECT_EQ(WrittenUserPreset(m_folder, kDevice), changed);
    }
}

TEST_F(TuningTable, AChangeWhoseWriteFailedIsWrittenWhenTheTableGoesAway)
{
    // At the table's end the write may fail again: that must not end the
    // program from a destructor, and the old file stays.
    const struct
    {
        const char* lastTry;
        // The first fault hits the write at the batch's end. A second one hits the try that the
        // table makes when it is destroyed.
        int faultyWrites;
        Lines written;
        bool lost; // noted for the user
    } cases[] = {{"the last write works", 1, {"AMHD-Speechlift Level=i:44"}, false},
                 {"the last write throws too", 2, {"<no file>"}, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lastTry);
        // The first case leaves a written file behind, which would hide the "<no file>" expected
        // of the second.
        std::filesystem::remove(m_folder.File(UserFile()));
        // On the heap, so the test decides when the destructor runs, while the hook is still in
        // place.
        auto table = std::make_unique<NuvTuningTable>();
        table->SetSettings(m_settings);
        table->SetUserFileName(m_folder.Path() + L"\\Skin_User%s.xml");
        table->Load();
        const WriteCounter counter;
        g_faultyWrites = c.faultyWrites;
        g_faultThrows = true;
        StoringHandler handler(*table);
        ASSERT_TRUE(handler.SetControlValues({NuvUTSControlValue("AMHD-Speechlift Level", 44)}, nullptr));
        // The throwing write got as far as the batch's end and no further: the batch still reports
        // success, and no file exists.
        EXPECT_EQ(WrittenUserPreset(m_folder, kDefault), (Lines{"<no file>"}));

        table.reset();
        EXPECT_EQ(g_faultyWrites, 0) << "the table's end tried once more";
        EXPECT_EQ(WrittenUserPreset(m_folder, kDefault), c.written);
        EXPECT_EQ(TakeUnkeptPresetFiles().size(), c.lost ? 1u : 0u);
    }
}

namespace
{
bool FailEveryWrite(nuv::AtomicWriteStep)
{
    // Fails each step of each write, so neither the user file nor the changes kept beside it can
    // come about.
    return true;
}
} // namespace

TEST_F(TuningTable, AChangeNeitherSavedNorKeptBesideItsFileIsNotedForTheUserAtTheWayOut)
{
    auto table = std::make_unique<NuvTuningTable>();
    table->SetSettings(m_settings);
    table->SetUserFileName(m_folder.Path() + L"\\Skin_User%s.xml");
    table->Load();
    // Must still be in force when the table is destroyed below, since that last try has to fail
    // too.
    const nuv::testing::ScopedSeam fault(&nuv::SetAtomicWriteFaultHookForTesting, &FailEveryWrite);
    EXPECT_TRUE(table->SetPresetControl("Internal_Music_User", NuvUTSControlValue("AMHD-Speechlift Level", 45)));
    // While the table lives the change is only pending, so there is nothing to tell the user yet.
    EXPECT_EQ(TakeUnkeptPresetFiles(), std::vector<std::string>()) << "tried again before the way out";

    table.reset();
    // The note names the user file itself, as a UTF-8 path, not the side file that could not be
    // made.
    EXPECT_EQ(TakeUnkeptPresetFiles(), std::vector<std::string>{WideToUtf8(m_folder.File(UserFile()))});
    EXPECT_EQ(m_folder.Entries(), (std::vector<std::wstring>{L"Skin_Settings.xml", L"presets_Qx7.xml"}));
}

// Changes an earlier run left beside the user file, held by another program
// at the load, are read by the first save after the hold: they show in the
// effective presets from then on, under the change that save wrote, and the
// panel is asked to apply the settings again, as when they change outside.
TEST_F(TuningTable, ChangesReadLateReachTheEffectivePresetsAndThePanel)
{
    const std::wstring path = m_folder.File(UserFile());
    const std::wstring waiting = path + L".unsaved";
    NuvXMLPresetFile earlierRun;
    // Two controls, of which the later change overrides only one. This shows that the late values
    // are merged one by one.
    const NuvUTSControlSettings earlier{{"AMHD-Basquo Level", 11}, {"AMHD-Speechlift Level", 12}};
    ASSERT_TRUE(earlierRun.SetPreset("Internal_Music_User", &earlier, true));
    ASSERT_TRUE(WritePresetFile(earlierRun, WideToUtf8(waiting)));
    int told = 0;
    m_table.SetLateReadHandler([&told] { ++told; });
    // Held open without sharing, the side file exists but cannot be read, so Load has to go on
    // without it.
    nuv::ScopedFile held = nuv::testing::HoldWithoutSharing(waiting);
    ASSERT_TRUE(held);
    m_table.Load();
    EXPECT_EQ(Preset(m_table, "Internal_Music_User"), kMusicDefault);

    // Saved beside them while they are held: nothing is read yet.
    EXPECT_TRUE(m_table.SetPresetControl("Internal_Music_User", NuvUTSControlValue("AMHD-Speechlift Level", 5)));
    EXPECT_EQ(told, 0);
    // The first side file name is taken by the held file, whose changes must not be overwritten,
    // so these go to a second one.
    EXPECT_TRUE(nuv::testing::FileExists(path + L".unsaved2"));
    held.Reset();

    // A change to another preset is enough: its save reads both side files, and the values that it
    // finds belong to Internal_Music_User.
    EXPECT_TRUE(m_table.SetPresetControl("Internal_Movie_User", NuvUTSControlValue("AMHD-Speechlift Level", 6)));
    EXPECT_EQ(told, 1);
    // The 5 from this session wins over the 12 left by the earlier run, while Basquo 11, which
    // nobody changed since, is taken over.
    EXPECT_EQ(Preset(m_table, "Internal_Music_User"),
              (Lines{"AURGLOB-Global Enable=i:1", "AMHD-Speechlift Level=i:5", "AMHD-Basquo Level=i:11",
                     "AMHD-Definition Front Level=i:55"}));
    // Both side files are gone because their contents are now part of the user file.
    EXPECT_EQ(m_folder.Entries(), (std::vector<std::wstring>{L"Skin_Settings.xml", UserFile(), L"presets_Qx7.xml"}));
    // The handler refers to a local of this test, while the table lives on until the fixture is
    // destroyed and may save once more.
    m_table.SetLateReadHandler(nullptr);
}
