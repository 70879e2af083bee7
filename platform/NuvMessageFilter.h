#pragma once
// A message from a process of lower integrity let through the user-interface
// privilege isolation of Windows Vista and later: Explorer's broadcast to a
// program with UI access, which runs above it; another process's request to a
// hidden window.

#include <windows.h>

namespace nuv
{
// Allows message to window: the per-window filter where user32 has it
// (Windows 7 and later; Wine has both), else the process-wide one (Vista),
// else nothing (XP has neither, and needs neither). Both are looked up by
// name in user32 from the system folder. True when a filter took the message.
bool AllowWindowMessage(HWND window, UINT message);
} // namespace nuv
