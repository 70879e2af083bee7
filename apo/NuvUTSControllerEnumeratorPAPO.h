#pragma once
// Finds the render endpoints that carry the Dazedi APO and keeps one
// controller for each, keyed by device id (the endpoint GUID text), in plain
// code-unit order of the ids. Also lists, once, the APO's library files.
//
// The APO audio system embeds one; the diagnostic report makes its own.
// No lock: callers serialise (the audio system holds its device-list lock).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "INuvUTSControllerEnumerator.h"
#include "NuvUTSControllerPAPO.h"

class NuvUTSControllerEnumeratorPAPO : public INuvUTSControllerEnumerator
{
public:
    // dataFolder (ending with a backslash): where the APO's libraries are
    // searched; empty for the APO's own data folder.
    explicit NuvUTSControllerEnumeratorPAPO(std::wstring dataFolder = {});
    ~NuvUTSControllerEnumeratorPAPO() override;
    NuvUTSControllerEnumeratorPAPO(const NuvUTSControllerEnumeratorPAPO&) = delete;
    NuvUTSControllerEnumeratorPAPO& operator=(const NuvUTSControllerEnumeratorPAPO&) = delete;

    // Rebuilds every controller when none is held or refresh is set, then
    // lists their non-empty names in map order; true when any.
    bool Enumerate(std::vector<std::wstring>& names, bool refresh) override;
    bool FindByName(const std::wstring& name, INuvUTSProcessController*& out) override;
    // Exact match, case included.
    virtual bool FindByDeviceId(const std::wstring& deviceId, NuvUTSControllerPAPO*& out);
    // Full paths of the "*.dll" files of the APO's data folder.
    virtual bool GetApoBinaryNames(std::vector<std::wstring>& out);

private:
    void Rebuild();

    std::map<std::wstring, std::unique_ptr<NuvUTSControllerPAPO>> m_controllers;
    std::vector<std::wstring> m_apoBinaries;
    std::wstring m_dataFolder;
};

// The technology ids every APO endpoint offers, in the order they are listed.
extern const int kNuvEndpointTechnologyIds[15];
// Empties out, then appends for each id the names of the technology-name
// table ("GPAPO-AMHD" ...) with that id.
void BuildTechnologyList(const int* ids, size_t count, NuvStringList& out);
// The features switched on in the feature value ",6" of the endpoint
// settings key at registryPath (below HKLM); empty without one.
void ReadFeatureList(const std::wstring& registryPath, NuvStringList& out);
// Empties out, then appends folder + name of each "*.dll" in folder (which
// ends with a backslash), in the order the search returns them.
void ListApoBinaries(const std::wstring& folder, std::vector<std::wstring>& out);
