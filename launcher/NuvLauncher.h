#pragma once
// NuvUIAPO, the installer launcher: it carries two setup programs as "INSTEXE"
// resources, writes the one that fits the machine into a private temporary
// folder, runs it with the launcher's own arguments, waits, cleans up, ends
// with the setup program's exit code and, on "/f2", records whether the
// product is installed.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// MsiGetProductInfoW's shape. The result writer takes it so that tests can
// answer in the Windows Installer's place.
using NuvProductInfoQuery = UINT(WINAPI*)(LPCWSTR product, LPCWSTR property, LPWSTR value, LPDWORD valueLength);

// The product whose installation the result file reports.
inline constexpr wchar_t kLauncherProductCode[] = L"{75A43A49-A6A1-4FCB-A41E-02D76E166691}";

// Everything one run depends on; LauncherMain fills it from the process.
struct LauncherEnvironment
{
    HMODULE module = nullptr;            // carries the "INSTEXE" payloads
    uint16_t nativeArchitecture = 0;     // GetNativeSystemInfo's wProcessorArchitecture
    std::vector<std::wstring> arguments; // after the program name, as the C runtime split them
    NuvProductInfoQuery productQuery = nullptr; // null: MsiGetProductInfoW from System32
};

// The program's entry: the exit code of the setup program, -1 when it could
// not be written or started.
int LauncherMain(HINSTANCE instance, HINSTANCE previousInstance, PWSTR commandLine, int showCommand);

// One run of the launcher over the given environment; what LauncherMain does.
int RunLauncher(const LauncherEnvironment& environment);

// Creates a new folder under the user's temporary folder that only SYSTEM and
// the Administrators can open (and, when not elevated, the user), and an
// empty "Nuv" temporary file in it. Returns the file's path and sets privateFolder; on failure returns an
// empty path and leaves nothing behind.
std::wstring MakeTempFileName(std::wstring& privateFolder);

// Starts the program at tempPath with the launcher's arguments (less the
// "/f2" switches, which set installerResultFile) and waits for it. Returns its
// exit code, -1 when it cannot be started.
int RunChildAndWait(const std::wstring& tempPath, const std::vector<std::wstring>& arguments,
                    std::wstring& installerResultFile);

// Records the Windows Installer's answer for the product in section
// "ResponseResult", key "ResultCode" of the result file. A null query binds
// MsiGetProductInfoW from System32; when msi.dll cannot be loaded, the load
// error is what gets recorded. False only when the file cannot be written.
bool WriteResultCode(const std::wstring& installerResultFile, NuvProductInfoQuery query = nullptr);

// How the private folder and the payload's file are made: CreateDirectoryW's
// and CreateFileW's own signatures, so a test sees the security each is made
// with (Wine keeps no descriptor given at creation) or refuses one. Null
// restores the system's own.
using NuvFolderCreator = BOOL(WINAPI*)(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
void SetPrivateFolderCreatorForTesting(NuvFolderCreator creator);
using NuvFileCreator = HANDLE(WINAPI*)(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                       DWORD disposition, DWORD flags, HANDLE templateFile);
void SetPayloadCreatorForTesting(NuvFileCreator creator);

// The payload's way from its write to the child's start, told to a test at
// each step with the payload's path.
enum class NuvPayloadStage
{
    Written,    // every byte written, the writer still open
    HandedOver, // the writer closed, writers not yet shut out again
    Starting,   // read back whole, the child about to be started
};
using NuvPayloadStageHook = void (*)(NuvPayloadStage stage, const std::wstring& path);
void SetPayloadStageHookForTesting(NuvPayloadStageHook hook);
