#include <gtest/gtest.h>

#include <optional>

#include "NuvPresetFileIO.h"
#include "NuvPresetStore.h"
#include "NuvScopedSeam.h"
#include "NuvScratchFolder.h"
#include "PresetTestSupport.h"

using nuv::testing::ScratchFolder;

namespace
{
NuvUTSControlSettings Batch(std::initializer_list<NuvUTSControlValue> values)
{
    return NuvUTSControlSettings(values);
}

// Number and name of every preset, in store order.
Lines Listing(const NuvXMLPresetFile& store)
{
    Lines lines;
    for (const auto& [number, record] : store.Presets())
        lines.push_back(std::to_string(number) + ":" + record.info.name);
    return lines;
}

std::string Utf8(const std::wstring& path)
{
    return WideToUtf8(path);
}
} // namespace

TEST(PresetStore, DeletedNumberIsReusedAndListedInItsPlace)
{
    NuvXMLPresetFile store;
    const auto values = Batch({{"A-X", 1}});
    ASSERT_TRUE(store.SetPreset("zero", &values, true));
    ASSERT_TRUE(store.SetPreset("one", nullptr, true));
    ASSERT_TRUE(store.SetPreset("two", nullptr, true));
    ASSERT_TRUE(store.DeletePreset("one"));
    EXPECT_FALSE(store.DeletePreset("one"));
    ASSERT_TRUE(store.SetPreset("new", nullptr, true));
    EXPECT_EQ(Listing(store), (Lines{"0:zero", "1:new", "2:two"}));
    NuvPresetInfo info;
    ASSERT_TRUE(store.GetPresetInfo("new", info));
    EXPECT_EQ(info.number, 1);

    EXPECT_FALSE(store.SetPreset("absent", &values, false));
    NuvStringList names{"stale"};
    store.GetPresetNames(names);
    EXPECT_EQ(names, (NuvStringList{"zero", "new", "two"}));
}

TEST(PresetStore, DuplicateNamesLoadBothAndLookupsFindTheFirst)
{
    NuvXMLPresetFile store;
    store.SetControlFilter({"AURGLOB-Global Enable"});
    ASSERT_TRUE(store.Load(FixturePath("duplicates.xml")));
    EXPECT_EQ(Listing(store), (Lines{"0:Headphone_Movie_Default", "1:Headphone_Movie_Default"}));
    // The filter keeps both copies of the control in the first preset.
    EXPECT_EQ(DescribeBatch(store.Presets().at(0).controls),
              (Lines{"AURGLOB-Global Enable=i:1", "AURGLOB-Global Enable=i:0"}));
    NuvUTSControlSettings values;
    ASSERT_TRUE(store.GetPreset("Headphone_Movie_Default", values));
    EXPECT_EQ(DescribeBatch(values), DescribeBatch(store.Presets().at(0).controls));
    NuvPresetInfo info;
    ASSERT_TRUE(store.GetPresetInfo("Headphone_Movie_Default", info));
    EXPECT_EQ(info.author, "first");
}

TEST(PresetStore, SetPresetInfoNeverRenames)
{
    NuvXMLPresetFile store;
    ASSERT_TRUE(store.SetPreset("P", nullptr, true));
    EXPECT_FALSE(store.SetPresetInfo("P", {0, "Q", "shown", "", ""}));
    EXPECT_FALSE(store.SetPresetInfo("Q", {0, "Q", "shown", "", ""}));
    ASSERT_TRUE(store.SetPresetInfo("P", {0, "P", "shown", "k", "me"}));
    NuvPresetInfo info;
    ASSERT_TRUE(store.GetPresetInfo("P", info));
    EXPECT_EQ(info.displayName, "shown");
    EXPECT_EQ(info.author, "me");
}

TEST(PresetStore, CopyFromRenumbersInOrder)
{
    NuvXMLPresetFile source;
    for (const char* name : {"p0", "p1", "p2", "p3", "p4", "p5"})
    {
        const auto values = Batch({{std::string("A-") + name, 1}});
        source.SetPreset(name, &values, true);
        source.SetPresetInfo(name, {0, name, std::string("shown ") + name, "kw", "au"});
    }
    for (const char* name : {"p1", "p3", "p4"})
        source.DeletePreset(name);
    source.SetControlFilter({"A-p0"});

    NuvXMLPresetFile copy;
    copy.SetPreset("old", nullptr, true);
    copy.CopyFrom(source);
    EXPECT_EQ(Listing(copy), (Lines{"0:p0", "1:p2", "2:p5"}));
    NuvPresetInfo info;
    ASSERT_TRUE(copy.GetPresetInfo("p5", info));
    EXPECT_EQ(info.number, 2);
    EXPECT_EQ(info.displayName, "shown p5");
    EXPECT_EQ(info.keywords, "kw");
    EXPECT_EQ(DescribeBatch(copy.Presets().at(2).controls), (Lines{"A-p5=i:1"}));
    EXPECT_EQ(copy.ControlFilter(), (NuvStringList{"A-p0"}));
}

