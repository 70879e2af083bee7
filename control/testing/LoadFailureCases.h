#pragma once
// The ways a file that the panel rewrites whole (the settings file, the
// application controls, the user preset files) can fail to load, start after
// start, and what the saves must leave of it. Each store's tests walk the
// same table with a small adapter, so the three files are held to one rule:
// only a file that is not there starts fresh; one that is there but could not
// be read is read again before it is saved over, and never replaced while it
// cannot be; a damaged one is kept aside, each time under a name of its own,
// and the presets it holds whole stay; what the way out cannot write waits
// beside the file, in side files numbered in the order they were written,
// for the next load, and nothing is lost on the way. What waits there is held
// to the same rule (held open at the load, damaged), comes in the order of
// its numbers, whatever the file times tell, and never wins over what the
// user changed after it.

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

#include "NuvPresetFileIO.h"
#include "NuvPresetStore.h"
#include "NuvScopedSeam.h"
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
    // The file's bytes before the first start: the user's earlier presets,
    // at least four of them.
    virtual std::string Earlier() const = 0;
    virtual Change ChangeOf(int n) const = 0;
    // A change number n in a control that no ChangeOf touches.
    virtual Change UnrelatedChangeOf(int n) const = 0;
    // A change number n in one of two controls the earlier file holds
    // (which: 0 or 1), none of them UnrelatedChangeOf's.
    virtual Change HeldChangeOf(int n, int which) const = 0;
    virtual std::wstring Path() const = 0;
    // Loads the store from the file, ignoring the result as the program does.
    virtual void Load() = 0;
    // A change by the user, saved as the program saves it.
    virtual void ChangeAndSave(const Change& change) = 0;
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

enum class Damage
{
    None,
    Halved,           // cut to its first half
    AfterThirdPreset, // cut inside its fourth preset
    InItsEndTag       // cut inside its last end tag: every preset whole
};

// What the file's last-write time says before a start, against the clock
// and the changes waiting beside it: none of it may count.
enum class FileTime
{
    AsWritten,
    AheadOfTheClock,       // a day ahead: a clock corrected back
    BehindTheWaiting,      // a day before the changes waiting beside it
    SameAsTheWaiting       // the same tick (FAT's two seconds)
};

// One start: a load, one change by the user, the way out.
struct Start
{
    AtLoad atLoad = AtLoad::Readable;
    // The other program holds the file when the change is saved: still
    // (HeldOpen), or from just after the load on.
    bool heldAtSave = false;
    Damage damage = Damage::None;   // done to the file before the start
    bool heldAtExit = false;        // ... and still at the way out (with heldAtSave)
    bool copyAsideRefused = false;  // no copy of the file can be made in this start (a full disk)
    // The changes an earlier start left beside the file ("<file>.unsaved"),
    // opened without sharing by another program while the load runs ...
    bool waitingHeldAtLoad = false;
    bool waitingHeldAtExit = false; // ... and still at the way out
    Damage waitingDamage = Damage::None; // done to them before the start
    // Done to the file after a load that could not read it (HeldOpen),
    // before the change is saved: the save finds it damaged.
    Damage damageAfterLoad = Damage::None;
    bool unrelatedChange = false; // the change is UnrelatedChangeOf
    int heldControl = -1;         // the change is HeldChangeOf(n, heldControl)
    // The changes waiting beside the file stay held until just after the
    // change is saved (with waitingHeldAtLoad).
    bool waitingHeldAtSave = false;
    bool waitingReadOnly = false; // made read-only before the start (after waitingDamage)
    FileTime fileTime = FileTime::AsWritten; // set before the start
};

