// Provisioning and the codec option on the test program's scratch HKLM.
#include <gtest/gtest.h>

#include <map>

#include "FakeAudioSystem.h"
#include "NuvEndpointInitialization.h"
#include "NuvKeyOwners.h"
#include "NuvPAPOParameterStore.h"
#include "NuvPAPOUTSRegPath.h"
#include "NuvProvisioning.h"
#include "NuvScopedSeam.h"
#include "NuvTrustedKey.h"
#include "NuvTuningTable.h"
#include "NuvUTSControlHive.h"
#include "NuvWindowlessModes.h"
#include "RecordingFake.h"

namespace
{
const std::wstring kRoot = L"Software\\Nuv Labs\\APO";
const std::wstring kBase = L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound";
const std::wstring kInst = L"Software\\Nuv Labs\\APO Inst";

// Creates missing keys on the way, so tests need no separate key creation. A failed ASSERT here
// returns only from this helper; the calling test is marked failed but runs on.
void SetValue(const std::wstring& key, const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), type, data, size), ERROR_SUCCESS);
}
void SetText(const std::wstring& key, const std::wstring& name, const std::wstring& text, DWORD type = REG_SZ)
{
    SetValue(key, name, type, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
}
void SetDword(const std::wstring& key, const std::wstring& name, DWORD value)
{
    SetValue(key, name, REG_DWORD, &value, sizeof value);
}

// Type and bytes; type REG_NONE with no bytes when missing.
std::pair<DWORD, std::vector<BYTE>> Read(const std::wstring& key, const std::wstring& name)
{
    DWORD type = REG_NONE, size = 0;
    // RRF_NOEXPAND returns a REG_EXPAND_SZ value with its stored type and its variables
    // unexpanded; without it the type checks in the copy tests would see REG_SZ. This first call
    // passes no buffer and only asks for type and size.
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                       &size) != ERROR_SUCCESS)
        return {REG_NONE, {}};
    std::vector<BYTE> data(size);
    (void)::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                         data.data(), &size);
    return {type, data};
}

std::string ReadControlText(const std::wstring& path, const char* name)
{
    NuvPAPOParameterStore store;
    store.Open(HKEY_LOCAL_MACHINE, path);
    // The initial text survives a failed lookup and so marks an absent control; integer controls
    // come back as decimal text, for example 40.
    NuvUTSControlValue value(name, "<missing>");
    (void)store.GetControl(name, value);
    return value.IsText() ? value.m_textValue : std::to_string(value.m_intValue);
}

// Every value below a key, by path and name, for comparing two runs.
void Snapshot(HKEY key, const std::wstring& path, std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>>& out)
{
    // Test data has to fit these buffers: an error ends the enumeration just as running out of
    // values does, so a longer name or value would cut the snapshot short.
    wchar_t name[512];
    BYTE data[8192];
    for (DWORD i = 0;; ++i)
    {
        // Both lengths are in-out arguments that the call overwrites with the actual sizes, so
        // they are set to full capacity again for each value.
        DWORD nameLength = 512, size = sizeof data, type = 0;
        if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        // The bar separates the value name from the key path. Keys without values leave no entry,
        // so an empty snapshot means no values, not that the key is missing.
        out[path + L"|" + name] = {type, std::vector<BYTE>(data, data + size)};
    }
    for (DWORD i = 0;; ++i)
    {
        DWORD nameLength = 512;
        if (::RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        nuv::ScopedRegKey child;
        if (::RegOpenKeyExW(key, name, 0, KEY_READ, child.Receive()) == ERROR_SUCCESS)
            Snapshot(child.Get(), path + L"\\" + name, out);
    }
}

std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>> SnapshotOf(const std::wstring& path)
{
    std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>> out;
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS)
        Snapshot(key.Get(), path, out);
    return out;
}

