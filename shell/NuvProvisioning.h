#pragma once
// The installer's windowless start ("p=" and the customer's default preset):
// every factory "_Default" preset of the tuning table written into the APO's
// settings tree as a ready-made key tree, the named preset made the root's
// configuration and applied to every endpoint carrying the APO, and the
// installer's records copied into the keys the panel and the APO read.
//
// Every registry failure only skips the key, value or row concerned.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "NuvAudioSystem.h"

class NuvTuningTable;
class INuvUTSProcessController;

// The Sound edition's key, base of the preset trees.
inline constexpr const wchar_t* kNuvSoundPresetBase = L"Software\\Nuv Labs\\APO\\Nuv Aurel Sound";

// A new APO back end with its initial device selected, or null when none is.
using NuvTemporaryBackEndFactory = std::function<std::unique_ptr<INuvAudioSystem>()>;

// One tree per "_Default" preset of the current device below basePath (a path
// below HKLM): the ten technology folders filled with the root's templates
// they lack, then the preset's controls. The default preset goes first, its
// controls and values then complete the root, and the other presets follow in
// the table's order, so the first run leaves the tree every later run leaves.
// True when a tree was written: a table without a "_Default" preset (or
// whose trees all failed) leaves nothing written.
bool InstallTuningToRegistry(NuvTuningTable& table, const std::wstring& basePath, const std::wstring& defaultName);

// The temporary back end, while it lives, is the hive's only process
// controller (the start's own one, startController, may be null and is put
// back after); after a pause of 1000 ms each usable device is selected and
// gets the preset from the table and its speaker, content and technology
// controls. Nothing happens without a temporary back end.
void ApplyDefaultPresetToDevices(const std::wstring& presetName, NuvTuningTable& table,
                                 const NuvTemporaryBackEndFactory& makeBackEnd,
                                 INuvUTSProcessController* startController,
                                 const std::function<void(DWORD)>& pause);

// The thirteen install records, in order: a text row takes a REG_SZ or
// REG_EXPAND_SZ value of at most 259 characters and keeps its type, a DWORD
// row a REG_DWORD; a missing key or value, another type, or a source key
// that SYSTEM, Administrators or TrustedInstaller does not own skips the row.
void CopyInstallInfo();

// Swaps the hive's process controller for a windowless mode's temporary back
// end and back again, so each endpoint gets only its own writes.
class NuvTemporaryController
{
public:
    NuvTemporaryController(INuvUTSProcessController* startController, INuvAudioSystem* temporary);
    ~NuvTemporaryController();
    NuvTemporaryController(const NuvTemporaryController&) = delete;
    NuvTemporaryController& operator=(const NuvTemporaryController&) = delete;

private:
    INuvUTSProcessController* m_start;
    INuvUTSProcessController* m_temporary;
};
