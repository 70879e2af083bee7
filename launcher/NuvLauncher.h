#pragma once
// NuvUIAPO, the installer launcher: it carries two setup programs as "INSTEXE"
// resources, writes the one that fits the machine into a private temporary
// folder, runs it with the launcher's own arguments, waits, cleans up, ends
// with the setup program's exit code and, on "/f2", records whether the
// product is installed.

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NuvScopedWin.h"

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

// The launcher's private folder, held open from its making to its removal by
// a handle that refuses delete sharing: while it is open nobody can rename the
// folder away or delete it, so its path keeps naming this very folder, the one
// the payload is written to and started from. The handle carries no delete
// access itself: the system opens a process's current folder shared for
// reading and writing only, and the setup program is started in this one.
class NuvPrivateFolder
{
public:
    NuvPrivateFolder() = default;
    ~NuvPrivateFolder() { Remove(); }
    NuvPrivateFolder(const NuvPrivateFolder&) = delete;
    NuvPrivateFolder& operator=(const NuvPrivateFolder&) = delete;

    // A new folder of a fresh random name in parent (a path ending in a backslash),
    // made and held in one step, with the private security. An existing one
    // (perhaps planted) is never taken over.
    [[nodiscard]] bool Make(const std::wstring& parent);

    // An entry of this folder made anew through the held handle (never one
    // that is there already), with the private security; invalid on failure.
    nuv::ScopedFile CreateEntry(const std::wstring& name, ACCESS_MASK access, ULONG share);

    // Deletes the named file of this folder through the held handle, without
    // following a link. True when it is gone (or never was).
    [[nodiscard]] bool DeleteEntry(const std::wstring& name);

    // Lets go of the folder and removes it when it is empty: what the setup
    // program left there is not ours to delete. Only the folder that was held
    // is removed, whatever its path names by then. While nothing but what
    // holds it (or our own entries on their way out) keeps it, the removal
    // is tried again for a few seconds.
    void Remove();

    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
    nuv::ScopedFile m_handle;
    std::vector<std::wstring> m_entries; // made by CreateEntry
};

// Makes the private folder, and in it, through the folder's handle, the
// payload's empty "Nuv" temporary file, open for writing and shared for
// reading only. Elevated, the folder lies under the machine's own temporary
// folder ("SystemTemp" in the Windows folder where it exists, else "Temp"
// there), taken from the system and never from the user's TEMP or TMP, which
// are the user's to point anywhere. Not elevated, it lies under the user's
// temporary folder. Only SYSTEM and the Administrators can open it (and, when
// not elevated, the user). Returns the file's path; on failure an empty path,
// and nothing is left behind.
std::wstring MakeTempFileName(NuvPrivateFolder& folder, nuv::ScopedFile& payload);

// Starts the program at tempPath with the launcher's arguments (less the
// "/f2" switches, which set installerResultFile) in workingFolder (empty: the
// launcher's own), with the launcher's environment but TEMP and TMP naming
// temporaryFolder when one is given, and waits for it. Returns its exit
// code, -1 when it cannot be started.
int RunChildAndWait(const std::wstring& tempPath, const std::vector<std::wstring>& arguments,
                    std::wstring& installerResultFile, const std::wstring& workingFolder = {},
                    const std::wstring& temporaryFolder = {});

// Limits the DLLs the system loads by name in this process to System32; the
// launcher's first act. False when the system refuses.
bool LimitDllSearchToSystem();

// Records the Windows Installer's answer for the product in section
// "ResponseResult", key "ResultCode" of the result file, keeping the file's
// other sections and keys. A null query binds MsiGetProductInfoW from
// System32; when msi.dll cannot be loaded, the load error is what gets
// recorded. The file is opened once, following no link, junction or mount
// point anywhere in its path, and refused when it has a second name; it is
// written through that handle. False when it is refused or cannot be
// written (nothing is written then).
bool WriteResultCode(const std::wstring& installerResultFile, NuvProductInfoQuery query = nullptr);

// How the private folder and the payload's file are made: NtCreateFile's own
// signature (the folder relative to its parent, the payload relative to the
// held folder), so a test sees the security each is made with (Wine keeps no
// descriptor given at creation) or refuses one. Null restores the system's own.
using NuvFileCreator = NTSTATUS(NTAPI*)(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                                        PIO_STATUS_BLOCK status, PLARGE_INTEGER allocationSize, ULONG fileAttributes,
                                        ULONG share, ULONG disposition, ULONG options, PVOID extendedAttributes,
                                        ULONG extendedAttributesLength);
void SetPrivateFolderCreatorForTesting(NuvFileCreator creator);
void SetPayloadCreatorForTesting(NuvFileCreator creator);

// Where the launcher, elevated, asks for the Windows folder:
// GetSystemWindowsDirectoryW's own signature. Null restores the system's own.
using NuvWindowsFolderReader = UINT(WINAPI*)(LPWSTR buffer, UINT size);
void SetWindowsFolderReaderForTesting(NuvWindowsFolderReader reader);

// The payload's way from its folder's making to the clean-up, told to a test
// at each step with the payload's path.
enum class NuvPayloadStage
{
    FolderMade, // the private folder made and held, the payload's file not yet
    Written,    // every byte written, the writer still open
    HandedOver, // the writer closed, writers not yet shut out again
    Starting,   // read back whole, the child about to be started
    Ended,      // the child ended (or never started), the clean-up not begun
    // The folder's removal refused (something still holds it), tried again
    // after a pause; path is the folder's.
    RemoveRefused,
};
using NuvPayloadStageHook = void (*)(NuvPayloadStage stage, const std::wstring& path);
void SetPayloadStageHookForTesting(NuvPayloadStageHook hook);
