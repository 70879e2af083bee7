// deskhold MARKER: holds the Wine prefix's desktop for a test session.
// scripts/wine-env.sh starts it with every stream detached and waits for
// MARKER; "wineserver -k" ends it.
//
// Wine starts its desktop process (explorer.exe /desktop) on demand, from
// the first process that needs a window, and the new process keeps that
// process's Unix stderr. It then lives for as long as any process of the
// desktop runs. In a parallel ctest run that is the whole run, and ctest,
// which waits until a test's output pipes close, waits for the test that
// happened to start it until that test's time-out. Asked for here, the
// desktop starts with this program's detached streams, and this program,
// itself a process of the desktop, keeps it from closing between tests.
// Programs that start together while no desktop is up each start one, and
// with the X driver a panel was seen to lose all its windows to that race;
// a desktop held from the start never races.

// Exit codes: 2 bad command line, 1 no desktop or no marker; it never ends
// by itself otherwise.

#include <windows.h>

#include <cstdio>

#include "NuvScopedWin.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: deskhold MARKER   (the file made once the desktop is held)\n", stderr);
        return 2;
    }
    // Returns once the desktop process is up (Wine waits for it).
    if (!::GetDesktopWindow())
    {
        std::fputs("deskhold: the desktop did not start\n", stderr);
        return 1;
    }
    nuv::ScopedFile marker(::CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!marker)
    {
        std::fprintf(stderr, "deskhold: the marker %ls cannot be made (error %lu)\n", argv[1], ::GetLastError());
        return 1;
    }
    marker.Reset();
    ::Sleep(INFINITE);
    return 0;
}
