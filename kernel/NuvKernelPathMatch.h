#pragma once
// How two device interface paths of one device are recognised as the same
// device seen through different interface classes. Pure text logic (no
// window or COM header), so it also builds natively.
//
// A path reads "<instance>{class}\<reference>": its class group is the brace
// group that ends right before its last backslash. Two paths name the same
// device when what lies before their class groups and what follows their last
// backslashes agree, ignoring case. Instance ids may hold braces of their own
// (Bluetooth paths, bus words), so the class group is found from the end, not
// at the first "{".

#include <string>
#include <string_view>

// Ordinal comparison without regard to case.
bool NuvKernelTextEqualsNoCase(std::wstring_view a, std::wstring_view b);
// False when either text has no class group before a last backslash.
bool NuvKernelPathsMatch(std::wstring_view a, std::wstring_view b);