// A tuning table of fixed presets; the device given to SelectDevice picks
// per-device values, and applying a preset sends it through the hive.
class FakeTuning : public NuvTuningTable
{
public:
    std::vector<std::pair<std::string, NuvUTSControlSettings>> presets;
    // Keyed by the device text exactly as GetText returns it. An entry replaces all values of
    // whichever known preset is asked for, not just the controls it lists.
    std::map<std::wstring, NuvUTSControlSettings> deviceOverrides;
    std::wstring current;

    void GetPresetNames(NuvStringList& names) const override
    {
        for (const auto& preset : presets)
            names.push_back(preset.first);
    }
    bool GetPreset(const std::string& name, NuvUTSControlSettings& values) const override
    {
        for (const auto& preset : presets)
            if (preset.first == name)
            {
                values = preset.second;
                const auto own = deviceOverrides.find(current);
                if (own != deviceOverrides.end())
                    values = own->second;
                return true;
            }
        return false;
    }
    bool SelectDevice(const NuvGuidText& device) override
    {
        current = device.GetText();
        return true;
    }
    // Goes through the process-wide hive instead of a controller of its own, so the writes land on
    // the back end registered there at that moment; the device tests depend on this.
    bool ApplyPreset(const std::string& name, const NuvStringList&) override
    {
        NuvUTSControlSettings values;
        return GetPreset(name, values) && NuvUTSControlHive::Instance().SetControlValues(values, nullptr);
    }
};

class Provisioning : public ::testing::Test
{
protected:
    // Starts from an empty tree, so leftovers of an aborted run do not count, then puts Marker=7
    // in every technology folder below the root. The marker makes those folders exist and lets a
    // test see whether they were copied into a preset's tree.
    Provisioning()
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Labs");
        for (const NuvApoTechnologyKey& key : kNuvApoTechnologyKeys)
            SetDword(kRoot + L"\\" + key.folder, L"Marker", 7);
    }
    ~Provisioning() override { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Nuv Labs"); }

    static NuvUTSControlSettings Music(int speechlift)
    {
        return {NuvUTSControlValue("AMHD-Speechlift Level", speechlift)};
    }
};
} // namespace

TEST_F(Provisioning, CopyKeepsEveryValueItsTypeAndWhatIsThere)
{
    const std::wstring source = kRoot + L"\\Src", destination = kRoot + L"\\Dst";
    const std::vector<BYTE> longData(3000, 0x5A);
    SetValue(source, L"0Long", REG_BINARY, longData.data(), DWORD(longData.size()));
    SetDword(source, L"B", 2);
    SetText(source, L"Expand", L"%TEMP%\\x", REG_EXPAND_SZ);
    // The literal's own terminator supplies the second closing null: a, 0, b, 0, 0 makes five
    // characters, ten bytes, a complete two-string list.
    const wchar_t multi[] = L"a\0b\0";
    SetValue(source, L"Multi", REG_MULTI_SZ, multi, sizeof multi);
    SetDword(source, L"Kept", 1);
    // Also creates the destination key, which the RegOpenKeyExW below needs to find.
    SetDword(destination, L"Kept", 9);
    // Leaves the process-wide overwrite flag set.
    (void)InitializeAPOEndpoints(true, true);

    nuv::ScopedRegKey from, to;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, source.c_str(), 0, KEY_READ, from.Receive()), ERROR_SUCCESS);
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, destination.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                              to.Receive()),
              ERROR_SUCCESS);
    // With false as the last argument the existing Kept stays 9 instead of becoming the source's
    // 1, although the process-wide flag is set.
    CopyRegistryValues(to.Get(), destination, from.Get(), false);

    EXPECT_EQ(Read(destination, L"0Long"), Read(source, L"0Long"));
    EXPECT_EQ(Read(destination, L"B"), Read(source, L"B"));
    EXPECT_EQ(Read(destination, L"Expand").first, DWORD(REG_EXPAND_SZ));
    EXPECT_EQ(Read(destination, L"Multi"), Read(source, L"Multi"));
    DWORD kept = 9;
    EXPECT_EQ(Read(destination, L"Kept").second, std::vector<BYTE>((BYTE*)&kept, (BYTE*)&kept + 4));
}

