#pragma once
// The modal About dialog of the main panels (template 103 of the program's
// resources): a title, an information text and a link text; a click on the
// link text calls back into the panel. Built on the caller's stack, shown
// once. Esc does not end it (IDCANCEL is not handled); the close box does.
#include <windows.h>

#include <string>

class NuvAurelAboutBox
{
public:
    using LinkCallback = void (*)(void* argument);

    NuvAurelAboutBox(HINSTANCE instance, HWND owner, LinkCallback callback, void* argument);
    virtual ~NuvAurelAboutBox() = default;
    NuvAurelAboutBox(const NuvAurelAboutBox&) = delete;
    NuvAurelAboutBox& operator=(const NuvAurelAboutBox&) = delete;

    // An empty title keeps the template's. Returns the dialog's result (0
    // when it ended, -1 when it could not be shown).
    INT_PTR Show(const std::wstring& title, const std::wstring& info, const std::wstring& link);

    static INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    HINSTANCE m_instance;
    HWND m_owner;
    std::wstring m_title;
    std::wstring m_info;
    std::wstring m_link;
    LinkCallback m_callback;
    void* m_argument;
};
