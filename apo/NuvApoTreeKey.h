#pragma once
// The APO settings tree's layout and rights, and the one way the program
// opens a key of it for writing.
//
// The root lets interactive users create keys (the endpoint keys of a user's
// panel), and a user owns what it creates: it may rewrite that key's rights,
// delete keys below it and lay registry links in their place. So no write
// into the tree follows a link (NuvOpenUnlinkedKey), and an elevated process
// takes an endpoint key, or a key below one, back from a user who owns it
// before it writes there.

#include <windows.h>

#include <string>

// "Software\Nuv Labs\APO", below HKEY_LOCAL_MACHINE.
extern const wchar_t kNuvApoSettingsRoot[];
// The protected DACLs of the tree: its root, each endpoint settings key (a
// subkey named by a braced GUID) and the keys below it, and every other key
// of the tree.
extern const wchar_t kNuvApoRootDacl[];
extern const wchar_t kNuvApoEndpointKeyDacl[];
extern const wchar_t kNuvApoOtherKeyDacl[];

// Whether name, a direct subkey of the root, is an endpoint settings key.
[[nodiscard]] bool IsApoEndpointKeyName(const std::wstring& name);
// Whether name is that of an APO control value: a technology's GUID text
// (the global one or a row of the technology key table), a comma and a pid.
[[nodiscard]] bool IsApoControlValueName(const std::wstring& name);

// Opens HKLM\path for access (and KEY_QUERY_VALUE), with create making the
// keys that are missing, following no registry link. Inside the tree, keys
// made get the tree's rights (owned by Administrators when elevated), and an
// elevated process reclaims endpoint keys and the keys below them from
// owners it does not trust; the root itself is only opened or made. A volatile
// key below the root gives way, when elevated and creating, to a lasting one:
// an endpoint key (and a key below one) keeps only its APO control values,
// any other key nothing.
[[nodiscard]] LSTATUS NuvOpenApoKey(const std::wstring& path, REGSAM access, bool create, HKEY* key);
// The same for subkey below parent, the key NuvOpenApoKey opened as
// HKLM\parentPath: one walk for a key's several subkeys.
[[nodiscard]] LSTATUS NuvOpenApoKey(HKEY parent, const std::wstring& parentPath, const std::wstring& subkey,
                                    REGSAM access, bool create, HKEY* key);
