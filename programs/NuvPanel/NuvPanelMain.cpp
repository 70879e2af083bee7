// NuvPanel: the skinned control panel of the audio enhancement.
#include <windows.h>

#include "NuvUTSControlHive.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    std::wstring name;
    NuvUTSControlHive::Instance().GetName(name);
    OutputDebugStringW((name + L": started\n").c_str());
    return 0;
}
