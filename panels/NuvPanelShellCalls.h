#pragma once
// The two calls by which the main panels leave the program: opening a web
// address (the About box's link) and showing a help topic. Tests replace
// them: the first would start the browser, the second HTML Help's viewer.
#include <functional>
#include <string>

using NuvLinkOpener = std::function<void(const std::wstring& target)>;
using NuvHelpShower = std::function<void(const std::wstring& path)>;

// ShellExecuteW("open", SW_SHOW), no owner, unless an opener is set.
void NuvOpenLink(const std::wstring& target);
// HtmlHelpW(desktop, path, HH_DISPLAY_TOPIC, 0) from hhctrl.ocx, loaded at
// first use (mingw's import library for it is empty), unless a shower is set.
// A missing component or help file goes unreported.
void NuvShowHelpPath(const std::wstring& path);

// Null puts back the real call.
void SetLinkOpenerForTesting(NuvLinkOpener opener);
void SetHelpShowerForTesting(NuvHelpShower shower);

// True for a text that starts with "http://" or "https://", in any letter
// case: a skin's link then never names a program to run.
bool NuvIsWebAddress(const std::wstring& text);
