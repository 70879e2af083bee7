#pragma once
// The battery utility's application object: one instance per session (the
// mutex "Voltmind"), the main dialog as its main window.

#include "NuvScopedWin.h"
#include "VoltmindDlg.h"

class CVoltmindApp : public CWinApp
{
public:
    explicit CVoltmindApp(CVoltmindDlg& dialog) : m_dialog(dialog) {}

    // FALSE, with nothing shown, for a second instance; TRUE otherwise, even
    // when the dialog could not be built (the program then runs without a
    // window).
    BOOL InitInstance() override;

private:
    CVoltmindDlg& m_dialog;
    // Held until the process ends.
    nuv::ScopedHandle m_mutex;
};
