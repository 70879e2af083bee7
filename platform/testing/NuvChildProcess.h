#pragma once
// Another process for a test program: the program started again with its own
// child switch and a task, so that messages and copied data come from outside
// the test process, as they do from other programs. The child's exit code is
// its answer.

#include <windows.h>

#include <string>
#include <vector>

namespace nuvtest
{
// Runs this program again as "<self> <childSwitch> <args...>" until it ends
// (30 s at most); its exit code, or -1. With pump, this thread's messages are
// pumped meanwhile (a child that sends a message waits for this thread);
// without, whatever the child causes waits in the queue until the test pumps.
int RunSelf(const wchar_t* childSwitch, const std::vector<std::wstring>& args, bool pump);
// Pumps this thread's messages for ms milliseconds.
void PumpFor(DWORD ms);
} // namespace nuvtest