TEST_F(Provisioning, InstallRecordsCopyWhatTheReadersTake)
{
    for (int i = 0; i < 3; ++i)
        SetDword(kInst, L"{57575026-BA8B-4e5d-A621-8C4BE1AAA21D}," + std::to_wstring(i), 10 + i);
    // Replaces the number 11 written by the loop, so the middle record has the wrong type and must
    // be left out while its neighbours, 10 and 12, are copied.
    SetText(kInst, L"{57575026-BA8B-4e5d-A621-8C4BE1AAA21D},1", L"wrong type");
    // 259 characters plus the null make 260 and are still accepted; the 300 of the next line are
    // refused. ControlPanelArg_AV fails on its type instead, a number where text is expected.
    SetText(kInst + L"\\Nuv Aurel Sound", L"ControlPanelPath", std::wstring(259, L'p'));
    SetText(kInst + L"\\Nuv Aurel Sound", L"ControlPanelArg", std::wstring(300, L'a'));
    SetDword(kInst + L"\\Nuv Aurel Sound", L"ControlPanelArg_AV", 5);
    SetText(kBase, L"VENDOR_MODEL", L"QB-14", REG_EXPAND_SZ);
    SetText(kInst + L"\\Nuv Aurel Voice", L"ControlPanelPath", L"voice.exe");

    CopyInstallInfo();

    // The capital E in 4E5D makes no difference, since registry value names compare without regard
    // to case.
    EXPECT_EQ(Read(kRoot, L"{57575026-BA8B-4E5D-A621-8C4BE1AAA21D},0").first, DWORD(REG_DWORD));
    EXPECT_EQ(Read(kRoot, L"{57575026-BA8B-4e5d-A621-8C4BE1AAA21D},1").first, DWORD(REG_NONE));
    EXPECT_EQ(Read(kRoot, L"{57575026-BA8B-4e5d-A621-8C4BE1AAA21D},2").first, DWORD(REG_DWORD));
    EXPECT_EQ(Read(kBase, L"ControlPanelPath"), Read(kInst + L"\\Nuv Aurel Sound", L"ControlPanelPath"));
    EXPECT_EQ(Read(kBase, L"ControlPanelArg").first, DWORD(REG_NONE));
    EXPECT_EQ(Read(kBase, L"ControlPanelArg_AV").first, DWORD(REG_NONE));
    const std::wstring voice = kRoot + L"\\Nuv Aurel Voice";
    EXPECT_EQ(Read(voice, L"VENDOR_MODEL"), Read(kBase, L"VENDOR_MODEL"));
    // Row 10 after row 6: Voice's own record wins.
    EXPECT_EQ(Read(voice, L"ControlPanelPath"), Read(kInst + L"\\Nuv Aurel Voice", L"ControlPanelPath"));
}

TEST_F(Provisioning, InstallRecordsComeOnlyFromKeysAnAdministratorOwns)
{
    const nuv::testing::ScopedSeam owners(&SetKeyOwnerReaderForTesting, &nuv::testing::OwnerFromTestValue);
    // S-1-5-18 is the Local System account, whose ownership the copy accepts. TestOwner takes the
    // place of the key's real owner while the seam is set.
    SetText(kInst + L"\\Nuv Aurel Sound", L"TestOwner", L"S-1-5-18");
    SetText(kInst + L"\\Nuv Aurel Sound", L"ControlPanelPath", L"sound.exe");
    // A Sound key a user made before provisioning, with a line of the user's
    // own that the installer's records do not replace.
    SetText(kBase, L"TestOwner", nuv::testing::kUserSid);
    SetText(kBase, L"ControlPanelArg_AV", L"/f=\\\\host\\share\\Skin.zip");
    SetText(kBase, L"VENDOR_MODEL", L"QB-14");

    CopyInstallInfo();

    // Nothing of it passes into the Voice key under an administrator's name.
    const std::wstring voice = kRoot + L"\\Nuv Aurel Voice";
    EXPECT_EQ(Read(voice, L"ControlPanelArg_AV").first, DWORD(REG_NONE));
    EXPECT_EQ(Read(voice, L"VENDOR_MODEL").first, DWORD(REG_NONE));
    // Even the path the installer just put into the Sound key is held back, because that key still
    // belongs to the user.
    EXPECT_EQ(Read(voice, L"ControlPanelPath").first, DWORD(REG_NONE));
    // The installer's own record still goes where it always went.
    EXPECT_EQ(Read(kBase, L"ControlPanelPath"), Read(kInst + L"\\Nuv Aurel Sound", L"ControlPanelPath"));
}