TEST(PresetStore, SaveKeepsTheLoadedPathAndRoundTrips)
{
    ScratchFolder folder(L"store-save");
    NuvXMLPresetFile store;
    ASSERT_TRUE(store.Load(FixturePath("golden.xml")));
    std::string loaded;
    store.GetFileName(loaded);
    EXPECT_EQ(loaded, FixturePath("golden.xml"));

    const std::wstring copyPath = folder.File(L"copy.xml");
    ASSERT_TRUE(store.Save(Utf8(copyPath)));
    store.GetFileName(loaded);
    EXPECT_EQ(loaded, FixturePath("golden.xml"));
    EXPECT_EQ(ReadBytes(copyPath), ReadFixture(L"golden.xml"));
}

TEST(PresetStore, FailedLoadForgetsThePathAndKeepsOnlyPresetsThatEndedBeforeTheDamage)
{
    ScratchFolder folder(L"store-broken");
    const struct
    {
        const char* what;
        const char* document; // null: no file
        Lines presets;        // what the store holds after the load
    } cases[] = {
        {"missing", nullptr, {}},
        {"cut before the root's end", "<presetlist><preset><name>A</name><control name=\"X\">1</control></preset>",
         {"0:A", "X=i:1"}},
        // The second preset's control came before the damage, its end tag never did.
        {"cut inside the second preset",
         "<presetlist><preset><name>A</name><control name=\"X\">1</control></preset>"
         "<preset><name>B</name><control name=\"Y\">2</control>",
         {"0:A", "X=i:1"}},
        {"a bad token after the first preset",
         "<presetlist><preset><name>A</name><control name=\"X\">1</control></preset><preset><name>B</"
         "name><&></preset></presetlist>",
         {"0:A", "X=i:1"}},
        {"cut inside the first preset", "<presetlist><preset><name>A</name><control name=\"X\">1</control>", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::wstring path = folder.File(L"broken.xml");
        ::DeleteFileW(path.c_str());
        if (c.document)
        {
            ASSERT_TRUE(nuv::WriteFileAtomically(path, std::string(c.document)));
        }
        NuvXMLPresetFile store;
        ASSERT_TRUE(store.Load(FixturePath("golden.xml")));
        EXPECT_FALSE(store.Load(Utf8(path)));
        Lines presets;
        for (const auto& [number, record] : store.Presets())
        {
            presets.push_back(std::to_string(number) + ":" + record.info.name);
            for (const std::string& control : DescribeBatch(record.controls))
                presets.push_back(control);
        }
        EXPECT_EQ(presets, c.presets);
        std::string loaded = "x";
        store.GetFileName(loaded);
        EXPECT_EQ(loaded, "");
    }
    NuvXMLPresetFile store;
    EXPECT_FALSE(store.Load(""));
}

TEST(PresetStore, ADocumentInMemoryLoadsAsTheSameBytesInAFile)
{
    // The installer's starts take a skin's settings from its archive: what
    // they write must be what the copy in a file gave.
    const struct
    {
        const char* fixture;
        NuvStringList filter;
    } cases[] = {{"golden.xml", {}},
                 {"duplicates.xml", {"AURGLOB-Global Enable"}},
                 {"mixed-case.xml", {}},
                 {"app-controls.xml", {}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        const std::wstring wide(c.fixture, c.fixture + std::char_traits<char>::length(c.fixture));
        NuvXMLPresetFile fromFile, fromMemory;
        fromFile.SetControlFilter(c.filter);
        fromMemory.SetControlFilter(c.filter);
        ASSERT_TRUE(fromFile.Load(FixturePath(c.fixture)));
        ASSERT_TRUE(fromMemory.LoadDocument(ReadFixture(wide.c_str())));
        EXPECT_FALSE(fromMemory.Presets().empty());
        EXPECT_EQ(FormatPresetList(fromMemory.Presets()), FormatPresetList(fromFile.Presets()));
        std::string path = "x";
        fromMemory.GetFileName(path);
        EXPECT_EQ(path, "");
    }

    // A damaged document leaves nothing of an earlier load, as a damaged file does.
    NuvXMLPresetFile store;
    ASSERT_TRUE(store.Load(FixturePath("golden.xml")));
    EXPECT_FALSE(store.LoadDocument("<presetlist><preset><name>A</name><control name=\"X\">1</control></preset>"));
    EXPECT_TRUE(store.Presets().empty());
    std::string path = "x";
    store.GetFileName(path);
    EXPECT_EQ(path, "");
}

TEST(PresetStore, FirstSaveOverABrokenFileKeepsItAsBad)
{
    ScratchFolder folder(L"store-bad");
    const std::wstring path = folder.File(L"user.xml");
    const std::string damaged = ReadFixture(L"golden.xml").substr(0, 200);
    ASSERT_TRUE(nuv::WriteFileAtomically(path, damaged));

    NuvXMLPresetFile store;
    ASSERT_FALSE(store.Load(Utf8(path)));
    ASSERT_TRUE(store.SetPreset("Internal_Music_User", nullptr, true));
    ASSERT_TRUE(store.Save(Utf8(path)));
    EXPECT_EQ(ReadBytes(path + L".bad"), damaged);

    // Only the first save keeps it: the next one must not overwrite the kept
    // file with the program's own output.
    ASSERT_TRUE(store.Save(Utf8(path)));
    EXPECT_EQ(ReadBytes(path + L".bad"), damaged);
    NuvXMLPresetFile reread;
    ASSERT_TRUE(reread.Load(Utf8(path)));
    EXPECT_EQ(Listing(reread), (Lines{"0:Internal_Music_User"}));

    // A file that was merely missing leaves nothing to keep.
    const std::wstring fresh = folder.File(L"fresh.xml");
    ASSERT_FALSE(store.Load(Utf8(fresh)));
    ASSERT_TRUE(store.Save(Utf8(fresh)));
    EXPECT_EQ(folder.Entries(), (std::vector<std::wstring>{L"fresh.xml", L"user.xml", L"user.xml.bad"}));
}

TEST(PresetStore, ALoadThatReadsTheFileLiftsItsKeeping)
{
    ScratchFolder folder(L"store-relief");
    const std::wstring path = folder.File(L"user.xml");
    ASSERT_TRUE(nuv::WriteFileAtomically(path, ReadFixture(L"golden.xml").substr(0, 200)));
    NuvXMLPresetFile store;
    ASSERT_FALSE(store.Load(Utf8(path)));

    // Mended by hand since: the store now holds what the file holds, and the
    // older copy a ".bad" may hold is worth more than this one.
    ASSERT_TRUE(nuv::WriteFileAtomically(path, ReadFixture(L"golden.xml")));
    ASSERT_TRUE(store.Load(Utf8(path)));
    ASSERT_TRUE(store.SetPreset("Internal_Music_User", nullptr, true));
    ASSERT_TRUE(store.Save(Utf8(path)));
    EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"user.xml"});
}

