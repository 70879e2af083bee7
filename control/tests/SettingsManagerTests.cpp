#include <gtest/gtest.h>

#include "ControlTestDoubles.h"
#include "LoadFailureCases.h"
#include "NuvScratchFolder.h"
#include "NuvSettingsManager.h"
#include "NuvUTSControlHive.h"
#include "PresetTestSupport.h"

using nuv::testing::ScratchFolder;

namespace
{
Lines Preset(const NuvXMLPresetFile& store, const std::string& name)
{
    NuvUTSControlSettings values;
    if (!store.GetPreset(name, values))
        return {"<missing>"};
    return DescribeBatch(values);
}

// The process-wide hive with a fake back end and one listening panel, taken
// off again at the end so other tests in the process see a bare hive.
class SettingsManagerThroughHive : public ::testing::Test
{
protected:
    SettingsManagerThroughHive()
    {
        NuvUTSControlHive::Instance().AddController(&m_controller);
        NuvUTSControlHive::Instance().RegisterHandler(&m_listener);
        m_listener.m_batches.clear();
        m_listener.m_sources.clear();
        m_log.clear();
    }
    ~SettingsManagerThroughHive() override
    {
        NuvUTSControlHive::Instance().UnregisterHandler(&m_listener);
        NuvUTSControlHive::Instance().RemoveController(&m_controller);
    }

    std::vector<std::string> m_log;
    FakeController m_controller{&m_log, "backend"};
    RecordingHandler m_listener;
};

NuvSettingsManager ManagerWith(const std::string& name, NuvUTSControlSettings values)
{
    NuvSettingsManager manager;
    manager.SetPreset(name, &values, true);
    return manager;
}
} // namespace

TEST_F(SettingsManagerThroughHive, ApplyPresetSendsTheWantedValuesThroughTheHive)
{
    NuvSettingsManager manager = ManagerWith("P", {{"A-X", 1}, {"A-Y", 2}, {"A-Z", 3}});

    ASSERT_TRUE(manager.ApplyPreset("P", {}));
    EXPECT_EQ(m_log, (Lines{"backend:A-X", "backend:A-Y", "backend:A-Z"}));
    ASSERT_EQ(m_listener.m_batches.size(), 1u);
    EXPECT_EQ(m_listener.m_sources[0], static_cast<const void*>(&manager));

    // Preset order, once per wanted name that matches.
    m_log.clear();
    ASSERT_TRUE(manager.ApplyPreset("P", {"A-Z", "A-X", "A-Z"}));
    EXPECT_EQ(m_log, (Lines{"backend:A-X", "backend:A-Z", "backend:A-Z"}));
    EXPECT_EQ(DescribeBatch(m_listener.m_batches[1]), (Lines{"A-X=i:1", "A-Z=i:3", "A-Z=i:3"}));

    m_log.clear();
    ASSERT_TRUE(manager.ApplyPreset("P", {"B-None"}));
    EXPECT_TRUE(m_log.empty());
    ASSERT_EQ(m_listener.m_batches.size(), 3u);
    EXPECT_TRUE(m_listener.m_batches[2].empty());

    EXPECT_FALSE(manager.ApplyPreset("Q", {}));
    EXPECT_EQ(m_listener.m_batches.size(), 3u);
}

TEST(SettingsManager, ImportPresetsMergesValuesButNotInformation)
{
    NuvSettingsManager target = ManagerWith("A", {{"x", 5}, {"z", 3}});
    NuvSettingsManager other = ManagerWith("A", {{"x", 1}, {"y", 2}});
    const NuvUTSControlSettings b{{"w", 9}};
    other.SetPreset("B", &b, true);
    other.SetPresetInfo("B", {1, "B", "Shown", "kw", "au"});

    target.ImportPresets(&other);
    target.ImportPresets(nullptr);
    EXPECT_EQ(Preset(target, "A"), (Lines{"x=i:1", "z=i:3", "y=i:2"}));
    EXPECT_EQ(Preset(target, "B"), (Lines{"w=i:9"}));
    NuvPresetInfo info;
    ASSERT_TRUE(target.GetPresetInfo("B", info));
    EXPECT_EQ(info.number, 1);
    EXPECT_EQ(info.displayName, "");
    EXPECT_EQ(info.author, "");
}

TEST(SettingsManager, SetPresetControlChangesTheFirstOccurrenceOrAppends)
{
    NuvSettingsManager manager = ManagerWith("P", {{"x", 1}, {"y", 2}, {"x", 3}});
    ASSERT_TRUE(manager.SetPresetControl("P", NuvUTSControlValue("x", "text")));
    ASSERT_TRUE(manager.SetPresetControl("P", NuvUTSControlValue("n", 4)));
    EXPECT_EQ(Preset(manager, "P"), (Lines{"x=t:text", "y=i:2", "x=i:3", "n=i:4"}));
    EXPECT_FALSE(manager.SetPresetControl("Q", NuvUTSControlValue("x", 1)));
    EXPECT_EQ(Preset(manager, "Q"), (Lines{"<missing>"}));
}

