/* A dsound.dll that no system folder holds: a test puts its folder on the DLL
   search path and shows that the back end never loads it. Loading it is
   recorded in the process's environment; it offers no DirectSound object. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        SetEnvironmentVariableW(L"NUV_FAKE_DSOUND_LOADED", L"1");
    return TRUE;
}

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    (void)clsid;
    (void)iid;
    *out = NULL;
    return CLASS_E_CLASSNOTAVAILABLE;
}

__declspec(dllexport) HRESULT WINAPI DirectSoundEnumerateW(void* callback, void* context)
{
    (void)callback;
    (void)context;
    return E_FAIL;
}
