#pragma once
// Brings factory presets of older installations up to date.
//
// Older factory files keep their presets under "Notebook", "Notebook-AMHD"
// and "Notebook-ZYRAHD" and lack controls the current processing expects;
// presets of any age may also target a loudness maximiser (PEAKRA) version
// the installed APO cannot run. Each operation changes one batch in place; a
// control named here always means the first value of that name.
//
// No Windows header here.

#include "NuvUTSControl.h"

// Drops the level of every disabled legacy feature to 0, adds the PEAKRA and
// LVW controls an old preset lacks, then applies the PEAKRA version rule.
void NormalizeLegacyPreset(NuvUTSControlSettings& batch);

// Copies the AMHD controls of a preset that has no ZYRAHD control at all to
// their ZYRAHD twins (appended; the AMHD values stay), then normalises it.
// Always true.
bool AddZyrahdControlsFromAmhd(NuvUTSControlSettings& batch);

// Turns PEAKRA off in a preset that targets the newer PEAKRA version when the
// installed APO (ApoProductVersion) is older than 2.0, and otherwise names the
// version a preset without "PEAKRA-Version" targets. True when the batch
// changed; nothing changes while the APO version is unknown (0).
bool ApplyPeakraVersionRule(NuvUTSControlSettings& batch);