TEST(SettingsManager, PresetNamesContaining)
{
    NuvSettingsManager manager;
    for (const char* name : {"Internal_Music_User", "Configuration", "Headphone_Game_User"})
        manager.SetPreset(name, nullptr, true);
    NuvStringList names{"kept"};
    manager.GetPresetNamesContaining("_User", names);
    EXPECT_EQ(names, (NuvStringList{"kept", "Internal_Music_User", "Headphone_Game_User"}));
    manager.GetPresetNamesContaining("_user", names);
    EXPECT_EQ(names.size(), 3u);
    manager.GetPresetNamesContaining(nullptr, names);
    EXPECT_EQ(names, (NuvStringList{"Internal_Music_User", "Configuration", "Headphone_Game_User"}));
}

TEST(SettingsManager, GetConfigurationReadsTheConfigurationPreset)
{
    NuvSettingsManager manager;
    NuvUTSControlSettings values;
    EXPECT_FALSE(manager.GetConfiguration(values));
    const NuvUTSControlSettings config{{"CONFIG-Korvia", 1}};
    manager.SetPreset("Configuration", &config, true);
    ASSERT_TRUE(manager.GetConfiguration(values));
    EXPECT_EQ(DescribeBatch(values), (Lines{"CONFIG-Korvia=i:1"}));
}

TEST(SettingsManager, SaveWritesOnlyToItsFileName)
{
    ScratchFolder folder(L"manager-save");
    const std::string copy = WideToUtf8(folder.File(L"copy.xml"));
    ASSERT_TRUE(nuv::WriteFileAtomically(folder.File(L"copy.xml"), ReadFixture(L"golden.xml")));

    NuvSettingsManager manager;
    ASSERT_TRUE(manager.Load(copy));
    ASSERT_TRUE(manager.SetPresetControl("Internal_Music_Default", NuvUTSControlValue("AURGLOB-Global Enable", 0)));
    // Loading does not name the file to save to.
    EXPECT_TRUE(manager.Save());
    std::string bytes;
    ASSERT_TRUE(nuv::ReadWholeFile(folder.File(L"copy.xml"), bytes));
    EXPECT_EQ(bytes, ReadFixture(L"golden.xml"));

    manager.SetFileName(copy);
    EXPECT_TRUE(manager.Save());
    NuvSettingsManager reread;
    ASSERT_TRUE(reread.Load(copy));
    EXPECT_EQ(Preset(reread, "Internal_Music_Default"),
              (Lines{"AURGLOB-Global Enable=i:0", "AURGLOB-Speaker Type=t:AURGLOB-Internal"}));

    manager.SetFileName(WideToUtf8(folder.File(L"missing\\copy.xml")));
    EXPECT_FALSE(manager.Save());
}

TEST(SettingsManager, ACopyIsIndependent)
{
    NuvSettingsManager original = ManagerWith("P", {{"x", 1}});
    original.SetFileName("user.xml");
    RecordingHandler child;
    original.RegisterHandler(&child);

    NuvSettingsManager copy(original);
    ASSERT_TRUE(copy.SetPresetControl("P", NuvUTSControlValue("x", 2)));
    copy.SetPreset("Q", nullptr, true);
    EXPECT_EQ(Preset(original, "P"), (Lines{"x=i:1"}));
    EXPECT_EQ(Preset(original, "Q"), (Lines{"<missing>"}));

    // The handler part travels with the copy: a batch sent to it reaches the
    // same children.
    ASSERT_TRUE(copy.SetControlValues(NuvUTSControlSettings{{"x", 7}}, nullptr));
    EXPECT_EQ(child.m_batches.size(), 1u);

    NuvSettingsManager assigned;
    assigned = copy;
    EXPECT_EQ(Preset(assigned, "P"), (Lines{"x=i:2"}));
}

namespace
{
// A settings manager over its file, saved with Save() as the tuning table
// saves the stores it names a file for.
class SettingsFile : public RewrittenFile
{
public:
    explicit SettingsFile(const std::wstring& folder) : m_path(folder + L"\\Skin_Settings.xml") {}
    // The way out: its owner's last save, which leaves beside the file what
    // it cannot write.
    ~SettingsFile() override { static_cast<void>(m_manager.SaveOrKeepBeside()); }

