#pragma once
// The APO settings tree and its per-endpoint initialisation.
//
// The maker's APO, in the Windows audio service, reads its parameters from
// HKLM "Software\Nuv Labs\APO\<endpoint GUID>". The root is laid out like an
// endpoint settings key and holds the templates: its own values and the 14
// technology template keys below it, written by provisioning. Each endpoint
// settings key is created or refreshed from them and stamped with the
// program version ("NuvEndpointIsInitialized"), so that a newer program
// refreshes it once. Endpoints whose APO runs hosted in the codec vendor's APO
// keep their settings under the vendor's plug-in key and are left alone.
//
// Access rights: the panel runs as the user and writes endpoint values, so
// users may set values in endpoint keys, create technology keys there and
// create endpoint keys on the root, and only read the rest ("Devices" names
// factory preset files, the edition keys the command lines every user's panel
// starts with). LOCAL SERVICE, which runs the APO, keeps what it always had.
// Creating a key makes a user its owner, and an owner may rewrite the DACL
// (or give the key one of its own as it is created), so no DACL on the root
// keeps a user from planting "Devices" or an edition key: provisioning makes
// them, elevated, and their readers take them only from an administrator's
// ownership (NuvTrustedKey.h).
//
// GUI thread only: the program version and the overwrite flag are process-wide
// and unlocked.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "NuvApoTreeKey.h"
#include "NuvEndpointInfo.h"
#include "NuvGuidText.h"

// The root's subkeys that name files or command lines for every user's panel:
// "Devices" and the three edition keys.
extern const wchar_t* const kNuvApoAdministeredKeys[4];
// Creates those of them that are missing, and every technology template
// folder endpoint keys are filled from, owned by Administrators with the
// protected DACL of the other subkeys. Only an elevated caller; nothing
// otherwise. A lasting key that exists is left as it is, whoever owns it:
// its readers ignore it while a user owns it. A link in its place is replaced
// by a real key, and a volatile key (gone at the next boot) by a lasting one
// with none of its values, which were its maker's.
void CreateAdministeredApoKeys();

// Stamps the program version, gives the tree its access rights when the
// caller may change them, and initialises every endpoint's settings key.
// overwrite: template values replace values already there (provisioning).
// force: initialise even keys that are up to date. True when the root exists
// and the endpoints could be listed; otherwise false with the thread's last
// error set.
bool InitializeAPOEndpoints(bool overwrite, bool force);
// Lists the render endpoints in every state and initialises their keys.
bool InitializeEndpointKeys(bool force);
// Initialises the key of each endpoint not hosted elsewhere whose stamp is
// older than the program version (or missing), or every one with force.
bool InitializeEndpointKeyIfNeeded(const std::vector<NuvEndpointInfo>& endpoints, bool force);
// The technology value {66E88EA2-...},5 of the endpoint's FxProperties; 0
// when absent.
DWORD ReadEndpointTechnologyValue(const NuvGuidText& endpointGuid);
// Copies the root's values and the technology templates into the endpoint's
// keys and stamps it, when it is lasting (an elevated caller makes a volatile
// one lasting first).
void InitializeEndpointKey(const NuvGuidText& endpointGuid, DWORD technologyValue);
// Copies source's values (never its subkeys) into destination, whose path
// below HKLM is destinationPath: those destination lacks, or all of them
// while the overwrite flag is set.
void CopyMissingValues(HKEY destination, const std::wstring& destinationPath, HKEY source);
// The same with the choice made by the caller: provisioning copies templates
// into preset folders and never overwrites, whatever the flag above says.
// destination needs KEY_QUERY_VALUE as well as KEY_SET_VALUE: without it
// every value looks missing. Goes through the values source held when the
// copy began, and stops at the first that cannot be read (a key deleted
// meanwhile, a handle that may not read values); only a value that keeps
// outgrowing its buffer is skipped.
void CopyRegistryValues(HKEY destination, const std::wstring& destinationPath, HKEY source, bool overwrite);

// The product version of the panel's own file, one byte per part (1.2.300.4
// is 0x01022C04); 0 without a readable version. Set by InitializeAPOEndpoints.
uint32_t GetProgramVersion();
uint32_t MakeProgramVersion(DWORD productVersionMs, DWORD productVersionLs);

// How InitializeAPOEndpoints opens (creating when missing) the root for
// WRITE_DAC and for listing its subkeys, through the tree's door
// (NuvOpenApoKey); a test makes it fail as an unelevated caller would.
using NuvApoRootDacOpener = LSTATUS (*)(HKEY* key);
// Null restores the registry's own.
void SetApoRootDacOpenerForTesting(NuvApoRootDacOpener opener);
