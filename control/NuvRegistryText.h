#pragma once
// Registry strings as the tuning table accepts them: REG_SZ or REG_EXPAND_SZ
// data that ends with its terminator within the stored bytes.

#include <windows.h>

#include <cstddef>
#include <string>

enum class NuvRegistryExpansion
{
    Keep,   // the data as stored, environment references included
    Expand, // REG_EXPAND_SZ data with its environment references expanded
};

// The text before the terminator; false (text untouched) when the value is
// missing, of another type, not terminated, or longer than maxChars (after
// expansion, when asked for).
[[nodiscard]] bool ReadRegistryText(HKEY key, const wchar_t* name, size_t maxChars, NuvRegistryExpansion expansion,
                                    std::wstring& text);

// One line for the debugger output.
void TraceTuning(const std::wstring& text);
