// The kit demo: one layered dialog from the program's artwork with a label, a
// picture and a button, as the battery dialogs are built.
//
//   battery_kit_demo.exe [--hover] [--shot file.png]
//
// --hover posts WM_MOUSEHOVER to the button, which then shows its hover
// image; --shot saves the dialog's part of the screen as PNG and ends (exit
// code 0 when the file was written).
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "CDButton.h"
#include "CDStatic.h"
#include "Function.h"
#include "KitTestIds.h"
#include "KitTestSupport.h"

namespace
{
constexpr UINT kShotTimer = 1;
// Long enough for the window manager to map the window and draw it.
constexpr UINT kShotDelay = 800;

class CKitDemoDlg : public CDDialog
{
public:
    bool Build(bool hover, std::wstring shotPath)
    {
        m_shotPath = std::move(shotPath);
        if (!CreateLayeredDialog(m_function.LoadPngResource(180), IDD_KIT_TEST))
            return false;
        const UINT width = GetCanvas()->GetWidth();
        const UINT height = GetCanvas()->GetHeight();
        const POINT origin = m_function.PlaceBesideTaskbar(static_cast<int>(width), static_cast<int>(height), true);
        SetWindowPos(HWND_TOPMOST, origin.x, origin.y, static_cast<int>(width), static_cast<int>(height),
                     SWP_NOREDRAW);
        RECT screen{};
        GetWindowRect(&screen);

        Place(IDC_KIT_PICTURE, 45, 24);
        ::SetWindowTextW(GetDlgItem(IDC_KIT_PICTURE), L"");
        if (!AttachDrawnControl(IDC_KIT_PICTURE, m_function.LoadPngResource(197), m_picture, nullptr, 0xFF000000,
                                *this, screen))
            return false;
        // The template's label is sized for the dialog font; this one carries the second font.
        ::SetWindowPos(GetDlgItem(IDC_KIT_TEXT), nullptr, 50, 140, 140, 30, SWP_NOZORDER | SWP_NOACTIVATE);
        ::SetWindowTextW(GetDlgItem(IDC_KIT_TEXT), L"Smart Mode");
        if (!AttachDrawnControl(IDC_KIT_TEXT, std::nullopt, m_label, m_function.GetSecondFont(), 0xFFFFFFFF, *this,
                                screen))
            return false;
        ::SetWindowTextW(GetDlgItem(IDC_KIT_BUTTON), L"");
        m_button.SetImages(m_function.LoadPngResource(182), m_function.LoadPngResource(183),
                           m_function.LoadPngResource(183), m_function.LoadPngResource(182));
        Place(IDC_KIT_BUTTON, 12, 142);
        if (!AttachDrawnButton(m_button, 0xFF000000, IDC_KIT_BUTTON, *this))
            return false;

        ShowWindow(SW_SHOW);
        SetForegroundWindow();
        if (hover)
            m_button.PostMessage(WM_MOUSEHOVER, 0, 0);
        if (!m_shotPath.empty())
            SetTimer(kShotTimer, kShotDelay);
        return true;
    }

protected:
    void OnCancel() override { ::PostQuitMessage(0); }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_TIMER && wParam == kShotTimer)
        {
            KillTimer(kShotTimer);
            RECT area{};
            GetWindowRect(&area);
            nuv::kit::KitBitmap shot = nuv::kit::test::CaptureScreen(area);
            ::PostQuitMessage(nuv::kit::test::SavePng(shot.Get(), m_shotPath) ? 0 : 1);
            *result = 0;
            return TRUE;
        }
        return CDDialog::OnWndMsg(message, wParam, lParam, result);
    }

private:
    void Place(int id, int x, int y)
    {
        ::SetWindowPos(GetDlgItem(id), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    Function m_function;
    CDStatic m_picture;
    CDStatic m_label;
    CDButton m_button;
    std::wstring m_shotPath;
};

class CKitDemoApp : public CWinApp
{
public:
    BOOL InitInstance() override
    {
        bool hover = false;
        std::wstring shot;
        int count = 0;
        LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
        const nuv::ScopedLocalMemory owner(reinterpret_cast<HLOCAL>(arguments));
        for (int i = 1; arguments && i < count; ++i)
        {
            const std::wstring argument = arguments[i];
            if (argument == L"--hover")
                hover = true;
            else if (argument == L"--shot" && i + 1 < count)
                shot = arguments[++i];
        }
        m_pMainWnd = &m_dialog;
        if (!m_dialog.Build(hover, shot))
            ::PostQuitMessage(2);
        return TRUE;
    }

private:
    CKitDemoDlg m_dialog;
};

CKitDemoApp theApp;
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return AfxWinMain();
}
