#pragma once
// The batches every main panel sends: one value at a time through the
// process-wide control hive, with the panel's hive face or no one as sender.
//
// How a panel calls it: `NuvSendControlValue(NuvUTSControlValue("AURGLOB-Global
// Enable", 0), nullptr)`, or `MakeControlSettings(1)` when it fills the value
// in steps (a button click names the control only once it knows the button).

#include <cstddef>

#include "NuvUTSControl.h"

// count values, each unset (kind kUnset, integer 0, no name or text).
NuvUTSControlSettings MakeControlSettings(size_t count);

// A one-value batch to the hive's SetControlValues.
void NuvSendControlValue(const NuvUTSControlValue& value, const void* sender);
