#pragma once
// Reads from the two places Windows keeps an endpoint's data: its property
// store and its keys in the MMDevices registry tree.
//
// Both are written by other parties (the audio stack, the maker's and the
// codec vendor's installers), so every read checks the type it expects and a
// string is taken only whole and terminated; anything else counts as absent.

#include <windows.h>
#include <mmdeviceapi.h>
#include <propidl.h>

#include <cstdint>
#include <string>

#include "NuvScopedVariant.h"

// "SOFTWARE\Microsoft\Windows\CurrentVersion\MMDevices\Audio\Render": the
// parent of every render endpoint's key, named by its endpoint GUID text.
extern const wchar_t kNuvRenderEndpointsKey[];
// The endpoint's "...\Render\<GUID>\FxProperties" and "...\Properties" paths.
std::wstring NuvEndpointFxPropertiesPath(const std::wstring& endpointGuidText);
std::wstring NuvEndpointPropertiesPath(const std::wstring& endpointGuidText);

// One property of the store. False when the store cannot give it; a property
// the store does not hold succeeds as VT_EMPTY, as Windows reports it.
bool NuvReadProperty(IPropertyStore* store, const PROPERTYKEY& key, nuv::ScopedPropVariant& out);

// The REG_SZ or REG_EXPAND_SZ value name of root\path (opened for query only).
// maxChars is the longest text taken, terminator not counted. True and out set
// only when the value has one of those types, fits, and its stored bytes end
// with the terminator; out is untouched otherwise.
bool NuvReadRegistryString(HKEY root, const std::wstring& path, const std::wstring& name, size_t maxChars,
                           std::wstring& out);
// The REG_DWORD value name of root\path; out untouched unless it is one.
bool NuvReadRegistryDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD& out);
// Whether root\path opens for query.
bool NuvRegistryKeyExists(HKEY root, const std::wstring& path);
