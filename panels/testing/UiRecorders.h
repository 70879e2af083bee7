#pragma once
// Readers of the modal user interface a test's own thread opens: menus and
// dialogs (message boxes included) run their own loops, so they are read and
// ended from hooks on the thread. One recorder of each kind at a time.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Records every menu the thread opens (tracked popups and the system menu)
// and closes it at its first idle moment, unless a choice ends it as a click
// on that item would: WM_COMMAND (WM_SYSCOMMAND for the system menu) posted to
// the menu's owner.
class MenuRecorder
{
public:
    struct Item
    {
        UINT id = 0;
        std::wstring text;
        bool separator = false;
        bool grayed = false;
        bool checked = false;
        bool rightOrder = false;
    };
    struct Menu
    {
        HMENU handle = nullptr;
        bool systemMenu = false;
        std::vector<Item> items;
    };

    MenuRecorder();
    ~MenuRecorder();
    MenuRecorder(const MenuRecorder&) = delete;
    MenuRecorder& operator=(const MenuRecorder&) = delete;

    const std::vector<Menu>& Menus() const { return m_menus; }
    // The next menu ends as a click on id.
    void Choose(UINT id) { m_choice = id; }

private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK EndTimerProc(HWND, UINT, UINT_PTR, DWORD);
    void EndOpenMenu(HWND owner);
    HHOOK m_hook = nullptr;
    std::vector<Menu> m_menus;
    UINT m_choice = 0;
    bool m_systemMenuOpen = false;
    HWND m_owner = nullptr;
    UINT_PTR m_endTimer = 0;
};

// Records every dialog the thread opens, after WM_INITDIALOG, and answers it
// with a posted WM_COMMAND of the answer (0 leaves it open).
class DialogRecorder
{
public:
    struct Child
    {
        int id = 0;
        std::wstring className;
        std::wstring text;
        LONG style = 0;
    };
    struct Dialog
    {
        HWND window = nullptr;
        std::wstring className;
        std::wstring caption;
        // The message box's text (control 0xFFFF), trailing "\n" included.
        std::wstring text;
        LONG style = 0;
        HWND owner = nullptr;
        std::vector<Child> children;
    };
    using AnswerFunction = std::function<int(const Dialog& dialog)>;

    explicit DialogRecorder(int answer = IDOK);
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    const std::vector<Dialog>& Dialogs() const { return m_dialogs; }
    void Answer(AnswerFunction answer) { m_answerFunction = std::move(answer); }

    // The record of any dialog window; also for another process's boxes.
    static Dialog Read(HWND dialog);

private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    HHOOK m_hook = nullptr;
    int m_answer;
    AnswerFunction m_answerFunction;
    std::vector<Dialog> m_dialogs;
};