TEST_F(Provisioning, TreesRootAndASecondRunConverge)
{
    FakeTuning table;
    // Each preset covers one rule: a plain name, a UTF-8 name, a name with a backslash, a name
    // ending in _User, and the default. Only those ending in _Default whose name can be a single
    // key get a tree.
    table.presets = {{"Headphone_Movie_Cinema_Default", {NuvUTSControlValue("AURGLOB-Global Enable", 1)}},
                     {"Internal_Music_M\xC3\xA9lodie_Default", Music(40)},
                     {"Internal_Music_A\\B_Default", Music(41)},
                     {"Internal_Music_Mine_User", Music(42)},
                     {"Internal_Music_Default", Music(50)}};
    InstallTuningToRegistry(table, kBase, L"Internal_Music_Default");

    const std::wstring melodie = kBase + L"\\Internal_Music_M\u00E9lodie_Default";
    // Each tree must hold a copy of all ten listed technology folders; their Marker comes from the
    // root, since no preset sets it.
    for (const std::wstring& tree : {melodie, kBase + L"\\Internal_Music_Default",
                                     kBase + L"\\Headphone_Movie_Cinema_Default"})
        for (const NuvApoTechnologyKeyRow row : {kApoKeyRdhpAndSpheron, kApoKeyPeakRa, kApoKeyAmbivoHd, kApoKeyZyraHd,
                                                 kApoKeyVxlPlus, kApoKeyLevelWise, kApoKeyPeq51, kApoKeyHpf, kApoKeyHl,
                                                 kApoKeyRc3d})
            EXPECT_EQ(Read(tree + L"\\" + kNuvApoTechnologyKeys[row].folder, L"Marker").first, DWORD(REG_DWORD))
                << tree << " " << row;
    // A backslash taken literally would have nested a key B_Default below Internal_Music_A; a
    // snapshot of the parent catches that.
    EXPECT_TRUE(SnapshotOf(kBase + L"\\Internal_Music_A").empty());
    EXPECT_TRUE(SnapshotOf(kBase + L"\\Internal_Music_Mine_User").empty());
    EXPECT_EQ(ReadControlText(melodie, "AMHD-Speechlift Level"), "40");
    // The root receives the controls derived from the default preset's name: Internal, Music, and
    // for that pair ZYRAHD.
    EXPECT_EQ(ReadControlText(kRoot, "AURGLOB-Speaker Type"), "AURGLOB-Internal");
    EXPECT_EQ(ReadControlText(kRoot, "AURGLOB-Content Type"), "AURGLOB-Music");
    EXPECT_EQ(ReadControlText(kRoot, "AURGLOB-Technology Type"), "AURGLOB-ZYRAHD");

    const std::wstring handFolder = melodie + L"\\" + kNuvApoTechnologyKeys[kApoKeyHl].folder;
    // A change made between the runs, 99 in place of the copied marker. The second run must keep
    // it and add nothing, so the snapshots of the whole tree match.
    SetDword(handFolder, L"Marker", 99);
    const auto afterChange = SnapshotOf(L"Software\\Nuv Labs");
    InstallTuningToRegistry(table, kBase, L"Internal_Music_Default");
    EXPECT_EQ(SnapshotOf(L"Software\\Nuv Labs"), afterChange);
}

