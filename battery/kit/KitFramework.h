#pragma once
// The small window framework the battery utility is written against: an
// application object with its message loop, a window wrapper that maps
// handles to objects, modeless dialogs and the static and button wrappers of
// dialog items. It keeps the class and method names the program expects and
// nothing else: no documents, data exchange, serialisation or OLE.
//
// Message handling: WindowProc runs OnWndMsg (the class's message map, which a
// derived class extends and chains to its base) and, when no entry handled
// the message, DefWindowProc: the window's original procedure. A handler that
// wants the default first calls DefWindowProc itself and reports the message
// handled. GUI thread only.

#include <windows.h>

#include <string>

class CWnd
{
public:
    CWnd() = default;
    // A window this object created is destroyed; a subclassed item is given
    // back its own procedure and lives on.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object attached to a window, or null.
    static CWnd* FromHandlePermanent(HWND window);

    // Routes the window's messages through this object. Refused for a null or
    // foreign-thread window, one that already has an object, or when this
    // object already has a window.
    [[nodiscard]] BOOL SubclassWindow(HWND window);
    // The dialog item with that id of the parent; refused when it is missing.
    [[nodiscard]] BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // A window of the kit's own window class ("NuvKitWindow"), e.g. a hidden
    // popup that only receives messages.
    [[nodiscard]] BOOL CreateEx(DWORD exStyle, LPCWSTR windowName, DWORD style, int x, int y, int width,
                                int height, HWND parent, HMENU menuOrId = nullptr);
    BOOL DestroyWindow();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The message map: TRUE when a handler took the message (*result is its answer).
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // WM_COMMAND; TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Called by the message loop before a message for this window or one of
    // its children or owned windows is dispatched; TRUE consumes it.
    virtual BOOL PreTranslateMessage(MSG* message);
    // The original window procedure.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // After WM_NCDESTROY, once the object is detached.
    virtual void PostNcDestroy() {}

    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags);
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    BOOL ShowWindow(int command);
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
    // With swpFlags, the frame is told of the change (SWP_FRAMECHANGED added).
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL SetWindowText(LPCWSTR text) { return ::SetWindowTextW(m_hWnd, text); }
    std::wstring GetWindowText(int maxChars) const;
    void GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
    void ScreenToClient(RECT* rect) const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
    // Centres the window over the alternate window, else over its owner, and
    // keeps it inside the work area of the monitor; the desktop window as the
    // alternate centres it in that work area.
    void CenterWindow(HWND alternateOwner = nullptr);

private:
    friend LRESULT CALLBACK KitWindowProcedure(HWND, UINT, WPARAM, LPARAM);
    friend INT_PTR CALLBACK KitDialogProcedure(HWND, UINT, WPARAM, LPARAM);
    bool Attach(HWND window, WNDPROC original);
    void Detach();

    WNDPROC m_original = nullptr;
    bool m_ownsWindow = false;

protected:
    // Set while this object creates its window, so that the window is
    // attached on its first message.
    void BeginCreation();
    void EndCreation(bool owns);
};

// The application object: one per process, made the current one when it is
// constructed.
class CWinApp
{
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    CWnd* m_pMainWnd = nullptr;

    // Start-up; FALSE ends the program with exit code 0 and no message loop.
    virtual BOOL InitInstance() { return TRUE; }
    // The message loop; returns the exit code carried by WM_QUIT.
    virtual int Run();
    // Routing before dispatch: the objects of the target window and of its
    // parents and owners, innermost first, up to the main window; then, when
    // the target does not belong to the main window, the main window itself.
    virtual BOOL PreTranslateMessage(MSG* message);
    // Gets one message and routes it; false on WM_QUIT.
    BOOL PumpMessage();

private:
    int m_exitCode = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The module whose resources hold the templates, pictures and strings.
HINSTANCE AfxGetResourceHandle();
// The entry's work: InitInstance, then the message loop.
int AfxWinMain();

// A modeless dialog from a template.
class CDialog : public CWnd
{
public:
    CDialog() = default;
    // A null parent makes the dialog owned by the main window, once one
    // exists (and is not this dialog). OnInitDialog runs inside.
    [[nodiscard]] virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // A modeless dialog is hidden, not destroyed.
    void EndDialog(int result) { ::EndDialog(m_hWnd, result); }
    // Keyboard and mouse messages go through IsDialogMessage (Tab, Esc, Enter).
    BOOL PreTranslateMessage(MSG* message) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // BN_CLICKED of a control; the default takes IDOK and IDCANCEL. TRUE when handled.
    virtual BOOL OnClicked(UINT id);
};

// Wrappers of subclassed dialog items: the item's class procedure stays the
// default, so a button still sends BN_CLICKED to its dialog.
class CStatic : public CWnd
{
};

class CButton : public CWnd
{
};

namespace nuv::kit
{
// What the message loop does with one message, for loops of their own
// (tests): the application's routing, or the window walk when there is no
// application object, then translation and dispatch.
void RouteMessage(MSG& message);
// Routes every waiting message; false when WM_QUIT was taken (it is posted
// again, so an outer loop still ends).
bool PumpWaitingMessages();
} // namespace nuv::kit
