/*
 * Runs a modal dialog that takes its texts from the object that opened it and reports link clicks
 * through a plain callback. Show hands the object to the dialog procedure as the creation
 * parameter, and the procedure keeps it in the window's user data for later messages. This holds
 * because Show does not return before the dialog has ended.
 */
#include "NuvAurelAboutBox.h"

#include "NuvPanelResources.h"
#include "NuvStringHandler.h"

namespace
{
void MirrorWindow(HWND window)
{
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    ::SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_LAYOUTRTL);
}

BOOL CALLBACK MirrorChild(HWND child, LPARAM)
{
    // The controls exist before WM_INITDIALOG arrives, so they do not inherit the dialog's
    // mirrored layout and each needs the style itself.
    MirrorWindow(child);
    return TRUE;
}
} // namespace

NuvAurelAboutBox::NuvAurelAboutBox(HINSTANCE instance, HWND owner, LinkCallback callback, void* argument)
    : m_instance(instance), m_owner(owner), m_callback(callback), m_argument(argument)
{
}

INT_PTR NuvAurelAboutBox::Show(const std::wstring& title, const std::wstring& info, const std::wstring& link)
{
    m_title = title;
    m_info = info;
    m_link = link;
    return ::DialogBoxParamW(m_instance, MAKEINTRESOURCEW(IDD_NUV_ABOUT), m_owner, &AboutDialogProc,
                             reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK NuvAurelAboutBox::AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
    {
        ::SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
        auto* box = reinterpret_cast<NuvAurelAboutBox*>(lParam);
        if (box)
        {
            ::SetDlgItemTextW(dialog, IDC_NUV_ABOUT_INFO, box->m_info.c_str());
            ::SetDlgItemTextW(dialog, IDC_NUV_ABOUT_LINK, box->m_link.c_str());
            if (!box->m_title.empty())
                ::SetWindowTextW(dialog, box->m_title.c_str());
        }
        if (NuvStringHandler::Instance().IsRightToLeft())
        {
            MirrorWindow(dialog);
            ::EnumChildWindows(dialog, &MirrorChild, 0);
        }
        return 0;
    }
    case WM_COMMAND:
        // A notification code of 0 is a click; other notifications from the link text are ignored,
        // and the dialog stays open after the callback.
        if (LOWORD(wParam) == IDC_NUV_ABOUT_LINK && HIWORD(wParam) == 0)
        {
            auto* box = reinterpret_cast<NuvAurelAboutBox*>(::GetWindowLongPtrW(dialog, GWLP_USERDATA));
            if (box && box->m_callback)
                box->m_callback(box->m_argument);
        }
        return 0;
    case WM_CLOSE:
    case WM_QUIT:
        ::EndDialog(dialog, 0);
        return 0;
    default:
        // Zero leaves the message to the dialog manager's default handling.
        return 0;
    }
}