TEST(PresetStore, ABrokenFileThatCannotBeKeptIsNotReplaced)
{
    ScratchFolder folder(L"store-unkept");
    // The copy's name, four characters longer, is one the file system
    // refuses (a folder entry holds at most 255).
    const std::wstring path = folder.File(std::wstring(248, L'u') + L".xml");
    const std::string damaged = ReadFixture(L"golden.xml").substr(0, 200);
    ASSERT_TRUE(nuv::WriteFileAtomically(path, damaged));

    NuvXMLPresetFile store;
    ASSERT_FALSE(store.Load(Utf8(path)));
    ASSERT_TRUE(store.SetPreset("Internal_Music_User", nullptr, true));
    EXPECT_FALSE(KeepBrokenPresetFile(Utf8(path)));
    EXPECT_FALSE(store.Save(Utf8(path)));
    EXPECT_FALSE(store.Save(Utf8(path)));
    EXPECT_EQ(ReadBytes(path), damaged);
    EXPECT_EQ(folder.Entries().size(), 1u);

    // Nothing there: nothing to keep.
    EXPECT_TRUE(KeepBrokenPresetFile(Utf8(folder.File(L"absent.xml"))));
    EXPECT_TRUE(KeepBrokenPresetFile(Utf8(folder.File(L"absent\\user.xml"))));
}

