#pragma once
// Skins of a test's own, made from a sample archive: its layout entry read
// as text, edited (an item or property taken out, a text replaced), and
// written with every image it names into an archive of the test's own.
// The layouts the edition panels' tests share are named below.

#include <string>

// The layout entry of a skin archive as text; empty when it has none.
std::string ReadSkinEntry(const std::wstring& archive, const wchar_t* entry);

// The whole <Item Name="name"> element (children included) taken out.
std::string WithoutItem(std::string layout, const std::string& name);
// Every application <Property> of that name taken out.
std::string WithoutProperty(std::string layout, const std::string& name);
// The first "from" replaced by "to".
std::string Replaced(std::string text, const std::string& from, const std::string& to);

// Writes the layout under entryName and every image it names, copied from
// the sample archive, to path; false when the file cannot be written.
bool WriteEditedSkin(const std::wstring& sample, const std::string& layout, const std::wstring& path,
                     const std::string& entryName);

// A drawer without its voice group: the Voice Pro drawer cannot be made.
std::string WithoutVoiceGroup(const std::string& layout);
// No "... Offset" property: hidden buttons leave their rows as they are.
std::string WithoutOffsets(const std::string& layout);
// A main window without "Power Button": the tray offers the process toggle.
std::string WithoutPowerButton(const std::string& layout);
