/*
 * Claims the mutex before it builds a window, so a second instance leaves without one; the dialog
 * becomes the main window before it is built.
 */
#include "VoltmindApp.h"

#include <commctrl.h>

BOOL CVoltmindApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);
    CWinApp::InitInstance();

    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, L"Voltmind");
    // Read at once, before another call can replace the code that tells a new mutex from an
    // existing one.
    const DWORD error = ::GetLastError();
    m_mutex.Reset(mutex);
    if (!m_mutex || error == ERROR_ALREADY_EXISTS)
        return FALSE;

    m_pMainWnd = &m_dialog;
    m_dialog.BuildMainWindow();
    return TRUE;
}
