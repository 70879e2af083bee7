#pragma once
// Keys that only an administrator can have made.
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
