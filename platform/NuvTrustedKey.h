#pragma once
// Keys that only an administrator can have made, and keys written without
// following a registry link.
//
// Under HKLM a key's owner is whoever created it, and its owner may always
// rewrite its DACL; a key a user was able to create (the APO root lets every
// user create subkeys, for the endpoint keys) may hold whatever that user
// chose. A standard user's token can name no owner but the user itself, so
// SYSTEM, Administrators or TrustedInstaller as the owner means an elevated
// party made the key (or took it over). Readers that pass a key's data on to
// other users (a file to load, a command line to start) take it only then.

#include <windows.h>

#include <string>

// SYSTEM, Administrators and TrustedInstaller, as SID texts ("S-1-5-18").
[[nodiscard]] bool NuvIsTrustedKeyOwner(const std::wstring& ownerSid);

// Reads the owner of an open key (opened with READ_CONTROL) as a SID text;
// false when it cannot.
using NuvKeyOwnerReader = bool (*)(HKEY key, std::wstring& ownerSid);
// Null restores the registry's own. Wine answers Administrators for every
// key, so tests name the owner here.
void SetKeyOwnerReaderForTesting(NuvKeyOwnerReader reader);

// Opens root\path for access only when the key itself (a registry link is not
// followed) has a trusted owner. ERROR_ACCESS_DENIED, traced, for a key owned
// by anyone else or whose owner cannot be read; the opening's own error
// otherwise. The handle also has READ_CONTROL and refers to the key that was
// checked: read through it (or below it), never through the path again.
[[nodiscard]] LSTATUS NuvOpenTrustedKey(HKEY root, const std::wstring& path, REGSAM access, HKEY* key);

// ---- Writing below a key that users may create subkeys in.
//
// A user who may create a subkey may create it as a registry link, or delete
// a key of its own and lay a link in its place; a process that then opens the
// path for writing lands wherever the link points (any key of HKLM), and an
// elevated one writes there with its rights. REG_OPTION_OPEN_LINK only spares
// the last key of a path, so every key of the path is opened on its own,
// below the one before, without following a link.

// How NuvOpenUnlinkedKey treats the keys of the path below its base.
struct NuvUnlinkedKeyRules
{
    // Makes the keys of the path that are missing.
    bool create = false;
    // The DACL (SDDL "D:...") of every key it makes, owned by Administrators
    // when the process is elevated; null: the rights are inherited.
    const wchar_t* newKeyDacl = nullptr;
    // Elevated only: a key of the path whose owner is not trusted
    // (NuvIsTrustedKeyOwner) is made Administrators' again, with newKeyDacl,
    // before anything is written there, so its maker can no longer rewrite
    // its rights or lay links in it.
    bool reclaim = false;
    // Elevated, with create: a volatile key of the path, which a user may
    // have made so (it and all below it are gone at the next boot), is
    // replaced by a lasting one that keeps its values.
    bool lasting = false;
};

// Opens base\path for access, following a registry link at none of its keys.
// A link is a key made as one, told by where a plain open of its name lands,
// never by its values (a user who may set values may name one
// "SymbolicLinkValue"). A key that is a link is never written through: an elevated process deletes
// the link (never its target) and makes a real key in its place; any other
// leaves it, traces it and gets ERROR_ACCESS_DENIED. The handle refers to the
// key that was checked; also with KEY_QUERY_VALUE.
[[nodiscard]] LSTATUS NuvOpenUnlinkedKey(HKEY base, const std::wstring& path, REGSAM access,
                                         const NuvUnlinkedKeyRules& rules, HKEY* key);

// False when the key is volatile; the check makes a lasting subkey and
// deletes it again, so the handle needs nothing (it is opened again for
// KEY_CREATE_SUB_KEY), yet the caller must be allowed to create subkeys there:
// without that right the key counts as lasting.
[[nodiscard]] bool NuvIsLastingKey(HKEY key);

// Sets the key's DACL (SDDL "D:...") and nothing else of its security. The
// handle needs WRITE_DAC, and READ_CONTROL for the owner to be kept under
// Wine, which otherwise replaces it.
[[nodiscard]] LSTATUS NuvSetKeyDacl(HKEY key, const wchar_t* dacl);

// Whether the process token is elevated (an administrator's full token, or
// SYSTEM); read once.
[[nodiscard]] bool NuvIsElevatedProcess();
// Null restores the token's own answer. Wine runs every process elevated.
using NuvElevationReader = bool (*)();
void SetElevationReaderForTesting(NuvElevationReader reader);

// How NuvOpenUnlinkedKey makes a key: RegCreateKeyExW's own signature, so a
// test sees the security each key is made with. Null restores the registry's
// own. Wine keeps no descriptor given at creation.
using NuvKeyCreator = LSTATUS(WINAPI*)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, const LPSECURITY_ATTRIBUTES,
                                       PHKEY, LPDWORD);
void SetKeyCreatorForTesting(NuvKeyCreator creator);
