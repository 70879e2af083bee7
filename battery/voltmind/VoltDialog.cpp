/*
 * Builds dialogs from a PNG background and places drawn pictures, texts and buttons on the items
 * of their template. CreateOnBackground records the background's size and the screen rectangle
 * only once the window exists. AttachPicture and AttachText read these, so they belong after it.
 * Each Attach method moves its item into place before handing it to a drawn control, and
 * ChangePicture later swaps the picture of an attached one. The free functions above them deal
 * with resource strings, foreground, stacking and keys.
 */
#include "VoltDialog.h"

#include "VoltmindLogic.h"

namespace nuv::voltmind
{
std::wstring LoadResourceString(UINT id)
{
    // With no buffer, LoadStringW hands out the resource's own characters,
    // which are not null-terminated.
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text)
        return {};
    return std::wstring(text, static_cast<size_t>(length));
}

void BringToForeground(HWND window)
{
    HWND foreground = ::GetForegroundWindow();
    const DWORD foregroundThread = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
    const DWORD self = ::GetCurrentThreadId();
    // Windows restricts who may take the foreground; sharing input with the thread that has it
    // helps the switch succeed. A thread cannot attach to itself, so that case is skipped, and
    // only an attachment that succeeded is undone below.
    const bool attached =
        foregroundThread && foregroundThread != self && ::AttachThreadInput(self, foregroundThread, TRUE);
    ::SwitchToThisWindow(window, TRUE);
    ::BringWindowToTop(window);
    if (attached)
        ::AttachThreadInput(self, foregroundThread, FALSE);
}

bool IsEscapeOrEnter(const MSG& message)
{
    return message.message == WM_KEYDOWN && (message.wParam == VK_ESCAPE || message.wParam == VK_RETURN);
}

void MoveItem(HWND dialog, UINT id, int x, int y)
{
    ::SetWindowPos(::GetDlgItem(dialog, static_cast<int>(id)), nullptr, x, y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RaiseToTop(CDCtrl& control, HWND window)
{
    if (!window)
        return;
    // A raise that changes nothing still sends WM_WINDOWPOSCHANGING, which
    // wipes the control, but no WM_WINDOWPOSCHANGED to draw it again: one
    // already on top is only drawn again.
    if (::GetWindow(window, GW_HWNDFIRST) == window)
    {
        control.RedrawIntoParent(0);
        return;
    }
    ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
} // namespace nuv::voltmind

using nuv::kit::KitBitmap;

bool CVoltDialog::CreateOnBackground(UINT backgroundPng, UINT templateId, bool centred)
{
    KitBitmap background = Function::LoadPngResource(backgroundPng);
    // The size is read now because the bitmap is moved away in the next call.
    const int width = static_cast<int>(background.Width());
    const int height = static_cast<int>(background.Height());
    if (!CreateLayeredDialog(std::move(background), templateId))
        return false;
    m_backgroundWidth = width;
    m_backgroundHeight = height;
    PlaceBesideTaskbar(centred);
    // Read after the placement, so it holds the final position that the attached controls are
    // given.
    GetWindowRect(&m_screenRect);
    return true;
}

void CVoltDialog::PlaceBesideTaskbar(bool centred)
{
    const POINT origin = Function::PlaceBesideTaskbar(m_backgroundWidth, m_backgroundHeight, centred);
    SetWindowPos(HWND_TOPMOST, origin.x, origin.y, m_backgroundWidth, m_backgroundHeight, SWP_NOREDRAW);
}

bool CVoltDialog::AttachPicture(CDStatic& control, UINT id, int x, int y, UINT png)
{
    nuv::voltmind::MoveItem(m_hWnd, id, x, y);
    ::SetDlgItemTextW(m_hWnd, static_cast<int>(id), L"");
    return AttachDrawnControl(id, Function::LoadPngResource(png), control, nullptr, 0xFF000000, *this, m_screenRect);
}

void CVoltDialog::ChangePicture(CDStatic& control, KitBitmap picture)
{
    // An empty picture, such as one that failed to load, leaves the current one showing.
    if (!control.m_hWnd || !picture)
        return;
    // Read before the move empties the picture. The control then takes the new size and keeps its
    // top left corner.
    const UINT width = picture.Width();
    const UINT height = picture.Height();
    control.SetImage(std::move(picture));
    control.SetWindowPos(nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    control.RedrawIntoParent(0);
}

bool CVoltDialog::AttachText(CDStatic& control, UINT id, int x, int y, const std::wstring& text, HFONT font,
                             Gdiplus::ARGB color, bool fitCheck)
{
    HWND item = GetDlgItem(static_cast<int>(id));
    if (!item)
        return false;
    if (fitCheck)
    {
        RECT rect{};
        ::GetWindowRect(item, &rect);
        // The rectangle is in screen coordinates, so only its differences are used. The fit is
        // worked out for the target x and y, not for the item's present place, because the move
        // comes later.
        const nuv::voltmind::ControlSize size{rect.right - rect.left, rect.bottom - rect.top};
        const nuv::voltmind::ControlSize fitted =
            nuv::voltmind::FitControlInPopup(x, y, size, m_backgroundWidth, m_backgroundHeight);
        if (fitted != size)
            ::SetWindowPos(item, nullptr, 0, 0, fitted.width, fitted.height,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    nuv::voltmind::MoveItem(m_hWnd, id, x, y);
    ::SetWindowTextW(item, text.c_str());
    if (!AttachDrawnControl(id, std::nullopt, control, font, color, *this, m_screenRect))
        return false;
    // The texts' lines are laid out for one font; where a text would wrap
    // a word onto a line of its own or be cut, it is set smaller instead.
    (void)control.FitText();
    return true;
}

bool CVoltDialog::LoadButtonImages(CDButton& button, UINT normal, UINT hover, UINT pressed, UINT disabled)
{
    KitBitmap images[4] = {Function::LoadPngResource(normal), Function::LoadPngResource(hover),
                           Function::LoadPngResource(pressed), Function::LoadPngResource(disabled)};
    // Checked before the moves below empty the array. The button receives all four images even
    // when one is missing; the result only reports it.
    bool all = true;
    for (const KitBitmap& image : images)
        all = all && image.Width() > 0 && image.Height() > 0;
    button.SetImages(std::move(images[0]), std::move(images[1]), std::move(images[2]), std::move(images[3]));
    return all;
}

bool CVoltDialog::AttachButton(CDButton& button, UINT id, int x, int y, UINT png)
{
    ::SetDlgItemTextW(m_hWnd, static_cast<int>(id), L"");
    // One picture serves all four states, so the button looks the same hovered, pressed or
    // disabled. When it fails to load, the item is neither moved nor attached, though its text is
    // already cleared.
    if (!LoadButtonImages(button, png, png, png, png))
        return false;
    nuv::voltmind::MoveItem(m_hWnd, id, x, y);
    return AttachDrawnButton(button, 0xFF000000, id, *this);
}

BOOL CVoltPopup::OnInitDialog()
{
    CVoltDialog::OnInitDialog();
    // A tool window gets no taskbar button, while WS_EX_APPWINDOW would force one.
    ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
    LoadStrings();
    // TRUE lets the dialog manager set the initial focus.
    return TRUE;
}
