/*
 * Ties window handles to C++ objects and runs the message loop that feeds them. A map from HWND to
 * CWnd is the shared state: Attach and Detach keep it in step with m_hWnd, and KitWindowProcedure
 * looks up the object of each message there. A window made by CreateEx or CDialog::Create finds
 * its object through t_creating, which is set around the system call. Queued messages pass from
 * PumpMessage to RouteMessage, where PreTranslateMessage may consume them, and otherwise on to
 * WindowProc, OnWndMsg and the original procedure. WM_NCDESTROY ends the tie.
 */
#include "KitFramework.h"

#include <unordered_map>

LRESULT CALLBACK KitWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK KitDialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace
{
constexpr wchar_t kKitWindowClass[] = L"NuvKitWindow";

// Never destroyed: windows of global objects (the main dialog) still send
// messages while the process runs its static destructors.
std::unordered_map<HWND, CWnd*>& WindowMap()
{
    static auto* map = new std::unordered_map<HWND, CWnd*>;
    return *map;
}

// The object whose window is being created on this thread.
thread_local CWnd* t_creating = nullptr;

// Constant-initialised, so a global application object can register itself during start-up and no
// later initialiser resets the pointer.
constinit CWinApp* g_app = nullptr;

// A child's parent, a top-level window's owner.
HWND ParentOrOwner(HWND window)
{
    // GetParent alone is not enough: for a top-level window it reports the owner only if the
    // window has the WS_POPUP style.
    if (::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)
        return ::GetParent(window);
    return ::GetWindow(window, GW_OWNER);
}

// Climbs through owners as well as parents, so a button in a dialog owned by the main window
// yields the main window, not the dialog.
HWND TopLevelOf(HWND window)
{
    for (HWND next = ParentOrOwner(window); next; next = ParentOrOwner(window))
        window = next;
    return window;
}

// The window walk: the target and its parents and owners, innermost first,
// up to and including stop.
BOOL WalkPreTranslate(MSG* message, HWND stop)
{
    for (HWND window = message->hwnd; window; window = ParentOrOwner(window))
    {
        // A window without an object is passed over, and the walk goes on with its parent or
        // owner.
        if (CWnd* object = CWnd::FromHandlePermanent(window))
        {
            if (object->PreTranslateMessage(message))
                return TRUE;
        }
        if (window == stop)
            break;
    }
    return FALSE;
}

bool RegisterKitWindowClass()
{
    // Runs once; the result is kept for later calls, a failure included. A class that is already
    // registered counts as success.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = KitWindowProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kKitWindowClass;
        return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}
} // namespace

// The procedure of every attached window. No exception leaves it.
LRESULT CALLBACK KitWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* object = CWnd::FromHandlePermanent(window);
    if (!object)
    {
        // The first message of a window of the kit's class.
        if (!t_creating || t_creating->m_hWnd || !t_creating->Attach(window, ::DefWindowProcW))
            return ::DefWindowProcW(window, message, wParam, lParam);
        // The object is attached before CreateWindowExW returns, so its handlers can already use
        // m_hWnd during creation. The m_hWnd test above keeps a second kit window created
        // meanwhile from taking the same object.
        object = t_creating;
    }
    LRESULT result = 0;
    try
    {
        result = object->WindowProc(message, wParam, lParam);
    }
    catch (...)
    {
        result = 0;
    }
    // The map is asked again because a handler may have detached the object, or deleted it; the
    // old pointer is only compared until the match is proved. PostNcDestroy comes last, so an
    // override may delete the object: only the local result is used afterwards.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == object)
    {
        object->Detach();
        object->PostNcDestroy();
    }
    return result;
}

// The dialog procedure of every CDialog. It attaches the dialog on its first
// call and runs OnInitDialog; everything else reaches the object through the
// subclassed window procedure first, so it only answers FALSE here.
INT_PTR CALLBACK KitDialogProcedure(HWND window, UINT message, WPARAM, LPARAM)
{
    CWnd* object = CWnd::FromHandlePermanent(window);
    if (!object && t_creating && !t_creating->m_hWnd)
    {
        CWnd* creating = t_creating;
        // The dialog's own procedure must be read before the swap, as DefWindowProc later forwards
        // to it. Attach also comes first, because KitWindowProcedure would otherwise tie the
        // window to DefWindowProcW as its original procedure.
        const auto original = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC));
        if (creating->Attach(window, original))
        {
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KitWindowProcedure));
            object = creating;
        }
    }
    if (message != WM_INITDIALOG)
        return FALSE;
    // A null object also gives null here. TRUE then lets the system set the default focus, as it
    // does when OnInitDialog returns TRUE.
    auto* dialog = dynamic_cast<CDialog*>(object);
    if (!dialog)
        return TRUE;
    try
    {
        return dialog->OnInitDialog();
    }
    catch (...)
    {
        // FALSE only leaves the focus alone; the dialog is still created.
        return FALSE;
    }
}

CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
    // WM_NCDESTROY arrives inside this call and detaches the object, which clears m_hWnd, so the
    // next test normally finds nothing left to do. Derived parts are already gone, so their
    // overrides no longer run.
    if (m_ownsWindow)
        ::DestroyWindow(m_hWnd);
    if (m_hWnd)
        UnsubclassWindow();
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    if (!window)
        return nullptr;
    auto& map = WindowMap();
    const auto found = map.find(window);
    return found == map.end() ? nullptr : found->second;
}

// Keeps the relation one to one: neither a window nor an object that is already tied can be tied
// again. Ownership is not set here but in EndCreation.
bool CWnd::Attach(HWND window, WNDPROC original)
{
    if (!window || m_hWnd || FromHandlePermanent(window))
        return false;
    WindowMap()[window] = this;
    m_hWnd = window;
    m_original = original;
    return true;
}

// Changes only the map and the object, not the window or its procedure. Clearing m_ownsWindow
// keeps a later subclassed window from being destroyed as if this object had made it.
void CWnd::Detach()
{
    if (!m_hWnd)
        return;
    WindowMap().erase(m_hWnd);
    m_hWnd = nullptr;
    m_original = nullptr;
    m_ownsWindow = false;
}

BOOL CWnd::SubclassWindow(HWND window)
{
    if (!window || !::IsWindow(window) || m_hWnd || FromHandlePermanent(window))
        return FALSE;
    // The map has no lock, so a window whose messages run on another thread is refused.
    if (::GetWindowThreadProcessId(window, nullptr) != ::GetCurrentThreadId())
        return FALSE;
    const auto original = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window, GWLP_WNDPROC));
    // The map entry must exist before the procedure is swapped, since KitWindowProcedure sends an
    // unknown window's messages to DefWindowProcW and not to its class procedure.
    if (!original || !Attach(window, original))
        return FALSE;
    ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KitWindowProcedure));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!parent || !parent->m_hWnd)
        return FALSE;
    return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow()
{
    HWND window = m_hWnd;
    if (!window)
        return nullptr;
    // A window of the kit's own class keeps KitWindowProcedure, which passes messages to
    // DefWindowProcW once the map entry is gone.
    if (m_original && m_original != ::DefWindowProcW)
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_original));
    Detach();
    return window;
}

void CWnd::BeginCreation()
{
    t_creating = this;
}

void CWnd::EndCreation(bool owns)
{
    t_creating = nullptr;
    // Without a window, creation failed or the window was destroyed during it, so there is nothing
    // to own.
    if (m_hWnd)
        m_ownsWindow = owns;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                    HWND parent, HMENU menuOrId)
{
    if (m_hWnd || !RegisterKitWindowClass())
        return FALSE;
    // Creations can nest, for example when OnInitDialog creates another window. EndCreation clears
    // t_creating, so the outer object is put back afterwards.
    CWnd* outer = t_creating;
    BeginCreation();
    HWND window = ::CreateWindowExW(exStyle, kKitWindowClass, windowName ? windowName : L"", style, x, y, width,
                                    height, parent, menuOrId, ::GetModuleHandleW(nullptr), nullptr);
    EndCreation(true);
    t_creating = outer;
    // Both tests count: the call must return a window, and this object must still be attached to
    // that very window.
    return window != nullptr && m_hWnd == window;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // PostNcDestroy runs inside this call and an override may delete the object, so no member is
    // touched afterwards.
    return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result))
        return result;
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // WM_COMMAND is the only message the base map handles; a command that OnCommand declines goes
    // on to the original procedure.
    if (message == WM_COMMAND && OnCommand(wParam, lParam))
    {
        *result = 0;
        return TRUE;
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM, LPARAM)
{
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_original)
        return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
    // CallWindowProcW is needed because the value read from GWLP_WNDPROC may be a special handle
    // and not a plain function address.
    return ::CallWindowProcW(m_original, m_hWnd, message, wParam, lParam);
}

BOOL CWnd::SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    return ::SetWindowPos(m_hWnd, insertAfter, x, y, width, height, flags);
}

BOOL CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    return ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

BOOL CWnd::ShowWindow(int command)
{
    return ::ShowWindow(m_hWnd, command);
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    return ::EnableWindow(m_hWnd, enable);
}

static BOOL ModifyLong(HWND window, int index, DWORD remove, DWORD add, UINT swpFlags)
{
    const auto old = static_cast<DWORD>(::GetWindowLongPtrW(window, index));
    // Bits in both masks end up set, as add is applied last. For example, old 5, remove 4 and add
    // 2 give 1, then 3. An unchanged value returns FALSE and skips the frame update.
    const DWORD changed = (old & ~remove) | add;
    if (changed == old)
        return FALSE;
    ::SetWindowLongPtrW(window, index, static_cast<LONG_PTR>(changed));
    if (swpFlags)
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | swpFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, swpFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, swpFlags);
}

