/*
 * A process-wide set of named controls is loaded from one preset of an XML file, changed and
 * written back, and the file is then parsed again by a separate reader to see what reached the
 * disk. The fixture resets the shared instance around a test and gives it a folder of its own, so
 * neither values nor files carry over. Tests load first, add a name the file may lack, then set
 * it; a set writes at once unless auto-save is suspended. AppControlsFile wraps the same instance
 * for the shared walk through load failures.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "LoadFailureCases.h"
#include "NuvPresetFileIO.h"
#include "NuvScratchFolder.h"
#include "NuvUTSApplicationControls.h"
#include "PresetTestSupport.h"

using nuv::testing::ScratchFolder;

namespace
{
// Spelled out again inside a literal record in the last test of this file, so a change here must
// be made there too.
constexpr const char* kOverride = "CUSTOAS-Override Speaker Type";

// The process-wide instance, fresh for each test, with the fixture file copied
// into a folder of the test's own.
class ApplicationControls : public ::testing::Test
{
protected:
    // Member initializers run before this body, so m_controls is already bound when the reset
    // happens; the tests depend on the reset leaving that same object in place.
    ApplicationControls() { NuvUTSApplicationControls::ResetForTesting(); }
    ~ApplicationControls() override { NuvUTSApplicationControls::ResetForTesting(); }

    // Sets write to the loaded path, so tests work on a copy. The check is EXPECT_TRUE because the
    // fatal ASSERT forms do not compile in a function that returns a value.
    std::wstring CopyFixture()
    {
        const std::wstring path = m_folder.File(L"AppControls.xml");
        EXPECT_TRUE(nuv::WriteFileAtomically(path, ReadFixture(L"app-controls.xml")));
        return path;
    }

    // Goes round m_controls and parses the file itself, so a value held in memory but not written
    // shows as a difference. A preset's control lines come before its header line: for the copied
    // fixture, 0 and 1 belong to the first preset, 2 is the override and 3 the user settings.
    static Lines FileRecords(const std::wstring& path)
    {
        RecordingLoader loader;
        if (!ReadPresetFile(WideToUtf8(path), kPresetListEverything, loader))
            return {"<unreadable>"};
        return loader.m_lines;
    }

    NuvUTSApplicationControls& m_controls = NuvUTSApplicationControls::Instance();
    ScratchFolder m_folder{L"appcontrols"};
};
} // namespace

TEST_F(ApplicationControls, LoadsTheAppControlsPreset)
{
    ASSERT_TRUE(m_controls.Load(CopyFixture()));
    // A name placed in the list beforehand shows that the call appends and does not clear.
    NuvStringList names{"earlier"};
    EXPECT_TRUE(m_controls.GetControlNames(names));
    EXPECT_EQ(names, (NuvStringList{"earlier", kOverride, "NUVCUSTOM-User Settings"}));

    NuvUTSControlValue value(kOverride, 0);
    // Goes in as the integer 0 and comes back as text: the stored value replaces the type as well
    // as the content.
    ASSERT_TRUE(m_controls.GetControl(value));
    EXPECT_EQ(RecordingLoader::Describe(value), std::string(kOverride) + "=t:AURGLOB-Headphone");
    NuvUTSControlValue other("CONFIG-Disable Meters", 5);
    // The file has this control, but in another preset, so it is not found and the caller's 5
    // stays.
    EXPECT_FALSE(m_controls.GetControl(other));
    EXPECT_EQ(other.m_intValue, 5);

    std::wstring name;
    m_controls.GetName(name);
    EXPECT_EQ(name, L"NuvUTSApplicationControls");
}

TEST_F(ApplicationControls, SetControlWritesAtOnceAndKeepsOtherPresets)
{
    const std::wstring path = CopyFixture();
    ASSERT_TRUE(m_controls.Load(path));
    m_controls.AddControl(NuvUTSControlValue("NUVCUSTOM-User Settings", 9)); // held already: unchanged
    // Sorts before the others but is expected last in the file: an added control goes to the end.
    m_controls.AddControl(NuvUTSControlValue("A-New", 0));
    ASSERT_TRUE(m_controls.SetControl(NuvUTSControlValue(kOverride, "AURGLOB-External")));
    // The Window preset is not among the loaded controls, yet the rewrite carries it along with
    // its header text. The user settings keep the file's 1, not the 9 offered.
    EXPECT_EQ(FileRecords(path),
              (Lines{"C 0 CONFIG-Disable Meters=i:0", "H 0 Window|Window state||",
                     "C 1 " + std::string(kOverride) + "=t:AURGLOB-External", "C 1 NUVCUSTOM-User Settings=i:1",
                     "C 1 A-New=i:0", "H 1 AppControlsPreset|||"}));
}

TEST_F(ApplicationControls, SuspendedAutoSaveWaitsForSave)
{
    const std::wstring path = CopyFixture();
    ASSERT_TRUE(m_controls.Load(path));
    // Returns the setting in force before the call: false here, true when auto-save is resumed
    // below.
    EXPECT_FALSE(m_controls.SuspendAutoSave(true));
    ASSERT_TRUE(m_controls.SetControl(NuvUTSControlValue("NUVCUSTOM-User Settings", 0)));
    // Memory has 0 by now while the file still has 1.
    EXPECT_EQ(FileRecords(path)[3], "C 1 NUVCUSTOM-User Settings=i:1");
    ASSERT_TRUE(m_controls.Save(L""));
    EXPECT_EQ(FileRecords(path)[3], "C 1 NUVCUSTOM-User Settings=i:0");
    EXPECT_TRUE(m_controls.SuspendAutoSave(false));

    // An explicit path wins and the loaded file stays as it is.
    const std::wstring elsewhere = m_folder.File(L"elsewhere.xml");
    ASSERT_TRUE(m_controls.SetControl(NuvUTSControlValue("NUVCUSTOM-User Settings", 5)));
    ASSERT_TRUE(m_controls.Save(elsewhere));
    EXPECT_EQ(FileRecords(elsewhere)[3], "C 1 NUVCUSTOM-User Settings=i:5");
}

TEST_F(ApplicationControls, AMissingFileIsCreatedByTheFirstSet)
{
    const std::wstring path = m_folder.File(L"Nuv Aurel Sound AppControls.xml");
    EXPECT_FALSE(m_controls.Load(path));
    NuvStringList names;
    EXPECT_FALSE(m_controls.GetControlNames(names));
    // A failed load holds no names, so a set for one is refused, and no file appears.
    EXPECT_FALSE(m_controls.SetControl(NuvUTSControlValue(kOverride, "AURGLOB-External")));
    EXPECT_TRUE(m_folder.Entries().empty());

    // Holding the name is what lets the next set through. The new file then has a single preset,
    // numbered 0, with the External that was set.
    m_controls.AddControl(NuvUTSControlValue(kOverride, "AURGLOB-Internal"));
    ASSERT_TRUE(m_controls.SetControl(NuvUTSControlValue(kOverride, "AURGLOB-External")));
    EXPECT_EQ(FileRecords(path),
              (Lines{"C 0 " + std::string(kOverride) + "=t:AURGLOB-External", "H 0 AppControlsPreset|||"}));
}

TEST_F(ApplicationControls, AFileWithoutThePresetGivesNoValues)
{
    const std::wstring path = m_folder.File(L"golden.xml");
    ASSERT_TRUE(nuv::WriteFileAtomically(path, ReadFixture(L"golden.xml")));
    // A good load comes first so that there are values to lose: the failed load must clear them,
    // or one file's values would stay in use after another was asked for.
    ASSERT_TRUE(m_controls.Load(CopyFixture()));
    EXPECT_FALSE(m_controls.Load(path));
    NuvStringList names;
    EXPECT_FALSE(m_controls.GetControlNames(names));
    NuvUTSControlValue value(kOverride, 0);
    EXPECT_FALSE(m_controls.GetControl(value));
}

namespace
{
// The process's application controls over their file, changed as the Sound
// panel changes its speaker-type override: added, then set with auto-save.
class AppControlsFile : public RewrittenFile
{
public:
    explicit AppControlsFile(const std::wstring& folder) : m_path(folder + L"\\AppControls.xml")
    {
        NuvUTSApplicationControls::ResetForTesting();
    }
    // The shell's way out.
    ~AppControlsFile() override
    {
        // The reset must come second, or values still waiting for a save would be gone before they
        // could be written.
        static_cast<void>(m_controls.SaveIfUnsaved());
        NuvUTSApplicationControls::ResetForTesting();
    }

    std::string Earlier() const override { return ReadFixture(L"earlier-app-controls.xml"); }
    Change ChangeOf(int n) const override
    {
        // Parity makes neighbouring steps differ: 1 gives Internal and 2 gives External, so a
        // write that did not happen cannot pass for one that did.
        return {"AppControlsPreset", NuvUTSControlValue(kOverride, n % 2 ? "AURGLOB-Internal" : "AURGLOB-External")};
    }
    Change UnrelatedChangeOf(int n) const override
    {
        return {"AppControlsPreset", NuvUTSControlValue("NUVCUSTOM-Meter Style", 20 + n)};
    }
    // For the same n the override is the opposite of ChangeOf's: n = 1 gives External here and
    // Internal there. A nonzero which picks the other control, with 30 + n.
    Change HeldChangeOf(int n, int which) const override
    {
        if (which)
            return {"AppControlsPreset", NuvUTSControlValue("NUVCUSTOM-User Settings", 30 + n)};
        return {"AppControlsPreset", NuvUTSControlValue(kOverride, n % 2 ? "AURGLOB-External" : "AURGLOB-Internal")};
    }
    std::wstring Path() const override { return m_path; }
    void Load() override { static_cast<void>(m_controls.Load(m_path)); }
    // AddControl leaves a held name alone, so the added value matters only when the load gave
    // none. Without the add, a set after a failed load would be refused.
    void ChangeAndSave(const Change& change) override
    {
        // As the panel adds its control before it first sets it.
        m_controls.AddControl(change.value.m_name == kOverride ? NuvUTSControlValue(kOverride, "AURGLOB-Headphone")
                                                               : change.value);
        EXPECT_TRUE(m_controls.SetControl(change.value));
    }

private:
    std::wstring m_path;
    NuvUTSApplicationControls& m_controls = NuvUTSApplicationControls::Instance();
};
} // namespace

TEST_F(ApplicationControls, AFileThatIsThereButDidNotLoadIsNotSavedOver)
{
    WalkLoadFailures([](const std::wstring& folder) { return std::make_unique<AppControlsFile>(folder); });
}

TEST_F(ApplicationControls, ValuesReadBackAtASaveStayAtEverySaveAfterIt)
{
    const std::wstring path = CopyFixture();
    {
        // Makes the load fail although the file is there. The handle must close with this block,
        // because the save below has to read and replace the same file.
        const nuv::ScopedFile held = nuv::testing::HoldWithoutSharing(path);
        ASSERT_TRUE(held);
        EXPECT_FALSE(m_controls.Load(path));
    }
    m_controls.AddControl(NuvUTSControlValue(kOverride, "AURGLOB-Internal"));
    ASSERT_TRUE(m_controls.SetControl(NuvUTSControlValue(kOverride, "AURGLOB-External")));
    // The save read the file's own control back: the panel holds it now, and
    // the next save, which writes what the panel holds, keeps it.
    NuvUTSControlValue user("NUVCUSTOM-User Settings", 5);
    // Goes in as 5, so the 1 can only have come from the file.
    EXPECT_TRUE(m_controls.GetControl(user));
    EXPECT_EQ(user.m_intValue, 1);
    ASSERT_TRUE(m_controls.SetControl(NuvUTSControlValue(kOverride, "AURGLOB-Internal")));
    const Lines records = FileRecords(path);
    // Looks for the lines anywhere in the list, which leaves the order after a read-back open.
    for (const char* record : {"C 1 CUSTOAS-Override Speaker Type=t:AURGLOB-Internal", "C 1 NUVCUSTOM-User Settings=i:1",
                               "C 0 CONFIG-Disable Meters=i:0"})
        EXPECT_NE(std::find(records.begin(), records.end(), record), records.end()) << record;
}