// A damaged file of waiting changes gives the presets it holds whole, over
// the file, and goes once a save has written them there and a copy keeps it
// aside with the file's own copies; while no copy can be made, it stays.
TEST(PresetStore, DamagedWaitingChangesGiveTheirWholePresetsAndAreKeptAside)
{
    ScratchFolder folder(L"store-waiting-bad");
    const std::wstring path = folder.File(L"user.xml");
    const std::wstring waiting = path + L".unsaved";
    ASSERT_TRUE(nuv::WriteFileAtomically(path, OnePresetDocument("<control name=\"X\">1</control>", "P")));
    NuvXMLPresetFile earlierRun;
    const NuvUTSControlSettings p{{"X", 0}};
    const NuvUTSControlSettings q{{"Y", 7}, {"Z", 8}};
    ASSERT_TRUE(earlierRun.SetPreset("P", &p, true));
    ASSERT_TRUE(earlierRun.SetPreset("Q", &q, true));
    const std::string whole = FormatPresetList(earlierRun.Presets());
    // Cut inside the second preset's controls.
    const std::string damaged = whole.substr(0, whole.find("Z"));
    ASSERT_TRUE(nuv::WriteFileAtomically(waiting, damaged));

    NuvXMLPresetFile store;
    {
        const nuv::testing::ScopedSeam<KeepBrokenFaultHook> refused(&SetKeepBrokenFaultHookForTesting,
                                                                   [](const std::wstring&) -> unsigned long {
                                                                       return ERROR_DISK_FULL;
                                                                   });
        ASSERT_TRUE(store.Load(Utf8(path)));
        EXPECT_EQ(Listing(store), (Lines{"0:P"}));
        EXPECT_EQ(DescribeBatch(store.Presets().at(0).controls), (Lines{"X=i:0"}));
        ASSERT_TRUE(store.Save(Utf8(path)));
        EXPECT_EQ(ReadBytes(waiting), damaged);
    }
    ASSERT_TRUE(store.Save(Utf8(path)));
    EXPECT_EQ(ParseToLines(ReadBytes(path)), (Lines{"C 0 X=i:0", "H 0 P|||"}));
    EXPECT_EQ(ReadBytes(path + L".bad"), damaged);
    EXPECT_EQ(folder.Entries(), (std::vector<std::wstring>{L"user.xml", L"user.xml.bad"}));
}

TEST(PresetFilePath, FitsWhenItsTemporaryAndEveryFileBesideItFit)
{
    const struct
    {
        size_t folder; // characters before the last backslash, "C:" included
        size_t name;   // characters after it
        bool fits;
    } cases[] = {
        // A long name: what is written beside it is the longer path, the
        // waiting changes (".unsaved") longer than the last copy (".bad999").
        {2, 248, true}, // 251 characters, 259 for the waiting changes
        {2, 249, false}, // ".bad" and ".bad12" would fit, ".bad999" not
        {100, 150, true},
        {100, 151, false},
        // A short name deep down: the temporary ("~nuv" and 8 hex digits) is.
        {246, 3, true}, // temporary 259, waiting changes 258
        {247, 3, false},
    };
    for (const auto& c : cases)
    {
        const std::string path = "C:" + std::string(c.folder - 2, 'f') + "\\" + std::string(c.name, 'n');
        EXPECT_EQ(PresetFilePathFits(path), c.fits) << c.folder << " + " << c.name;
    }
    // Counted in characters, not in UTF-8 bytes: 251 characters, 298 bytes.
    EXPECT_TRUE(PresetFilePathFits("C:\\" + std::string(200, 'f') + "\\" + Utf8(std::wstring(47, L'\u00e9'))));
    EXPECT_FALSE(PresetFilePathFits(""));
}

namespace
{
nuv::AtomicWriteStep g_failingStep;
bool FailOneStep(nuv::AtomicWriteStep step)
{
    return step == g_failingStep;
}
} // namespace

TEST(PresetStore, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    ScratchFolder folder(L"store-atomic");
    const std::wstring path = folder.File(L"user.xml");
    NuvXMLPresetFile store;
    ASSERT_TRUE(store.Load(FixturePath("golden.xml")));
    ASSERT_TRUE(store.Save(Utf8(path)));
    const std::string before = ReadBytes(path);
    ASSERT_TRUE(store.SetPreset("Another", nullptr, true));

    for (nuv::AtomicWriteStep step :
         {nuv::AtomicWriteStep::Write, nuv::AtomicWriteStep::Close, nuv::AtomicWriteStep::Move})
    {
        g_failingStep = step;
        nuv::SetAtomicWriteFaultHookForTesting(&FailOneStep);
        EXPECT_FALSE(store.Save(Utf8(path))) << "step " << static_cast<int>(step);
        nuv::SetAtomicWriteFaultHookForTesting(nullptr);
        EXPECT_EQ(ReadBytes(path), before) << "step " << static_cast<int>(step);
        EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"user.xml"}) << "step " << static_cast<int>(step);
    }
    EXPECT_FALSE(store.Save(Utf8(folder.File(L"no such folder\\user.xml"))));
    EXPECT_TRUE(store.Save(Utf8(path)));
    EXPECT_NE(ReadBytes(path), before);
}

