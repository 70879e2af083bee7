#pragma once
// The ways a file that the panel rewrites whole (the settings file, the
// application controls, the user preset files) can fail to load, start after
// start, and what the saves must leave of it. Each store's tests walk the
// same table with a small adapter, so the three files are held to one rule:
// only a file that is not there starts fresh; one that is there but could not
// be read is read again before it is saved over, and never replaced while it
// cannot be; a damaged one is kept aside, each time under a name of its own.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NuvPresetStore.h"
#include "NuvScratchFolder.h"
#include "PresetTestSupport.h"

// One run of the program over a store and its file: made at the start,
// destroyed on the way out, doing there what the program does then.
class RewrittenFile
{
public:
    // The user's change number n of the case: the preset it lands in and the
    // control it sets.
    struct Change
    {
        std::string preset;
        NuvUTSControlValue value;
    };

    virtual ~RewrittenFile() = default;
    // The file's bytes before the first start: the user's earlier presets.
    virtual std::string Earlier() const = 0;
    virtual Change ChangeOf(int n) const = 0;
    virtual std::wstring Path() const = 0;
    // Loads the store from the file, ignoring the result as the program does.
    virtual void Load() = 0;
    // Change number n by the user, saved as the program saves it.
    virtual void ChangeAndSave(int n) = 0;
};

// Makes the store whose file lies in the given folder.
using RewrittenFileMaker = std::function<std::unique_ptr<RewrittenFile>(const std::wstring& folder)>;

namespace loadfailure
{
enum class Before
{
    Earlier,      // the file with the user's presets
    Missing,      // no file
    MissingFolder // no folder; made before the first save
};

enum class AtLoad
{
    Readable,
    HeldOpen,   // opened without sharing by another program while the load runs
    ReadRefused // denied to this user (injected: Wine does not enforce file DACLs)
};

// One start: a load, one change by the user, the way out.
struct Start
{
    AtLoad atLoad = AtLoad::Readable;
    bool heldAtSave = false; // the other program still holds the file when the change is saved
    bool damaged = false;    // the file is cut to its first half before the start
};

struct Case
{
    const char* what;
    Before before;
    std::vector<Start> starts;
    // What the file holds after the last start, loaded as the next start
    // loads it: "nothing", "earlier" (not rewritten), "earlier and changes"
    // (every earlier preset and every change), "changes" (only the presets
    // changed since the file was last damaged or missing).
    const char* file;
    // What "<file>.bad", "<file>.bad2", ... hold: "damaged N" for the file as
    // start N (from 1) found it; no further copy is there.
    std::vector<const char*> kept;
};

inline const Start kHeld{AtLoad::HeldOpen};

inline const Case kCases[] = {
    {"missing", Before::Missing, {{}}, "changes", {}},
    {"missing folder", Before::MissingFolder, {{}}, "changes", {}},
    {"readable", Before::Earlier, {{}}, "earlier and changes", {}},
    {"damaged", Before::Earlier, {{AtLoad::Readable, false, true}}, "changes", {"damaged 1"}},
    {"held open while it loads", Before::Earlier, {kHeld}, "earlier and changes", {}},
    // The save waits; the way out writes it.
    {"held open while it loads and saves", Before::Earlier, {{AtLoad::HeldOpen, true}}, "earlier and changes", {}},
    {"closed to this user", Before::Earlier, {{AtLoad::ReadRefused}}, "earlier and changes", {}},
    {"held open at two starts in a row", Before::Earlier, {kHeld, kHeld}, "earlier and changes", {}},
    {"held open, then readable", Before::Earlier, {kHeld, {}}, "earlier and changes", {}},
    {"held open until the way out, then at the next load", Before::Earlier, {{AtLoad::HeldOpen, true}, kHeld},
     "earlier and changes", {}},
    {"damaged at two starts in a row", Before::Earlier,
     {{AtLoad::Readable, false, true}, {AtLoad::Readable, false, true}}, "changes", {"damaged 1", "damaged 2"}},
};

inline std::wstring KeptCopy(const std::wstring& path, size_t index)
{
    return path + L".bad" + (index == 0 ? std::wstring() : std::to_wstring(index + 1));
}

// A document's presets as "preset/control" to the value's text ("=i:5"), the
// first of each name, with "preset/" for every preset; none when it does not
// parse.
using Holdings = std::map<std::string, std::string>;
inline std::optional<Holdings> HoldingsOf(const std::string& document)
{
    bool parsed = false;
    const Lines lines = ParseToLines(document, &parsed);
    if (!parsed)
        return std::nullopt;
    // A preset's controls come before its header.
    std::map<std::string, std::string> names;
    for (const std::string& line : lines)
    {
        const size_t number = line.find(' ', 2);
        if (line.rfind("H ", 0) == 0)
            names.emplace(line.substr(2, number - 2), line.substr(number + 1, line.find('|') - number - 1));
    }
    Holdings holdings;
    for (const std::string& line : lines)
    {
        const size_t number = line.find(' ', 2);
        const std::string preset = names[line.substr(2, number - 2)];
        if (line.rfind("H ", 0) == 0)
            holdings.emplace(preset + "/", std::string());
        else
        {
            const size_t equals = line.rfind('=');
            holdings.emplace(preset + "/" + line.substr(number + 1, equals - number - 1), line.substr(equals));
        }
    }
    return holdings;
}

inline std::string PresetOf(const std::string& key)
{
    return key.substr(0, key.find('/'));
}

// "nothing", "earlier", "damaged N", "earlier and changes", "changes", or
// the file's holdings.
inline std::string Describe(const std::wstring& path, const std::string& earlier,
                            const std::vector<std::string>& damaged, const std::vector<RewrittenFile::Change>& changes)
{
    if (!nuv::testing::FileExists(path))
        return "nothing";
    const std::string bytes = ReadBytes(path);
    if (bytes == earlier)
        return "earlier";
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        if (bytes == damaged[i])
            return "damaged " + std::to_string(i + 1);
    }
    // Read as the next start reads it.
    NuvXMLPresetFile next;
    const std::optional<Holdings> holdings = HoldingsOf(bytes);
    if (!next.Load(WideToUtf8(path)) || !holdings)
        return "does not load";
    // Each change as it was last set.
    Holdings changed;
    for (const RewrittenFile::Change& change : changes)
    {
        changed[change.preset + "/" + change.value.m_name] =
            RecordingLoader::Describe(change.value).substr(change.value.m_name.size());
        changed[change.preset + "/"] = std::string();
    }
    const auto holds = [&](const Holdings& wanted) {
        return std::all_of(wanted.begin(), wanted.end(), [&](const auto& entry) {
            const auto found = holdings->find(entry.first);
            return found != holdings->end() && found->second == entry.second;
        });
    };
    // A change wins over the earlier value of its control.
    Holdings everything = changed;
    if (const std::optional<Holdings> before = HoldingsOf(earlier))
        everything.insert(before->begin(), before->end());
    if (everything.size() > changed.size() && holds(everything))
        return "earlier and changes";
    const bool onlyChanged = std::all_of(holdings->begin(), holdings->end(), [&](const auto& entry) {
        return changed.count(PresetOf(entry.first) + "/") != 0;
    });
    if (holds(changed) && onlyChanged)
        return "changes";
    std::string listed;
    for (const auto& [key, value] : *holdings)
        listed += key + "=" + value + ";";
    return listed;
}
} // namespace loadfailure

