#pragma once
// Small steps of the start-up around the settings and a running instance:
// the skin's settings file copied into the per-user folder and loaded (or,
// for the installer's starts, loaded from the archive alone), the user
// presets loaded, and the request to a running panel to show itself.

#include <cstdint>
#include <string>

#include "INuvSkinningSource.h"

class NuvSettingsManager;
class NuvTuningTable;

// The largest settings entry copied out of a skin.
inline constexpr int32_t kMaxSettingsEntryBytes = 0x100000;

// Copies the entry into the preferences folder (replaced whole; a missing,
// unreadable or larger entry leaves an earlier copy as it was), then loads
// the store from that copy. False without a preferences folder, else the
// load's result.
bool ExtractArchiveEntry(INuvSkinningSource* source, const std::wstring& entryName, NuvSettingsManager& store);

// The store loaded from the entry's bytes as the archive holds them, for the
// installer's starts, which run elevated: the per-user folder is the user's
// to fill, hold open or redirect, so nothing there is written or read. A
// missing, unreadable or larger entry leaves the store empty; the load's
// result.
bool LoadArchiveEntry(INuvSkinningSource* source, const std::wstring& entryName, NuvSettingsManager& store);

// The user presets from the preferences folder + "\" + pattern ("%s" the
// device GUID), then the tuning table loaded. Returns true.
bool LoadUserTuning(NuvTuningTable& table, const std::wstring& pattern);

// Posts "NuvOASShowWindow" (wParam 1, lParam 0) to every top-level window;
// whether it was posted.
bool BroadcastShowWindow();
