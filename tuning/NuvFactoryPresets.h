#pragma once
// The factory presets of this installation, loaded into the default device's
// Factory store at every load of the tuning table.
//
// The file is the tuning file of the "t=" switch, or the one named after the
// product model of the edition's registry key ("\presets_<model>.xml" in the
// program's folder), or a customer model's own file. The choice and its
// outcome are recorded for support as "PresetPath" and "PresetLoaded" under
// the Sound edition key, whatever the edition, when the installer made that
// key (it is never created here); nothing in the program reads them back. Presets of the older "Notebook" layout are migrated on the way.

#include <string>

#include "NuvSettingsManager.h"

// True when a file was chosen and loaded into store (which Load empties first).
// Reads TuningFilePath, EditionRegistryKey and ApoProductVersion; sets
// KorviaConfigurationFlag; empties TuningFilePath when that file fails.
bool LoadFactoryPresets(NuvSettingsManager& store);

// True when the upper-cased name contains "PRESETS_KORVIA".
bool IsKorviaPresetFileName(const std::wstring& name);

// The folder the factory files lie in, without a trailing backslash; false
// when it cannot be had. Normally the folder of the program's module.
using NuvProgramFolderSource = bool (*)(std::wstring& folder);
// The customer model's prefix that names "\presets_Korvia_<prefix>.xml";
// false when the model is not known.
using NuvModelIdentifier = bool (*)(std::wstring& prefix);

// Test seams; null restores the program's own.
void SetProgramFolderSourceForTesting(NuvProgramFolderSource source);
void SetModelIdentifierForTesting(NuvModelIdentifier identifier);
