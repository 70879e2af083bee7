#pragma once
// The maker's APO hosted inside the codec vendor's APO.
//
// On some machines the APO is not an effect of the endpoint itself but a
// plug-in of Qyntra's APO: the endpoint carries Qyntra's CLSID as its LFX or
// GFX effect, and the APO's settings of that endpoint live in Qyntra's tree,
// "SOFTWARE\Qyntra\APO\<LFX|GFX>\<plug-in name>\plugins\Nuv", instead of the
// endpoint settings key. Everything here only reads HKEY_LOCAL_MACHINE.
//
// lfx selects the key family throughout: true the "LFX" paths, false "GFX".

#include <windows.h>
#include <mmdeviceapi.h>

#include <string>

#include "NuvGuidText.h"

// out := Qyntra's APO CLSID of the family, unset when its key, the value
// "ApoClsIdQyntra" or a GUID text there is missing. Returns whether out is set.
bool ReadHostApoClsid(bool lfx, NuvGuidText& out);

// The endpoint's plug-in name: property "{D04E05A6-594B-4fb6-A80D-01AF5EED7D1D},9"
// of device's store (even empty), else a non-empty string value of that name in
// the endpoint's FxProperties key. out is written only when a name is found.
bool ReadHostPluginName(IMMDevice* device, const std::wstring& endpointGuidText, std::wstring& out);

// out := the plug-in key path of the family and name; true when that key
// opens, otherwise out is emptied.
bool OpenHostPluginKey(bool lfx, const std::wstring& pluginName, std::wstring& out);

// Looks the endpoint up among the active render endpoints (SelectedApoClsid
// decides which are listed) and, when its GFX or else its LFX effect is
// vendorClsid, opens the plug-in key of that family. out is untouched unless
// a key was tried. Enumerates every active endpoint: once per operation only.
bool MatchHostedEndpoint(const NuvGuidText& endpointGuid, const NuvGuidText& vendorClsid, std::wstring& out);

// The endpoint's plug-in key through Qyntra's LFX CLSID, else its GFX one.
// out holds the path of the last attempt that got as far as a key (empty when
// that key did not open) and is untouched when no attempt got that far.
bool FindHostPluginKey(const NuvGuidText& endpointGuid, std::wstring& out);
