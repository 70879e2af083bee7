// NuvPanel: the skinned control panel of the audio enhancement.
#include <windows.h>

#include "NuvAPODiagnosticReport.h"
#include "NuvUTSControlHive.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
    // "/d" or "/d=FILE": the report, before anything else is created.
    if (RunDiagnosticSwitch(commandLine))
        return 0;

    std::wstring name;
    NuvUTSControlHive::Instance().GetName(name);
    OutputDebugStringW((name + L": started\n").c_str());
    return 0;
}
