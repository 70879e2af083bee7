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

#include <map>
#include <string>
#include <vector>

#include "NuvScopedWin.h"
#include "NuvTrustedKey.h"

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

// The tree made the elevated process's own for as long as it works below the
// root: the installer's starts hold one while they provision or rewrite the
// endpoints. The root lets every user make keys below it, so a user can
// always be there first, and anything the start asks of a key (is it
// volatile, whose is it, is the name free) answers only until the user
// changes it. While a hold lives, the root is shut to SYSTEM and
// Administrators (its own DACL, not inherited), every existing endpoint key
// or key below one that the start opens is taken (owner and DACL) before it is
// asked anything, a volatile one gives way to a lasting one even when only
// opened, and every key the start makes is made shut and must come out newly
// made. When the hold ends, also early, the root and every key it kept or
// made get the tree's own rights again, so every user's panel writes as
// before. A standard user's start holds nothing; a hold inside another is
// the outer one's.
class NuvApoTreeHold final : public INuvKeyHold
{
public:
    NuvApoTreeHold();
    ~NuvApoTreeHold();
    NuvApoTreeHold(const NuvApoTreeHold&) = delete;
    NuvApoTreeHold& operator=(const NuvApoTreeHold&) = delete;

    // S_OK while every key the work asked for below the root was taken or
    // made as asked; otherwise HRESULT_FROM_WIN32 of the first refusal (a
    // root that could not be shut, a key that could not be taken, a key made
    // again by another after its delete, a volatility that could not be told,
    // an emptying that did not end), which leaves an endpoint unprovisioned.
    [[nodiscard]] HRESULT Result() const;

    // The hold in force in this process, or null.
    [[nodiscard]] static NuvApoTreeHold* Current();

    // Whether the root's subkey of this name (an endpoint key, say) was
    // given up: a walk below it was refused, and later ones are refused at
    // once, so that a user's program holds the start up once at most.
    [[nodiscard]] bool IsGivenUp(const std::wstring& rootSubkey) const;
    void GiveUp(const std::wstring& rootSubkey);

    [[nodiscard]] const wchar_t* ShutDacl() const override;
    void Keep(HKEY key, const wchar_t* finalDacl) override;
    void Refuse(const std::wstring& path, LSTATUS status) override;

private:
    struct Kept
    {
        nuv::ScopedRegKey key;
        const wchar_t* dacl;
    };
    NuvApoTreeHold* m_outer = nullptr;
    bool m_holds = false;
    nuv::ScopedRegKey m_root;
    std::vector<Kept> m_kept;
    std::map<std::wstring, size_t> m_keptNames;
    std::vector<std::wstring> m_givenUp;
    HRESULT m_result = S_OK;
};