// Walks every case over fresh stores made by make, each case in a scratch
// folder of its own and each start with a store of its own.
inline void WalkLoadFailures(const RewrittenFileMaker& make)
{
    using namespace loadfailure;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        nuv::testing::ScratchFolder scratch(L"load-failure");
        ASSERT_TRUE(scratch.IsReady());
        const std::wstring folder = c.before == Before::MissingFolder ? scratch.File(L"absent") : scratch.Path();
        std::wstring path;
        std::string earlier;
        {
            const std::unique_ptr<RewrittenFile> probe = make(folder);
            path = probe->Path();
            earlier = probe->Earlier();
        }
        if (c.before == Before::Earlier)
        {
            ASSERT_TRUE(nuv::WriteFileAtomically(path, earlier));
        }

        std::vector<std::string> damaged;
        std::vector<RewrittenFile::Change> changes;
        for (size_t n = 0; n < c.starts.size(); ++n)
        {
            SCOPED_TRACE("start " + std::to_string(n + 1));
            const Start& start = c.starts[n];
            if (start.damaged)
            {
                const std::string whole = ReadBytes(path);
                damaged.push_back(whole.substr(0, whole.size() / 2));
                ASSERT_TRUE(nuv::WriteFileAtomically(path, damaged.back()));
                changes.clear();
            }
            else
            {
                damaged.push_back("<not damaged>");
            }
            const std::string before = ReadBytes(path);

            std::unique_ptr<RewrittenFile> file = make(folder);
            nuv::ScopedFile held;
            if (start.atLoad == AtLoad::HeldOpen)
            {
                held = nuv::testing::HoldWithoutSharing(path);
                ASSERT_TRUE(held);
            }
            {
                std::optional<nuv::testing::RefusedRead> refused;
                if (start.atLoad == AtLoad::ReadRefused)
                    refused.emplace(path);
                file->Load();
            }
            if (!start.heldAtSave)
                held.Reset();
            if (c.before == Before::MissingFolder && n == 0)
            {
                ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
            }
            file->ChangeAndSave(static_cast<int>(n));
            changes.push_back(file->ChangeOf(static_cast<int>(n)));
            if (start.heldAtSave)
            {
                held.Reset();
                EXPECT_EQ(ReadBytes(path), before) << "saved over while it could not be read";
            }
            // The way out.
            file.reset();
        }

        EXPECT_EQ(Describe(path, earlier, damaged, changes), c.file);
        std::vector<std::wstring> entries{path.substr(folder.size() + 1)};
        for (size_t i = 0; i < c.kept.size(); ++i)
        {
            EXPECT_EQ(Describe(KeptCopy(path, i), earlier, damaged, changes), c.kept[i]) << "copy " << i + 1;
            entries.push_back(KeptCopy(path, i).substr(folder.size() + 1));
        }
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(nuv::testing::FolderEntries(folder), entries);
    }
}