struct Case
{
    const char* what;
    Before before;
    std::vector<Start> starts;
    // What the file holds after the last start, loaded as the next start
    // loads it: "nothing", "earlier" (not rewritten), "earlier and changes"
    // (every earlier preset and every change), "changes" (only the presets
    // changed since the file was last damaged or missing), "whole and
    // changes" (only the presets the last damaged file held whole, and the
    // changes since), "damaged N" (as start N found it).
    const char* file;
    // What "<file>.bad", "<file>.bad2", ... hold: "damaged N" for the file,
    // or the changes waiting beside it, as start N (from 1) damaged them,
    // "waiting after N" for the changes waiting beside it as start N left
    // them; no further copy is there.
    std::vector<const char*> kept;
    // What the side files ("<file>.unsaved", "<file>.unsaved2", ...), the
    // changes that could not be written into the file, hold together, laid
    // over each other in their numbers' order ("damaged N" when only one is
    // there and it is as start N damaged it).
    const char* waiting = "nothing";
};

inline const Start kHeld{AtLoad::HeldOpen};
inline const Start kHeldUntilAfterExit{AtLoad::HeldOpen, true, Damage::None, true};
inline const Start kHalved{AtLoad::Readable, false, Damage::Halved};
// Its changes wait beside the file: every preset of the file and the change.
inline const Start kHeldFromTheChangeUntilAfterExit{AtLoad::Readable, true, Damage::None, true};