// An unknown default name, External_Game_Default here, only skips the root: no speaker control
// appears and the technology folder keeps its values, while the preset in the table still gets its
// tree.
TEST_F(Provisioning, DefaultNameWithoutPresetLeavesTheRoot)
{
    FakeTuning table;
    table.presets = {{"Internal_Music_Default", Music(50)}};
    const auto before = SnapshotOf(kRoot + L"\\" + kNuvApoTechnologyKeys[kApoKeyHl].folder);
    InstallTuningToRegistry(table, kBase, L"External_Game_Default");
    EXPECT_EQ(ReadControlText(kRoot, "AURGLOB-Speaker Type"), "<missing>");
    EXPECT_EQ(SnapshotOf(kRoot + L"\\" + kNuvApoTechnologyKeys[kApoKeyHl].folder), before);
    EXPECT_FALSE(SnapshotOf(kBase + L"\\Internal_Music_Default").empty());
}

TEST_F(Provisioning, EachDeviceGetsItsOwnWritesThroughTheTemporaryBackEnd)
{
    FakeTuning table;
    table.presets = {{"Internal_Music_Default", Music(50)}};
    const std::wstring a = L"{AAAAAAAA-0000-0000-0000-000000000001}", b = L"{BBBBBBBB-0000-0000-0000-000000000002}",
                       c = L"{CCCCCCCC-0000-0000-0000-000000000003}";
    table.deviceOverrides[b] = Music(70);
    FakeAudioSystem start;
    NuvUTSControlHive& hive = NuvUTSControlHive::Instance();
    // Registered before the run so that a write reaching the old back end would be seen;
    // ApplyDefaultPresetToDevices has to keep it out of the run and have it back on the hive
    // afterwards.
    hive.AddController(&start);
    // Declared outside the factory because RecordingFake fills it only in its destructor, which
    // runs inside the call once the temporary back end is released.
    std::vector<FakeAudioSystem::Write> writes;
    INuvUTSProcessController* temporary = nullptr;
    std::vector<DWORD> pauses;
    ApplyDefaultPresetToDevices(
        L"Internal_Music_Default", table,
        [&]() -> std::unique_ptr<INuvAudioSystem> {
            auto made = std::make_unique<RecordingFake>(writes);
            made->SetDevices({MakeFakeDevice(a, L"A"), MakeFakeDevice(b, L"B"), MakeFakeDevice(c, L"C", false)});
            (void)made->SelectInitialDevice();
            temporary = made.get();
            return made;
        },
        &start, [&](DWORD ms) { pauses.push_back(ms); });

    // The injected pause records its milliseconds instead of sleeping: one wait of 1000 for the
    // whole run, not one per device.
    EXPECT_EQ(pauses, std::vector<DWORD>{1000});
    EXPECT_TRUE(start.Writes().empty());
    std::map<std::wstring, std::vector<std::string>> byDevice;
    for (const FakeAudioSystem::Write& write : writes)
        byDevice[write.device].push_back(write.name + "=" +
                                         (write.kind == NuvUTSControlValue::kText ? write.text
                                                                                  : std::to_string(write.intValue)));
    const std::vector<std::string> controls = {"AURGLOB-Speaker Type=AURGLOB-Internal",
                                               "AURGLOB-Content Type=AURGLOB-Music",
                                               "AURGLOB-Technology Type=AURGLOB-ZYRAHD"};
    // Preset values come first, then the three controls from the name. B gets 70 from its
    // override, A the table's 50. C, made with false above, must have no entry at all.
    std::vector<std::string> forA = {"AMHD-Speechlift Level=50"}, forB = {"AMHD-Speechlift Level=70"};
    forA.insert(forA.end(), controls.begin(), controls.end());
    forB.insert(forB.end(), controls.begin(), controls.end());
    EXPECT_EQ(byDevice, (std::map<std::wstring, std::vector<std::string>>{{a, forA}, {b, forB}}));

    // The start's back end is the hive's controller again, the temporary one gone.
    NuvUTSControlSettings probe{NuvUTSControlValue("AMHD-Speechlift Level", 1)};
    (void)hive.SetControlValues(probe, nullptr);
    EXPECT_EQ(start.Writes().size(), 1u);
    (void)temporary;
    // The hive outlives this test, so the local back end must be taken off before it goes out of
    // scope.
    hive.RemoveController(&start);
}

