#pragma once
// Preset names as the installer and the skin name them, turned into what the
// APO settings tree needs: the speaker, content and technology controls a
// name stands for, and the key name a preset's tree gets. Pure: the names come
// from tuning files and command lines, so this also builds natively for the
// fuzzers.

#include <string>

#include "NuvUTSControl.h"

// Appends "AURGLOB-Speaker Type", "AURGLOB-Content Type" and, withTechnology,
// "AURGLOB-Technology Type" for the name's speaker and content words. False,
// with batch unchanged, when the name has no speaker word.
bool ApplyPresetToControls(const std::string& name, NuvUTSControlSettings& batch, bool withTechnology);

// The registry key name of a preset's tree: the UTF-8 name as a wide text.
// False for an empty name, one that is not UTF-8, or one holding "\", which
// would nest keys the tuning file chose.
bool MakePresetKeyName(const std::string& name, std::wstring& keyName);