inline const Case kCases[] = {
    {"missing", Before::Missing, {{}}, "changes", {}},
    {"missing folder", Before::MissingFolder, {{}}, "changes", {}},
    {"readable", Before::Earlier, {{}}, "earlier and changes", {}},
    {"damaged", Before::Earlier, {kHalved}, "whole and changes", {"damaged 1"}},
    {"damaged after its third preset", Before::Earlier, {{AtLoad::Readable, false, Damage::AfterThirdPreset}},
     "whole and changes", {"damaged 1"}},
    {"held open while it loads", Before::Earlier, {kHeld}, "earlier and changes", {}},
    // The save waits; the way out writes it.
    {"held open while it loads and saves", Before::Earlier, {{AtLoad::HeldOpen, true}}, "earlier and changes", {}},
    {"closed to this user", Before::Earlier, {{AtLoad::ReadRefused}}, "earlier and changes", {}},
    {"held open at two starts in a row", Before::Earlier, {kHeld, kHeld}, "earlier and changes", {}},
    {"held open, then readable", Before::Earlier, {kHeld, {}}, "earlier and changes", {}},
    {"held open until the way out, then at the next load", Before::Earlier, {{AtLoad::HeldOpen, true}, kHeld},
     "earlier and changes", {}},
    // The change waits beside the file, and the next start that can write
    // the file writes it there.
    {"still held open after the way out", Before::Earlier, {kHeldUntilAfterExit}, "earlier", {}, "changes"},
    {"still held open after the way out, then readable", Before::Earlier, {kHeldUntilAfterExit, {}},
     "earlier and changes", {}},
    {"still held open after the way out, then at the next load", Before::Earlier, {kHeldUntilAfterExit, kHeld},
     "earlier and changes", {}},
    {"still held open after two ways out in a row", Before::Earlier, {kHeldUntilAfterExit, kHeldUntilAfterExit},
     "earlier", {}, "changes"},
    {"damaged at two starts in a row", Before::Earlier, {kHalved, kHalved}, "whole and changes",
     {"damaged 1", "damaged 2"}},
    // Never replaced while no copy keeps it: the change waits beside it.
    {"damaged, and no copy aside can be made", Before::Earlier,
     {{AtLoad::Readable, false, Damage::Halved, false, true}}, "damaged 1", {}, "changes"},
    {"damaged, and no copy aside can be made until the next start", Before::Earlier,
     {{AtLoad::Readable, false, Damage::Halved, false, true}, {}}, "whole and changes", {"damaged 1"}},
    // Read back at the save: its whole presets stay.
    {"held open while it loads, then damaged before the save", Before::Earlier,
     {{.atLoad = AtLoad::HeldOpen, .damageAfterLoad = Damage::AfterThirdPreset}}, "whole and changes",
     {"damaged 1"}},
    // What the user changed later wins over what an earlier run left, when
    // the changes that wait could not be read at the next start: taken at
    // its first save, under its change ...
    {"changes waiting beside it held open while it loads, then a plain start", Before::Earlier,
     {kHeldFromTheChangeUntilAfterExit, {.waitingHeldAtLoad = true}, {.unrelatedChange = true}},
     "earlier and changes", {}},
    // ... or, while they cannot be read, never laid over the file saved since.
    {"changes waiting beside it held open until after the way out, then a plain start", Before::Earlier,
     {kHeldFromTheChangeUntilAfterExit,
      {.waitingHeldAtLoad = true, .waitingHeldAtExit = true},
      {.unrelatedChange = true}},
     "earlier and changes", {}},
    // Two holds in a row: the file at the first way out, the changes it
    // left at the next load; each start changes a control of its own that
    // the file holds, and both stay.
    {"the file held at the way out, then the changes waiting beside it held at the load and the save",
     Before::Earlier,
     {{.heldAtSave = true, .heldAtExit = true, .heldControl = 0},
      {.waitingHeldAtLoad = true, .heldControl = 1, .waitingHeldAtSave = true},
      {.unrelatedChange = true}},
     "earlier and changes", {}},
    {"the file held at the way out, then the changes waiting beside it held until after the way out",
     Before::Earlier,
     {{.heldAtSave = true, .heldAtExit = true, .heldControl = 0},
      {.waitingHeldAtLoad = true, .waitingHeldAtExit = true, .heldControl = 1},
      {.unrelatedChange = true}},
     "earlier and changes", {}},
    // File times tell nothing of the order.
    {"the file's time ahead of the clock", Before::Earlier,
     {{.heldAtSave = true, .heldAtExit = true, .heldControl = 0},
      {.unrelatedChange = true, .fileTime = FileTime::AheadOfTheClock}},
     "earlier and changes", {}},
    {"the file saved after the changes waiting beside it, its time behind theirs", Before::Earlier,
     {{.heldAtSave = true, .heldAtExit = true, .heldControl = 0},
      {.waitingHeldAtLoad = true, .waitingHeldAtExit = true, .heldControl = 0},
      {.unrelatedChange = true, .fileTime = FileTime::BehindTheWaiting}},
     "earlier and changes", {}},
    {"the file saved after the changes waiting beside it, at the same time", Before::Earlier,
     {{.heldAtSave = true, .heldAtExit = true, .heldControl = 0},
      {.waitingHeldAtLoad = true, .waitingHeldAtExit = true, .heldControl = 0},
      {.unrelatedChange = true, .fileTime = FileTime::SameAsTheWaiting}},
     "earlier and changes", {}},
    {"held open through three starts, its time ahead of the clock", Before::Earlier,
     {{.atLoad = AtLoad::HeldOpen, .heldAtSave = true, .heldAtExit = true, .heldControl = 0,
       .fileTime = FileTime::AheadOfTheClock},
      {.atLoad = AtLoad::HeldOpen, .heldAtSave = true, .heldAtExit = true, .heldControl = 0,
       .fileTime = FileTime::AheadOfTheClock},
      {.atLoad = AtLoad::HeldOpen, .heldAtSave = true, .heldAtExit = true, .heldControl = 0,
       .fileTime = FileTime::AheadOfTheClock},
      {.unrelatedChange = true}},
     "earlier and changes", {}},
    // Damaged changes give their whole presets and are kept aside, once
    // however often they are found, and never keep the changes of a later
    // way out from waiting there; once in the file, one that cannot be
    // removed never comes back over a later change.
    {"changes waiting beside it damaged and read-only, over three starts", Before::Earlier,
     {{.heldAtSave = true, .heldAtExit = true, .heldControl = 0},
      {.waitingDamage = Damage::InItsEndTag, .unrelatedChange = true, .waitingReadOnly = true},
      {.heldControl = 0},
      {.unrelatedChange = true}},
     "earlier and changes", {"damaged 2"}, "damaged 2"},
    {"changes waiting beside it damaged", Before::Earlier,
     {kHeldFromTheChangeUntilAfterExit, {.waitingDamage = Damage::InItsEndTag}}, "earlier and changes", {"damaged 2"}},
    {"changes waiting beside it damaged, and the file held open after the way out", Before::Earlier,
     {kHeldFromTheChangeUntilAfterExit,
      {.atLoad = AtLoad::HeldOpen, .heldAtSave = true, .heldAtExit = true, .waitingDamage = Damage::InItsEndTag}},
     "earlier", {"damaged 2"}, "whole and changes"},
};

