/*
 * Provides a ready-made layered dialog for tests, with a picture, a text and a button that can be
 * attached one by one or all together. CreateOn has to come first, because the attach methods look
 * up controls in the existing window.
 */
#pragma once
// A layered dialog of the kit test template with its three drawn controls,
// built the way the battery dialogs are.

#include "CDButton.h"
#include "CDStatic.h"
#include "Function.h"
#include "KitTestIds.h"

class CKitTestDlg : public CDDialog
{
public:
    // Declared before the controls and so destroyed after them: it owns the font that the text
    // control is given.
    Function m_function;
    CDStatic m_text;
    CDStatic m_picture;
    CDButton m_button;

    // Read afresh at every attach, so a dialog moved in between is still described correctly.
    RECT ScreenRect() const
    {
        RECT rect{};
        GetWindowRect(&rect);
        return rect;
    }

    void Place(int id, int x, int y)
    {
        ::SetWindowPos(GetDlgItem(id), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The main dialog's background, positioned at x, y.
    bool CreateOn(UINT background = 180, int x = 100, int y = 100)
    {
        if (!CreateLayeredDialog(m_function.LoadPngResource(background), IDD_KIT_TEST))
            return false;
        // Moves the window without resizing it, since its size comes from the background image.
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        return true;
    }

    // The control is moved before it is attached, so the attach works with its final position.
    // Coordinates are relative to the dialog's client area.
    bool AttachPicture(int x = 20, int y = 20)
    {
        Place(IDC_KIT_PICTURE, x, y);
        ::SetWindowTextW(GetDlgItem(IDC_KIT_PICTURE), L"");
        return AttachDrawnControl(IDC_KIT_PICTURE, m_function.LoadPngResource(IDP_PICTURE), m_picture, nullptr,
                                  0xFF000000, *this, ScreenRect());
    }

    bool AttachText(const wchar_t* text, int x = 10, int y = 100)
    {
        Place(IDC_KIT_TEXT, x, y);
        ::SetWindowTextW(GetDlgItem(IDC_KIT_TEXT), text);
        // No image is passed, only a font and opaque white as ARGB.
        return AttachDrawnControl(IDC_KIT_TEXT, std::nullopt, m_text, m_function.GetFirstFont(), 0xFFFFFFFF, *this,
                                  ScreenRect());
    }

    bool AttachButton(int x = 120, int y = 150)
    {
        ::SetWindowTextW(GetDlgItem(IDC_KIT_BUTTON), L"");
        m_button.SetImages(m_function.LoadPngResource(IDP_STATE_NORMAL), m_function.LoadPngResource(IDP_STATE_HOVER),
                           m_function.LoadPngResource(IDP_STATE_PRESSED),
                           m_function.LoadPngResource(IDP_STATE_DISABLED));
        Place(IDC_KIT_BUTTON, x, y);
        return AttachDrawnButton(m_button, 0xFF000000, IDC_KIT_BUTTON, *this);
    }

    bool BuildAll()
    {
        // The chain stops at the first failure, so no control is attached to a dialog that was not
        // created.
        return CreateOn() && AttachPicture() && AttachText(L"Label") && AttachButton();
    }
};

// The fixture colours of the four button states and the picture's halves.
constexpr Gdiplus::ARGB kNormalColor = 0xFFC83232;
constexpr Gdiplus::ARGB kHoverColor = 0xFF32C832;
constexpr Gdiplus::ARGB kPressedColor = 0xFF3232C8;
constexpr Gdiplus::ARGB kDisabledColor = 0xFF808080;
constexpr Gdiplus::ARGB kPictureLeft = 0xFFFF00FF;
constexpr Gdiplus::ARGB kPictureRight = 0xFF00FFFF;
