#pragma once
// Registry strings with their environment references expanded, and the
// tuning table's trace line.

#include <windows.h>

#include <cstddef>
#include <string>

// As NuvReadRegistryString (a REG_SZ or REG_EXPAND_SZ value, terminated, at
// most maxChars characters), with REG_EXPAND_SZ data expanded; the expanded
// text must fit maxChars too. out is untouched on false.
[[nodiscard]] bool ReadExpandedRegistryString(HKEY root, const std::wstring& path, const std::wstring& name,
                                              size_t maxChars, std::wstring& out);

// One line for the debugger output.
void TraceTuning(const std::wstring& text);