inline std::wstring WaitingChanges(const std::wstring& path, unsigned number = 1)
{
    return path + L".unsaved" + (number == 1 ? std::wstring() : std::to_wstring(number));
}

// The side files there are beside path, in their numbers' order.
inline std::vector<std::wstring> SideFiles(const std::wstring& path)
{
    std::vector<std::wstring> sides;
    for (unsigned number = 1; number <= 20; ++number)
    {
        if (nuv::testing::FileExists(WaitingChanges(path, number)))
            sides.push_back(WaitingChanges(path, number));
    }
    return sides;
}

inline void SetWriteTime(const std::wstring& path, const FILETIME& time)
{
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &time));
    ::CloseHandle(file);
}

inline FILETIME WriteTimeOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    return data.ftLastWriteTime;
}

inline FILETIME DaysFrom(FILETIME time, int days)
{
    ULARGE_INTEGER value{};
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    value.QuadPart += static_cast<ULONGLONG>(static_cast<LONGLONG>(days) * 24 * 3600 * 10000000LL);
    return {value.LowPart, value.HighPart};
}

// The file as damage leaves it.
inline std::string Damaged(const std::string& whole, Damage damage)
{
    if (damage == Damage::Halved)
        return whole.substr(0, whole.size() / 2);
    if (damage == Damage::InItsEndTag)
    {
        const size_t end = whole.rfind("</");
        return end == std::string::npos ? "<no end tag>" : whole.substr(0, end + 4);
    }
    size_t third = 0;
    for (int n = 0; n < 3 && third != std::string::npos; ++n)
        third = whole.find("</preset>", third + 1);
    const size_t fourth = third == std::string::npos ? third : whole.find("</preset>", third + 1);
    if (fourth == std::string::npos)
        return "<fewer than four presets>";
    return whole.substr(0, (third + fourth) / 2);
}

// A copy aside refused as a full disk refuses it.
inline unsigned long RefuseCopyAside(const std::wstring&)
{
    return ERROR_DISK_FULL;
}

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

// The presets a damaged document holds whole, up to the last preset end tag
// before the cut, as a document of their own.
inline Holdings WholeBeforeDamage(const std::string& damaged)
{
    const size_t end = damaged.rfind("</preset>");
    if (end == std::string::npos)
        return {};
    return HoldingsOf(damaged.substr(0, end + 9) + "</presetlist>").value_or(Holdings{{"<unparsed>", ""}});
}

// "nothing", "earlier", "damaged N", "earlier and changes", "changes",
// "whole and changes", or the file's holdings.
inline std::string DescribeBytes(const std::string& bytes, const std::string& earlier,
                                 const std::vector<std::string>& damaged,
                                 const std::vector<RewrittenFile::Change>& changes)
{
    if (bytes == earlier)
        return "earlier";
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        if (bytes == damaged[i])
            return "damaged " + std::to_string(i + 1);
    }
    const std::optional<Holdings> holdings = HoldingsOf(bytes);
    if (!holdings)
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
    // After a damage: the last damaged file's whole presets (none when it
    // was cut inside its first), a change winning over them.
    const auto lastDamaged = std::find_if(damaged.rbegin(), damaged.rend(),
                                          [](const std::string& d) { return d != "<not damaged>"; });
    if (lastDamaged != damaged.rend())
    {
        const Holdings whole = WholeBeforeDamage(*lastDamaged);
        Holdings wanted = changed;
        wanted.insert(whole.begin(), whole.end());
        const bool onlyThose = std::all_of(holdings->begin(), holdings->end(), [&](const auto& entry) {
            return wanted.count(PresetOf(entry.first) + "/") != 0;
        });
        if (holds(wanted) && onlyThose)
            return "whole and changes";
    }
    if (holds(changed) && onlyChanged)
        return "changes";
    std::string listed;
    for (const auto& [key, value] : *holdings)
        listed += key + "=" + value + ";";
    return listed;
}

