#pragma once
// GUID text of the simulated driver, kept apart from the client's constants.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// Exactly the braced 38-character form, hex digits in any case.
bool SimParseGuid(std::string_view text, GUID& out);
// The braced upper-case text of 16 bytes in GUID memory form.
std::string SimGuidText(const uint8_t* bytes);
