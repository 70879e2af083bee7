/*
 * Sends each of the two shell actions through a process-wide slot: a callable held there takes the
 * call, and an empty slot lets the Windows call run. The setters write the slots without a lock,
 * so setting one must not overlap a call on another thread.
 */
#include "NuvPanelShellCalls.h"

#include <windows.h>
#include <shellapi.h>

#include <cwctype>

#include "NuvSystemLibrary.h"

namespace
{
NuvLinkOpener& LinkOpener()
{
    static NuvLinkOpener opener;
    return opener;
}

NuvHelpShower& HelpShower()
{
    static NuvHelpShower shower;
    return shower;
}

// HH_DISPLAY_TOPIC; htmlhelp.h is not needed for one constant.
constexpr UINT kHtmlHelpDisplayTopic = 0;
using HtmlHelpWProc = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

HtmlHelpWProc LoadHtmlHelp()
{
    // Loaded once and kept: the viewer's window lives on in this process.
    static HtmlHelpWProc proc = []() -> HtmlHelpWProc
    {
        HMODULE module = nuv::LoadSystemLibrary(L"hhctrl.ocx");
        // The null is kept like a found address, so after one failed load later help calls do
        // nothing and never retry.
        if (!module)
            return nullptr;
        return reinterpret_cast<HtmlHelpWProc>(reinterpret_cast<void*>(::GetProcAddress(module, "HtmlHelpW")));
    }();
    return proc;
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || std::towlower(text[i]) != prefix[i])
            return false;
    return true;
}
} // namespace

void NuvOpenLink(const std::wstring& target)
{
    if (LinkOpener())
    {
        LinkOpener()(target);
        return;
    }
    ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOW);
}

void NuvShowHelpPath(const std::wstring& path)
{
    if (HelpShower())
    {
        HelpShower()(path);
        return;
    }
    if (HtmlHelpWProc proc = LoadHtmlHelp())
        proc(::GetDesktopWindow(), path.c_str(), kHtmlHelpDisplayTopic, 0);
}

void SetLinkOpenerForTesting(NuvLinkOpener opener)
{
    LinkOpener() = std::move(opener);
}

void SetHelpShowerForTesting(NuvHelpShower shower)
{
    HelpShower() = std::move(shower);
}

bool NuvIsWebAddress(const std::wstring& text)
{
    return StartsWithNoCase(text, L"http://") || StartsWithNoCase(text, L"https://");
}