namespace
{
bool FailEveryWrite(nuv::AtomicWriteStep)
{
    return true;
}
} // namespace

// The way out's last save over a file held open by another program: what
// cannot go to the file waits beside it, in a side file numbered after any
// there (one that cannot be read too), unless that cannot be written either:
// then nothing beside the file changes and the file is noted for the user.
TEST(PresetStore, TheWayOutKeepsBesideTheFileWhatItCannotSave)
{
    const struct
    {
        const char* what;
        bool writesFail;
        bool waitingUnreadable; // changes of an earlier run wait there, kept from this program
        NuvPresetKeep kept;
    } cases[] = {
        {"the file held", false, false, NuvPresetKeep::KeptBeside},
        {"nothing can be written", true, false, NuvPresetKeep::Lost},
        {"earlier changes wait there, unreadable", false, true, NuvPresetKeep::KeptBeside},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScratchFolder folder(L"store-way-out");
        const std::wstring path = folder.File(L"user.xml");
        const std::wstring waiting = path + L".unsaved";
        ASSERT_TRUE(nuv::WriteFileAtomically(path, ReadFixture(L"golden.xml")));
        const std::string earlierWaiting = OnePresetDocument("<control name=\"Y\">7</control>", "Earlier");
        if (c.waitingUnreadable)
        {
            ASSERT_TRUE(nuv::WriteFileAtomically(waiting, earlierWaiting));
        }
        std::optional<nuv::testing::RefusedRead> refused;
        if (c.waitingUnreadable)
            refused.emplace(waiting);

        NuvXMLPresetFile store;
        {
            const nuv::ScopedFile held = nuv::testing::HoldWithoutSharing(path);
            ASSERT_TRUE(held);
            ASSERT_FALSE(store.Load(Utf8(path)));
            const NuvUTSControlSettings change{{"AURGLOB-Global Enable", 0}};
            ASSERT_TRUE(store.SetPreset("Internal_Music_Default", &change, true));
            std::optional<nuv::testing::ScopedSeam<nuv::AtomicWriteFaultHook>> fault;
            if (c.writesFail)
                fault.emplace(&nuv::SetAtomicWriteFaultHookForTesting, &FailEveryWrite);
            EXPECT_EQ(store.SaveOrKeepBeside(Utf8(path)), c.kept);
        }
        refused.reset();
        EXPECT_EQ(ReadBytes(path), ReadFixture(L"golden.xml"));
        const std::vector<std::string> unkept = TakeUnkeptPresetFiles();
        if (c.kept == NuvPresetKeep::Lost)
        {
            EXPECT_EQ(unkept, std::vector<std::string>{Utf8(path)});
            EXPECT_EQ(ReadBytes(waiting), c.waitingUnreadable ? earlierWaiting : "<unreadable>");
            continue;
        }
        EXPECT_TRUE(unkept.empty());
        // Only what this run changed, read at the next load over the file
        // (and over what waits there before it), and gone once a save has
        // written it there.
        const std::wstring side = c.waitingUnreadable ? path + L".unsaved2" : waiting;
        EXPECT_EQ(ParseToLines(ReadBytes(side)),
                  (Lines{"C 0 AURGLOB-Global Enable=i:0", "H 0 Internal_Music_Default|||"}));
        if (c.waitingUnreadable)
        {
            EXPECT_EQ(ReadBytes(waiting), earlierWaiting);
        }
        NuvXMLPresetFile next;
        ASSERT_TRUE(next.Load(Utf8(path)));
        EXPECT_EQ(DescribeBatch(next.Presets().at(0).controls),
                  (Lines{"AURGLOB-Global Enable=i:0", "AURGLOB-Speaker Type=t:AURGLOB-Internal"}));
        EXPECT_EQ(next.FindPreset("Earlier") != nullptr, c.waitingUnreadable);
        ASSERT_TRUE(next.Save(Utf8(path)));
        EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"user.xml"});
    }
}