inline std::string Describe(const std::wstring& path, const std::string& earlier,
                            const std::vector<std::string>& damaged, const std::vector<RewrittenFile::Change>& changes)
{
    if (!nuv::testing::FileExists(path))
        return "nothing";
    return DescribeBytes(ReadBytes(path), earlier, damaged, changes);
}

// The side files beside path, laid over each other in order, as a load lays
// them over the file.
inline std::string DescribeSideFiles(const std::wstring& path, const std::string& earlier,
                                     const std::vector<std::string>& damaged,
                                     const std::vector<RewrittenFile::Change>& changes)
{
    const std::vector<std::wstring> sides = SideFiles(path);
    if (sides.empty())
        return "nothing";
    if (sides.size() == 1)
        return Describe(sides[0], earlier, damaged, changes);
    NuvXMLPresetFile::PresetMap folded;
    for (const std::wstring& side : sides)
    {
        // A damaged one gives its whole presets.
        std::string bytes = ReadBytes(side);
        NuvXMLPresetFile part;
        if (!part.LoadDocument(bytes))
        {
            const size_t end = bytes.rfind("</preset>");
            bytes = end == std::string::npos ? std::string() : bytes.substr(0, end + 9) + "</presetlist>";
            static_cast<void>(part.LoadDocument(bytes));
        }
        for (const auto& [number, record] : part.Presets())
        {
            const auto there = std::find_if(folded.begin(), folded.end(),
                                            [&](const auto& entry) { return entry.second.info.name == record.info.name; });
            if (there != folded.end())
                there->second.controls.Merge(record.controls);
            else
            {
                const int32_t next = folded.empty() ? 0 : folded.rbegin()->first + 1;
                folded[next] = record;
                folded[next].info.number = next;
            }
        }
    }
    return DescribeBytes(FormatPresetList(folded), earlier, damaged, changes);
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
        std::vector<std::string> waitingAfter;
        for (size_t n = 0; n < c.starts.size(); ++n)
        {
            SCOPED_TRACE("start " + std::to_string(n + 1));
            const Start& start = c.starts[n];
            const std::wstring waiting = WaitingChanges(path);
            if (start.damage != Damage::None)
            {
                damaged.push_back(Damaged(ReadBytes(path), start.damage));
                ASSERT_TRUE(nuv::WriteFileAtomically(path, damaged.back()));
                changes.clear();
            }
            else if (start.waitingDamage != Damage::None)
            {
                // Not one change is counted lost: a case cuts only what the
                // presets of the changes do not need.
                damaged.push_back(Damaged(ReadBytes(waiting), start.waitingDamage));
                ASSERT_TRUE(nuv::WriteFileAtomically(waiting, damaged.back()));
            }
            else
            {
                damaged.push_back("<not damaged>");
            }
            if (start.waitingReadOnly)
            {
                ASSERT_TRUE(::SetFileAttributesW(waiting.c_str(), FILE_ATTRIBUTE_READONLY));
            }
            if (start.fileTime != FileTime::AsWritten)
            {
                FILETIME now{};
                ::GetSystemTimeAsFileTime(&now);
                const FILETIME time = start.fileTime == FileTime::AheadOfTheClock  ? DaysFrom(now, 1)
                                      : start.fileTime == FileTime::BehindTheWaiting ? DaysFrom(WriteTimeOf(waiting), -1)
                                                                                     : WriteTimeOf(waiting);
                SetWriteTime(path, time);
            }
            const std::string before = ReadBytes(path);
            std::optional<nuv::testing::ScopedSeam<KeepBrokenFaultHook>> refused;
            if (start.copyAsideRefused)
                refused.emplace(&SetKeepBrokenFaultHookForTesting, &RefuseCopyAside);

            std::unique_ptr<RewrittenFile> file = make(folder);
            nuv::ScopedFile held;
            if (start.atLoad == AtLoad::HeldOpen)
            {
                held = nuv::testing::HoldWithoutSharing(path);
                ASSERT_TRUE(held);
            }
            const std::string waitingBefore = ReadBytes(waiting);
            nuv::ScopedFile waitingHeld;
            if (start.waitingHeldAtLoad)
            {
                waitingHeld = nuv::testing::HoldWithoutSharing(waiting);
                ASSERT_TRUE(waitingHeld);
            }
            {
                std::optional<nuv::testing::RefusedRead> refused;
                if (start.atLoad == AtLoad::ReadRefused)
                    refused.emplace(path);
                file->Load();
            }
            if (!start.heldAtSave && !start.heldAtExit)
                held.Reset();
            if (start.heldAtSave && !held)
            {
                held = nuv::testing::HoldWithoutSharing(path);
                ASSERT_TRUE(held);
            }
            if (!start.waitingHeldAtExit && !start.waitingHeldAtSave)
                waitingHeld.Reset();
            if (start.damageAfterLoad != Damage::None)
            {
                ASSERT_FALSE(held) << "damaged while it is held";
                damaged.back() = Damaged(ReadBytes(path), start.damageAfterLoad);
                ASSERT_TRUE(nuv::WriteFileAtomically(path, damaged.back()));
                changes.clear();
            }
            if (c.before == Before::MissingFolder && n == 0)
            {
                ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
            }
            const int number = static_cast<int>(n);
            const RewrittenFile::Change change = start.heldControl >= 0 ? file->HeldChangeOf(number, start.heldControl)
                                                 : start.unrelatedChange ? file->UnrelatedChangeOf(number)
                                                                         : file->ChangeOf(number);
            file->ChangeAndSave(change);
            changes.push_back(change);
            if (start.waitingHeldAtSave && !start.waitingHeldAtExit)
            {
                waitingHeld.Reset();
                EXPECT_EQ(ReadBytes(waiting), waitingBefore) << "changes waiting replaced while they could not be read";
            }
            if (start.heldAtSave && !start.heldAtExit)
            {
                held.Reset();
                EXPECT_EQ(ReadBytes(path), before) << "saved over while it could not be read";
            }
            // The way out.
            file.reset();
            if (start.heldAtExit)
            {
                held.Reset();
                EXPECT_EQ(ReadBytes(path), before) << "saved over while it could not be read";
            }
            if (waitingHeld)
            {
                waitingHeld.Reset();
                EXPECT_EQ(ReadBytes(waiting), waitingBefore) << "changes waiting replaced while they could not be read";
            }
            EXPECT_EQ(TakeUnkeptPresetFiles(), std::vector<std::string>()) << "a change was lost";
            waitingAfter.push_back(nuv::testing::FileExists(waiting) ? ReadBytes(waiting) : std::string());
        }

        EXPECT_EQ(Describe(path, earlier, damaged, changes), c.file);
        std::vector<std::wstring> entries{path.substr(folder.size() + 1)};
        EXPECT_EQ(DescribeSideFiles(path, earlier, damaged, changes), c.waiting) << "waiting beside it";
        for (const std::wstring& side : SideFiles(path))
        {
            entries.push_back(side.substr(folder.size() + 1));
            // So that the scratch folder goes.
            ::SetFileAttributesW(side.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        for (size_t i = 0; i < c.kept.size(); ++i)
        {
            std::string kept = Describe(KeptCopy(path, i), earlier, damaged, changes);
            const std::string keptBytes = ReadBytes(KeptCopy(path, i));
            const auto left = std::find(waitingAfter.begin(), waitingAfter.end(), keptBytes);
            if (kept.rfind("damaged ", 0) != 0 && nuv::testing::FileExists(KeptCopy(path, i)) &&
                left != waitingAfter.end())
                kept = "waiting after " + std::to_string(left - waitingAfter.begin() + 1);
            EXPECT_EQ(kept, c.kept[i]) << "copy " << i + 1;
            entries.push_back(KeptCopy(path, i).substr(folder.size() + 1));
        }
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(nuv::testing::FolderEntries(folder), entries);
    }
}