TEST_F(Provisioning, NoTemporaryBackEndSendsNothingAndDoesNotPause)
{
    FakeTuning table;
    table.presets = {{"Internal_Music_Default", Music(50)}};
    FakeAudioSystem start;
    NuvUTSControlHive::Instance().AddController(&start);
    std::vector<DWORD> pauses;
    // The factory may return null; then neither a write nor the pause may happen.
    ApplyDefaultPresetToDevices(L"Internal_Music_Default", table, [] { return std::unique_ptr<INuvAudioSystem>(); },
                                &start, [&](DWORD ms) { pauses.push_back(ms); });
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(start.Writes().empty());
    NuvUTSControlHive::Instance().RemoveController(&start);
}

TEST_F(Provisioning, CodecOptionRule)
{
    // Input speaker and content, then the expected content and enable. In these rows a headphone
    // forces the content to Game and enable to 0, while External Stereo keeps its content, with 0
    // for Game and 1 for Music.
    struct Case
    {
        const char* speaker;
        const char* content;
        const char* contentAfter;
        const char* enable;
    } cases[] = {
        {"GPAPO-Headphone", "GPAPO-Music", "GPAPO-Game", "0"},
        {"GPAPO-Headphone", "GPAPO-Game", "GPAPO-Game", "0"},
        {"GPAPO-External Stereo", "GPAPO-Game", "GPAPO-Game", "0"},
        {"GPAPO-External Stereo", "GPAPO-Music", "GPAPO-Music", "1"},
        {"GPAPO-Internal", "GPAPO-Music", "GPAPO-Music", "1"},
    };
    const std::wstring endpoint = kRoot + L"\\{AAAAAAAA-0000-0000-0000-000000000001}";
    for (const NuvApoTechnologyKey& key : kNuvApoTechnologyKeys)
        SetDword(endpoint + L"\\" + key.folder, L"Marker", 1);
    for (const Case& c : cases)
    {
        // All cases share one endpoint, so both inputs are written anew each time: the first row
        // leaves Game where Music was set.
        NuvPAPOParameterStore store;
        store.Open(HKEY_LOCAL_MACHINE, endpoint);
        ASSERT_TRUE(store.SetControl("GPAPO-Speaker Mode", NuvUTSControlValue("GPAPO-Speaker Mode", c.speaker)));
        ASSERT_TRUE(store.SetControl("GPAPO-Content Type", NuvUTSControlValue("GPAPO-Content Type", c.content)));
        EXPECT_EQ(ApplyCodecOptionToEndpoint(endpoint), NuvCodecOptionResult::Written);
        EXPECT_EQ(ReadControlText(endpoint, "GPAPO-Content Type"), c.contentAfter) << c.speaker << " " << c.content;
        EXPECT_EQ(ReadControlText(endpoint, "GPAPO-Process Enable"), c.enable) << c.speaker << " " << c.content;
    }
    // An endpoint without values is reported as such and gets none written: the snapshot must stay
    // empty after the call.
    const std::wstring none = kRoot + L"\\{DDDDDDDD-0000-0000-0000-000000000004}";
    EXPECT_EQ(ApplyCodecOptionToEndpoint(none), NuvCodecOptionResult::NoApoValues);
    EXPECT_TRUE(SnapshotOf(none).empty());
}
