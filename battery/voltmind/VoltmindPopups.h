#pragma once
// The three popups of the main dialog: the status popup (the mode now in
// force, gone after 3 s), the help page and the reset question. The main
// dialog builds a new one per request, then sets its title ("BatteryStatus",
// "BatteryHelp", "BatteryReset"); closing one hides it.

#include <string>

#include "VoltDialog.h"

class CVoltStatusDlg : public CVoltPopup
{
public:
    ~CVoltStatusDlg() override;
    // Shows "Smart Mode" or "Full Mode" with its picture, in front of every
    // other program, and arms the popup's own one-shot timer.
    bool BuildStatusPopup(bool smartMode);

    static constexpr UINT_PTR kCloseTimer = 0;
    static constexpr UINT kCloseAfterMilliseconds = 3000;

protected:
    void LoadStrings() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    CDStatic m_picture;
    CDStatic m_text;
    std::wstring m_fullText;
    std::wstring m_smartText;
};

// What the help page and the reset question share: Esc, Enter and the
// system close command close them; they cannot be dragged.
class CVoltClosablePopup : public CVoltPopup
{
public:
    BOOL PreTranslateMessage(MSG* message) override;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PostClose() { PostMessage(WM_CLOSE); }
};

class CVoltHelpDlg : public CVoltClosablePopup
{
public:
    ~CVoltHelpDlg() override;
    bool BuildHelpPopup();

protected:
    void LoadStrings() override;
    BOOL OnClicked(UINT id) override;

private:
    static constexpr int kPictureCount = 6;
    static constexpr int kTextCount = 12;
    CDStatic m_pictures[kPictureCount];
    CDStatic m_texts[kTextCount];
    CDButton m_close;
    // Strings 145 to 156.
    std::wstring m_strings[kTextCount];
};

class CVoltResetDlg : public CVoltClosablePopup
{
public:
    ~CVoltResetDlg() override;
    bool BuildResetPopup();

protected:
    void LoadStrings() override;
    BOOL OnClicked(UINT id) override;

private:
    CDStatic m_logo;
    CDStatic m_caption;
    CDStatic m_check;
    CDButton m_close;
    CDButton m_yes;
    CDButton m_no;
    std::wstring m_captionText;
    std::wstring m_checkText;
};
