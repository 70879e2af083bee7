#pragma once
// The tuning table's text rules that need no Windows call: which value of the
// device preset key names an endpoint's factory file, the name of a device's
// user preset file, and which model texts may become part of a file name.
// No Windows header here, so they also build natively.

#include <string>
#include <vector>

// The index of the first value name (in the key's order) that occurs anywhere
// in the endpoint's name, both compared upper-cased; -1 when none does.
int FindDevicePresetValue(const std::wstring& endpointName, const std::vector<std::wstring>& valueNames);

// The pattern with its last "%s" replaced by deviceText, as plain text: the
// pattern holds the user's folder and the skin's name, and either may contain
// a "%" of its own. A pattern without "%s" is the file name itself.
std::string MakeUserPresetFileName(const std::string& pattern, const std::string& deviceText);

// True when text can stand inside a file name in the program's folder without
// leading out of it: not empty, no path separator, drive colon, "..", control
// character or other character Windows refuses in file names.
bool IsPlainFileNamePart(const std::wstring& text);

// Upper case, character by character, as the device names are compared.
std::wstring UpperCased(std::wstring text);
