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
#include <vector>

// SYSTEM, Administrators and TrustedInstaller, as SID texts ("S-1-5-18").
[[nodiscard]] bool NuvIsTrustedKeyOwner(const std::wstring& ownerSid);

// Reads the owner of an open key (opened with READ_CONTROL and
// KEY_QUERY_VALUE) as a SID text; false when it cannot.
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

// An elevated writer's hold on a tree that users may write in. A check made
// on a key a user may still change answers for a moment only: while a hold
// is named in the rules, every existing key of the path that the rules
// reclaim is first made the process's own (owned by Administrators, with the
// hold's shut DACL, whatever its DACL held), and only then asked what it is;
// every key the walk makes is made shut. The hold gives each of them its
// final rights when it ends. A handle a user opened before keeps the rights
// it was given, so the walk's checks stay all the same.
class INuvKeyHold
{
public:
    // The DACL (SDDL "D:...") a key taken or made is given while held.
    [[nodiscard]] virtual const wchar_t* ShutDacl() const = 0;
    // A key the walk took or made, or whose rights the hold is to set:
    // given finalDacl when the hold ends (the hold opens a handle of its own).
    virtual void Keep(HKEY key, const wchar_t* finalDacl) = 0;
    // A walk below base, to path, that ended with status (any failure but
    // ERROR_FILE_NOT_FOUND): what was asked of the tree was not done.
    virtual void Refuse(const std::wstring& path, LSTATUS status) = 0;

protected:
    ~INuvKeyHold() = default;
};

// How NuvOpenUnlinkedKey treats the keys of the path below its base.
struct NuvUnlinkedKeyRules
{
    // Makes the keys of the path that are missing.
    bool create = false;
    // The DACL (SDDL "D:...") of every key it makes, owned by Administrators
    // when the process is elevated; null: the rights are inherited.
    const wchar_t* newKeyDacl = nullptr;
    // Elevated only: a key of the path whose owner is not trusted
    // (NuvIsTrustedKeyOwner) or cannot be read is made Administrators' again,
    // with newKeyDacl, before anything is written there, so its maker can no
    // longer rewrite its rights or lay links in it. Whatever its DACL grants
    // or denies: the key is opened for backup and restore with the
    // take-ownership, backup and restore privileges enabled for the call.
    bool reclaim = false;
    // Elevated, with create: a volatile key of the path, which a user may
    // have made so (it and all below it are gone at the next boot), is
    // replaced by a lasting one.
    bool lasting = false;
    // Which of a volatile key's values the lasting key takes over: those a
    // standard user may write there anyway. Null keeps none: the volatile
    // key's maker chose every value in it, and the lasting key is made by an
    // elevated process, with the owner its readers trust.
    bool (*keepValue)(const std::wstring& name, DWORD type) = nullptr;
    // Elevated only: the hold the walk works under (above). With one, a
    // volatile key of the path gives way to a lasting one (with lasting)
    // also when the walk does not create.
    INuvKeyHold* hold = nullptr;
};

// Opens base\path for access, following a registry link at none of its keys.
// Elevated, a key the walk makes must come out newly made when the rules
// reclaim or hold: one found at the name (a user's, made in the moment after
// a delete or a look) is removed and made again, a bounded number of times,
// and then refused. Emptying a key before its delete ends, with a failure,
// after a fixed number of passes, however many subkeys a user keeps adding.
// Key names are taken by their counted length, as the registry keeps them: a
// user may make a key whose name holds a NUL, which a C string cuts short.
// A link is a key made as one, told by where a plain open of its name lands,
// never by its values (a user who may set values may name one
// "SymbolicLinkValue"). A key that is a link is never written through: an elevated process deletes
// the link (never its target) and makes a real key in its place; any other
// leaves it, traces it and gets ERROR_ACCESS_DENIED. The handle refers to the
// key that was checked; also with KEY_QUERY_VALUE.
[[nodiscard]] LSTATUS NuvOpenUnlinkedKey(HKEY base, const std::wstring& path, REGSAM access,
                                         const NuvUnlinkedKeyRules& rules, HKEY* key);

// True only when the key is known to be lasting. The check makes a lasting
// subkey of a fresh random name, which must come out newly made, and deletes
// it again (a subkey a user laid answers nothing), so the handle needs
// nothing (it is opened again for KEY_CREATE_SUB_KEY), yet the caller must
// be allowed to create subkeys there: without that right, or when no probe
// comes out new, the key is not known to be lasting.
[[nodiscard]] bool NuvIsLastingKey(HKEY key);

// The key itself (a link, not its target) owned by Administrators and given
// dacl (SDDL "D:..."), in one call, through a handle opened for backup and
// restore with the take-ownership, backup and restore privileges enabled:
// whatever its DACL grants or denies.
[[nodiscard]] LSTATUS NuvTakeKey(HKEY key, const wchar_t* dacl);

// The key's full name as the registry knows it ("\REGISTRY\MACHINE\..."),
// which tells two handles of one key; empty when it cannot be read.
[[nodiscard]] std::wstring NuvKeyFullName(HKEY key);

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

// Opens parent\name, name taken by its counted length (it may hold a NUL),
// with options REG_OPTION_OPEN_LINK (a link itself, not its target) and
// REG_OPTION_BACKUP_RESTORE (rights granted by the backup and restore
// privileges, whatever the key's DACL, while the caller has them enabled).
// Through the native registry calls (or a test's opener, below); under a
// predefined key (whose handle only the Win32 calls know) a name holding a
// NUL is refused.
[[nodiscard]] LSTATUS NuvOpenSubkey(HKEY parent, const std::wstring& name, DWORD options, REGSAM access, HKEY* key);
// The names of the key's subkeys, each by its counted length, in the order
// the registry lists them, at most limit of them (a key someone keeps adding
// to is never done with otherwise). The handle needs KEY_ENUMERATE_SUB_KEYS.
[[nodiscard]] LSTATUS NuvEnumerateSubkeyNames(HKEY key, std::vector<std::wstring>& names,
                                              size_t limit = static_cast<size_t>(-1));

// How NuvOpenSubkey, and with it every open of NuvOpenUnlinkedKey, opens a
// key, so a test can do what Windows does and Wine does not (grant a
// backup-and-restore open whatever the DACL), or what a user racing the walk
// would. A stand-in opens through the Win32 calls. Null restores the native
// registry calls.
using NuvKeyOpener = LSTATUS (*)(HKEY parent, const std::wstring& name, DWORD options, REGSAM access, HKEY* key);
void SetKeyOpenerForTesting(NuvKeyOpener opener);

// How NuvOpenUnlinkedKey makes a key: RegCreateKeyExW's own signature, so a
// test sees the security each key is made with. Null restores the registry's
// own. Wine keeps no descriptor given at creation.
using NuvKeyCreator = LSTATUS(WINAPI*)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, const LPSECURITY_ATTRIBUTES,
                                       PHKEY, LPDWORD);
void SetKeyCreatorForTesting(NuvKeyCreator creator);