std::wstring CWnd::GetWindowText(int maxChars) const
{
    if (maxChars <= 0)
        return {};
    // One extra character holds the terminator: with maxChars 5 the buffer has 6, and the title
    // "Battery" comes back as "Batte".
    std::wstring text(static_cast<size_t>(maxChars) + 1, L'\0');
    const int length = ::GetWindowTextW(m_hWnd, text.data(), maxChars + 1);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

// The rectangle is converted as two points in one call, which lets Windows keep left and right in
// order for a mirrored window.
void CWnd::ScreenToClient(RECT* rect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::CenterWindow(HWND alternateOwner)
{
    HWND centreOn = alternateOwner ? alternateOwner : ::GetWindow(m_hWnd, GW_OWNER);
    // A hidden or minimised window is no useful anchor, so the work area is used in its place.
    if (centreOn && centreOn != ::GetDesktopWindow() && (!::IsWindowVisible(centreOn) || ::IsIconic(centreOn)))
        centreOn = nullptr;
    if (centreOn == ::GetDesktopWindow())
        centreOn = nullptr;

    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(centreOn ? centreOn : m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT area = monitor.rcWork;
    RECT target = area;
    if (centreOn)
        ::GetWindowRect(centreOn, &target);

    RECT self{};
    ::GetWindowRect(m_hWnd, &self);
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    int x = (target.left + target.right) / 2 - width / 2;
    int y = (target.top + target.bottom) / 2 - height / 2;
    // With a work area of 0 to 1920, an owner from 1700 to 1900 and a width of 400, x starts at
    // 1600 and is pulled back to 1520. The left and top limits are applied last, so a window
    // larger than the area keeps its top left corner visible.
    if (x + width > area.right)
        x = area.right - width;
    if (x < area.left)
        x = area.left;
    if (y + height > area.bottom)
        y = area.bottom - height;
    if (y < area.top)
        y = area.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWinApp::CWinApp()
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    // A newer application object may have replaced this one, and its registration must stay.
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::PreTranslateMessage(MSG* message)
{
    HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    // Thread messages have no window to walk from and are left unconsumed.
    if (!message->hwnd)
        return FALSE;
    if (WalkPreTranslate(message, main))
        return TRUE;
    // Only targets outside the main window's tree get here; for the others the walk has already
    // asked the main window.
    if (main && message->hwnd != main && TopLevelOf(message->hwnd) != main)
        return m_pMainWnd->PreTranslateMessage(message);
    return FALSE;
}

BOOL CWinApp::PumpMessage()
{
    MSG message{};
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0)
    {
        m_exitCode = static_cast<int>(message.wParam);
        return FALSE;
    }
    // An error also ends the loop, but m_exitCode keeps its earlier value.
    if (got < 0)
        return FALSE;
    nuv::kit::RouteMessage(message);
    return TRUE;
}

int CWinApp::Run()
{
    while (PumpMessage())
    {
    }
    return m_exitCode;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetResourceHandle()
{
    return ::GetModuleHandleW(nullptr);
}

// Returns -1 when there is no application object or an exception escapes start-up or the loop.
// Exceptions from WindowProc do not get this far, as KitWindowProcedure catches them.
int AfxWinMain()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    try
    {
        if (!app->InitInstance())
            return 0;
        return app->Run();
    }
    catch (...)
    {
        return -1;
    }
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    if (m_hWnd)
        return FALSE;
    // A parent object that has no window yet gives no owner; the main window is used only when
    // parent itself is null.
    HWND owner = parent ? parent->m_hWnd : nullptr;
    if (!parent)
    {
        CWnd* main = AfxGetMainWnd();
        if (main && main != this)
            owner = main->m_hWnd;
    }
    CWnd* outer = t_creating;
    BeginCreation();
    HWND window = ::CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(templateId), owner,
                                       KitDialogProcedure, 0);
    EndCreation(true);
    t_creating = outer;
    // OnInitDialog has already run by now, so a dialog that destroyed itself there no longer
    // matches and reports FALSE.
    return window != nullptr && m_hWnd == window;
}

BOOL CDialog::PreTranslateMessage(MSG* message)
{
    const bool input = (message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST) ||
                       (message->message >= WM_MOUSEFIRST && message->message <= WM_MOUSELAST);
    if (!input || !m_hWnd)
        return FALSE;
    // IsDialogMessageW translates and dispatches what it handles, so TRUE must keep RouteMessage
    // from dispatching the message again.
    return ::IsDialogMessageW(m_hWnd, message);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
    // The high word is the notification code and the low word the id: a wParam of 1 means code 0,
    // BN_CLICKED, from id 1, IDOK. Menu commands carry code 0 too and also reach OnClicked.
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    return OnClicked(LOWORD(wParam));
}

BOOL CDialog::OnClicked(UINT id)
{
    switch (id)
    {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}

namespace nuv::kit
{
void RouteMessage(MSG& message)
{
    BOOL consumed = FALSE;
    if (CWinApp* app = AfxGetApp())
        consumed = app->PreTranslateMessage(&message);
    else if (message.hwnd)
        consumed = WalkPreTranslate(&message, nullptr);
    // A consumed key is not translated either, so it produces no WM_CHAR.
    if (!consumed)
    {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

bool PumpWaitingMessages()
{
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        // PeekMessageW has removed WM_QUIT from the queue, so it is posted again with the same
        // exit code; otherwise Run would keep waiting.
        if (message.message == WM_QUIT)
        {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        RouteMessage(message);
    }
    return true;
}
} // namespace nuv::kit
