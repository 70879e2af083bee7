#pragma once
// The ways a file that the panel rewrites whole (the settings file, the
// application controls, the user preset files) can fail to load, and what a
// later save must leave of it. Each store's tests walk the same table with a
// small adapter, so the three files are held to one rule: only a file that is
// not there starts fresh; one that is there but did not load is kept as it is
// or kept aside as "<file>.bad" before it is saved over.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "NuvPresetStore.h"
#include "NuvScratchFolder.h"
#include "PresetTestSupport.h"

// One store over its file, driven as the program drives it.
class RewrittenFile
{
public:
    virtual ~RewrittenFile() = default;
    // The file's bytes before the run: the user's earlier presets.
    virtual std::string Earlier() const = 0;
    // The preset that the user's change goes to.
    virtual std::string ChangedPreset() const = 0;
    virtual std::wstring Path() const = 0;
    // Loads the store from the file, ignoring the result as the program does.
    virtual void Load() = 0;
    // One change by the user, saved as the program saves it.
    virtual void ChangeAndSave() = 0;
};

// Makes the store whose file lies in the given folder.
using RewrittenFileMaker = std::function<std::unique_ptr<RewrittenFile>(const std::wstring& folder)>;

namespace loadfailure
{
enum class Before
{
    Earlier,      // the file with the user's presets
    Damaged,      // its first half only
    Missing,      // no file
    MissingFolder // no folder; made before the save
};

enum class AtLoad
{
    Readable,
    HeldOpen,   // opened without sharing by another program while the load runs
    ReadRefused // denied to this user (injected: Wine does not enforce file DACLs)
};

struct Case
{
    const char* what;
    Before before;
    AtLoad atLoad;
    bool heldAtSave; // the other program still holds the file when the save comes
    const char* file; // what the file holds afterwards
    const char* kept; // what "<file>.bad" holds afterwards
};

inline const Case kCases[] = {
    {"missing", Before::Missing, AtLoad::Readable, false, "change only", "nothing"},
    {"missing folder", Before::MissingFolder, AtLoad::Readable, false, "change only", "nothing"},
    {"readable", Before::Earlier, AtLoad::Readable, false, "earlier and change", "nothing"},
    {"damaged", Before::Damaged, AtLoad::Readable, false, "change only", "damaged"},
    {"held open while it loads", Before::Earlier, AtLoad::HeldOpen, false, "change only", "earlier"},
    {"held open while it loads and saves", Before::Earlier, AtLoad::HeldOpen, true, "earlier", "nothing"},
    {"closed to this user", Before::Earlier, AtLoad::ReadRefused, false, "change only", "earlier"},
};

// The preset names of a document, in order.
inline NuvStringList PresetNames(const std::string& document)
{
    NuvStringList names;
    for (const std::string& line : ParseToLines(document))
    {
        if (line.rfind("H ", 0) == 0)
            names.push_back(line.substr(line.find(' ', 2) + 1, line.find('|') - line.find(' ', 2) - 1));
    }
    return names;
}

// "nothing", "earlier", "damaged", "change only", "earlier and change", or
// the preset names found.
inline std::string Describe(const std::wstring& path, const std::string& earlier, const std::string& damaged,
                            const std::string& changed)
{
    if (!nuv::testing::FileExists(path))
        return "nothing";
    const std::string bytes = ReadBytes(path);
    if (bytes == earlier)
        return "earlier";
    if (bytes == damaged)
        return "damaged";
    const NuvStringList names = PresetNames(bytes);
    if (names == NuvStringList{changed})
        return "change only";
    const NuvStringList earlierNames = PresetNames(earlier);
    const bool keepsEarlier = std::all_of(earlierNames.begin(), earlierNames.end(),
                                          [&](const std::string& name) { return names.Contains(name); });
    if (keepsEarlier && names.Contains(changed))
        return "earlier and change";
    std::string listed;
    for (const std::string& name : names)
        listed += name + ";";
    return listed;
}
} // namespace loadfailure

// Walks every case over a fresh store made by make, each in a scratch folder
// of its own.
inline void WalkLoadFailures(const RewrittenFileMaker& make)
{
    using namespace loadfailure;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        nuv::testing::ScratchFolder scratch(L"load-failure");
        ASSERT_TRUE(scratch.IsReady());
        const std::wstring folder = c.before == Before::MissingFolder ? scratch.File(L"absent") : scratch.Path();
        const std::unique_ptr<RewrittenFile> file = make(folder);
        const std::wstring path = file->Path();
        const std::string earlier = file->Earlier();
        const std::string damaged = earlier.substr(0, earlier.size() / 2);
        if (c.before == Before::Earlier || c.before == Before::Damaged)
        {
            ASSERT_TRUE(nuv::WriteFileAtomically(path, c.before == Before::Earlier ? earlier : damaged));
        }

        nuv::ScopedFile held;
        if (c.atLoad == AtLoad::HeldOpen)
        {
            held = nuv::testing::HoldWithoutSharing(path);
            ASSERT_TRUE(held);
        }
        {
            std::optional<nuv::testing::RefusedRead> refused;
            if (c.atLoad == AtLoad::ReadRefused)
                refused.emplace(path);
            file->Load();
        }
        if (!c.heldAtSave)
            held.Reset();
        if (c.before == Before::MissingFolder)
        {
            ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        }
        file->ChangeAndSave();
        held.Reset();

        EXPECT_EQ(Describe(path, earlier, damaged, file->ChangedPreset()), c.file);
        EXPECT_EQ(Describe(path + L".bad", earlier, damaged, file->ChangedPreset()), c.kept);
    }
}
