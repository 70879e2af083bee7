// Voltmind: the battery charge-mode utility.
#include <windows.h>

#include "VoltmindApp.h"

namespace
{
// Built before the entry and gone after it, the dialog first: the
// application refers to it.
CVoltmindDlg g_dialog;
CVoltmindApp g_app(g_dialog);
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return AfxWinMain();
}
