#pragma once
// The file layer under the preset stores: preset list files on disk. Paths are
// UTF-8 and widened here, so folders with names outside the ANSI code page work.
// The header stays free of Windows headers; only its implementation calls Win32.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "NuvPresetListFile.h"

// Replaces the file atomically: a temporary beside it, every write, the flush
// and the close checked, then moved over the target. On failure the old file is
// untouched and no temporary is left; false.
[[nodiscard]] bool WritePresetFile(const NuvXMLPresetFile& store, const std::string& path);


// Reads the whole file and reports records as ParsePresetList does. False
// when the file cannot be read or does not parse; *how (when given) tells which.
// A damaged file has reported the records before its first error, so the
// presets whose end tag comes before it arrive whole. *fingerprint (when
// given) receives PresetFileFingerprint of the bytes read (empty when none).
[[nodiscard]] bool ReadPresetFile(const std::string& path, int32_t wanted, INuvPresetListLoader& loader,
                                  NuvPresetFileRead* how = nullptr, std::string* fingerprint = nullptr);

// Tells two versions of a file's bytes apart (16 hex digits).
std::string PresetFileFingerprint(std::string_view bytes);

// Copies the file aside as "<path>.bad", or, when an earlier copy has that
// name, as "<path>.bad2", "<path>.bad3" and on: a kept copy is never
// replaced, and a copy of the same bytes already there is not made again.
// True when the copy was made, is there already, or there is no file to
// keep; false when a file is there and no copy could be made (also when it
// cannot be read, or every name is taken or too long).
[[nodiscard]] bool KeepBrokenPresetFile(const std::string& path);

// Test seam standing in for a copy aside the system refuses (a full disk, a
// folder closed to the user): asked before each copy with the copy's path; a
// nonzero answer fails that copy with the code. Null removes it.
using KeepBrokenFaultHook = unsigned long (*)(const std::wstring& copy);
void SetKeepBrokenFaultHookForTesting(KeepBrokenFaultHook hook);

// What a run could not write into a preset file waits beside it in side
// files, numbered from 1: "<path>.unsaved" (the name older versions leave),
// then "<path>.unsaved2", "<path>.unsaved3", ... up to kMaxSidePresetFiles.
// Each holds only what its run changed, as a preset list file, with the
// fingerprint of the file it was laid over; the next load lays them over the
// file in their number's order.
inline constexpr unsigned kMaxSidePresetFiles = 99;
std::string SidePresetFilePath(const std::string& path, unsigned number);
// The numbers of the side files there are beside path, ascending: one look
// at the folder, whether the files can be opened or not (a held one counts).
std::vector<unsigned> ListSidePresetFiles(const std::string& path);
// While one lives (GUI thread only), ListSidePresetFiles looks at each
// folder once, at its first file, and answers every later file of that
// folder from that look: a table loads the user files of all its devices
// from one folder, and a look per file would cost it once per device more.
// Nothing may write side files while it lives.
class NuvSidePresetFileLook
{
public:
    NuvSidePresetFileLook();
    ~NuvSidePresetFileLook();
    NuvSidePresetFileLook(const NuvSidePresetFileLook&) = delete;
    NuvSidePresetFileLook& operator=(const NuvSidePresetFileLook&) = delete;
};
// Reads side file number of path; *base receives the fingerprint written in
// it (empty when it tells none, "none" for a file that was not there).
NuvPresetFileRead ReadSidePresetFile(const std::string& path, unsigned number, const NuvStringList& filter,
                                     NuvXMLPresetFile::PresetMap& presets, std::string& base);
// Writes side file number of path atomically, over a file of that number.
[[nodiscard]] bool WriteSidePresetFile(const std::string& path, unsigned number,
                                       const NuvXMLPresetFile::PresetMap& presets, const std::string& base);
// Removes side file number of path; true when none is left there.
[[nodiscard]] bool RemoveSidePresetFile(const std::string& path, unsigned number);
// A damaged side file copied aside under the file's own copies
// ("<path>.bad", ...), at most once for the same bytes; false when no copy
// could be made.
[[nodiscard]] bool KeepBrokenSidePresetFile(const std::string& path, unsigned number);

// True when a preset file at path can be saved (through its temporary) and
// every file written beside it fits Windows' path limit: the last kept copy
// ("<path>.bad999") and the first side file ("<path>.unsaved"). A path that
// fails here is refused before the user changes anything. (Later side files
// have longer names: where one does not fit, a run that needs it keeps its
// changes nowhere and the way out tells the user.)
[[nodiscard]] bool PresetFilePathFits(const std::string& path);

// A failed write, with who tried and where, for the debugger output.
void TracePresetFileWriteFailure(const char* who, const std::string& path);

// The files whose changes could be neither saved nor kept beside them in this
// run, for the way out to tell the user; taking them empties the list. GUI
// thread only.
void NoteUnkeptPresetFile(const std::string& path);
std::vector<std::string> TakeUnkeptPresetFiles();
