#pragma once
// The hardware hotkey: a low-level keyboard hook for the whole desktop that
// passes the two mode keys to the main dialog as VOLTM_HOTKEY. The hook's
// state is process-wide; CHook only installs and removes it.

#include <windows.h>

class CHook
{
public:
    CHook() = default;
    // Removes the hook when this holder installed the one in place.
    virtual ~CHook();
    CHook(const CHook&) = delete;
    CHook& operator=(const CHook&) = delete;

    // Makes the window the receiver of VOLTM_HOTKEY and (re)installs the
    // hook; false, after "Start hook fail.", when Windows refuses it.
    bool Install(HWND receiver);
    void Remove();
    static bool IsInstalled();

    // How the hook passes an event on; tests replace CallNextHookEx.
    using NextHookFunction = LRESULT(WINAPI*)(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
    static void SetNextHookFunction(NextHookFunction next);
};

// Posts the mode keys (scan codes 0x39 and 0x34 of an extended key) to the
// receiver and always passes the event on: no key is ever swallowed, and no
// other keystroke of the desktop reaches the dialog's queue.
LRESULT CALLBACK LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam);