    std::string Earlier() const override { return ReadFixture(L"earlier-settings.xml"); }
    // The second lands in a preset of the earlier file.
    Change ChangeOf(int n) const override
    {
        return {n % 2 ? "Internal_Music_Default" : "Headphone_Game_User",
                NuvUTSControlValue("AMHD-Speechlift Level", 2 + n)};
    }
    Change UnrelatedChangeOf(int n) const override
    {
        return {"Internal_Movie_Default", NuvUTSControlValue("AMHD-Speechlift Level", 20 + n)};
    }
    Change HeldChangeOf(int n, int which) const override
    {
        return {which ? "External_Game_Default" : "Internal_Music_Default",
                NuvUTSControlValue("AMHD-Speechlift Level", 30 + n)};
    }
    std::wstring Path() const override { return m_path; }
    void Load() override
    {
        m_manager.SetFileName(WideToUtf8(m_path));
        static_cast<void>(m_manager.Load(WideToUtf8(m_path)));
    }
    void ChangeAndSave(const Change& change) override
    {
        const NuvUTSControlSettings values{change.value};
        if (!m_manager.SetPresetControl(change.preset, change.value))
        {
            ASSERT_TRUE(m_manager.SetPreset(change.preset, &values, true));
        }
        static_cast<void>(m_manager.Save());
    }

private:
    std::wstring m_path;
    NuvSettingsManager m_manager;
};
} // namespace

TEST(SettingsManager, AFileThatIsThereButDidNotLoadIsNotSavedOver)
{
    WalkLoadFailures([](const std::wstring& folder) { return std::make_unique<SettingsFile>(folder); });
}

namespace
{
void WriteStore(const std::wstring& path, std::initializer_list<std::pair<const char*, NuvUTSControlSettings>> presets)
{
    NuvXMLPresetFile store;
    for (const auto& [name, values] : presets)
        ASSERT_TRUE(store.SetPreset(name, &values, true));
    ASSERT_TRUE(WritePresetFile(store, WideToUtf8(path)));
}
} // namespace

// Changes an earlier run left beside the file, held open by another program
// while the file loads and through two saves: those saves write no new file
// (it would outrank them), and what the store changed goes to a side file of
// its own after them. The first save that can read them folds them all into
// the file: under every control set since the load, even one set back to the
// value the file held, over the rest of the file; a preset made since gets
// the other controls they hold for it.
TEST(SettingsManager, ChangesWaitingUnreadAtTheLoadGoUnderEveryControlSetSince)
{
    ScratchFolder folder(L"manager-waiting");
    const std::wstring path = folder.File(L"user.xml");
    const std::wstring waiting = path + L".unsaved";
    WriteStore(path, {{"P", {{"X", 1}, {"Y", 1}}}, {"Q", {{"Z", 1}}}});
    WriteStore(waiting,
               {{"P", {{"X", 0}, {"Y", 0}}}, {"Q", {{"Z", 1}}}, {"R", {{"W", 5}}}, {"S", {{"T", 0}, {"U", 3}}}});
    const std::string file = ReadBytes(path);

    NuvSettingsManager manager;
    manager.SetFileName(WideToUtf8(path));
    nuv::ScopedFile held = nuv::testing::HoldWithoutSharing(waiting);
    ASSERT_TRUE(held);
    ASSERT_TRUE(manager.Load(WideToUtf8(path)));
    EXPECT_EQ(Preset(manager, "P"), (Lines{"X=i:1", "Y=i:1"}));
    // Both saves land while the waiting changes cannot be read.
    ASSERT_TRUE(manager.SetPresetControl("P", NuvUTSControlValue("X", 0)));
    EXPECT_FALSE(manager.Save());
    ASSERT_TRUE(manager.SetPresetControl("P", NuvUTSControlValue("X", 1)));
    const NuvUTSControlSettings made{{"T", 1}};
    ASSERT_TRUE(manager.SetPreset("S", &made, true));
    EXPECT_FALSE(manager.Save());
    EXPECT_EQ(ReadBytes(path), file);
    EXPECT_EQ(ParseToLines(ReadBytes(path + L".unsaved2")), (Lines{"C 0 X=i:1", "H 0 P|||", "C 1 T=i:1", "H 1 S|||"}));
    held.Reset();

    ASSERT_TRUE(manager.SetPresetControl("Q", NuvUTSControlValue("Z", 2)));
    ASSERT_TRUE(manager.Save());
    EXPECT_EQ(ParseToLines(ReadBytes(path)),
              (Lines{"C 0 X=i:1", "C 0 Y=i:0", "H 0 P|||", "C 1 Z=i:2", "H 1 Q|||", "C 2 W=i:5", "H 2 R|||",
                     "C 3 T=i:1", "C 3 U=i:3", "H 3 S|||"}));
    EXPECT_EQ(Preset(manager, "S"), (Lines{"T=i:1", "U=i:3"}));
    EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"user.xml"});
}
