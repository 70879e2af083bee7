#pragma once
// What is installed of the APO, for the diagnostic report of "NuvPanel.exe
// /d[=FILE]": the APO's library files with their versions, and the render
// endpoints that carry an APO controller, with their names and technologies.

#include <cstdint>
#include <string>
#include <vector>

class NuvUTSControllerPAPO;

struct NuvAPOEndpointRecord
{
    bool apoFlag = false;
    std::wstring deviceId;
    std::wstring name;
    // The controller's technology names without their "GPAPO-".
    std::vector<std::wstring> technologies;
};

struct NuvAPOBinaryRecord
{
    std::wstring path;
    std::wstring versionText;  // product version; empty without a readable version
    uint32_t productVersionMs = 0;
    uint32_t productVersionLs = 0;
    uint32_t fileVersionMs = 0;
    uint32_t fileVersionLs = 0;
};

class NuvAPOInstallInfo
{
public:
    NuvAPOInstallInfo() = default;
    // dataFolder: where the APO's libraries are searched; empty for the
    // APO's own data folder.
    explicit NuvAPOInstallInfo(std::wstring dataFolder) : m_dataFolder(std::move(dataFolder)) {}
    virtual ~NuvAPOInstallInfo() = default;

    // Empties both lists and fills them from a controller enumeration of its
    // own. Starts COM on the thread for the time it takes.
    virtual void Discover();
    virtual const std::vector<NuvAPOEndpointRecord>& GetEndpoints() const { return m_endpoints; }
    virtual const std::vector<NuvAPOBinaryRecord>& GetBinaries() const { return m_binaries; }
    // The product version of the oldest library by major and minor (among
    // equals the later in the list); both 0 without a library.
    virtual void GetLowestVersion(uint32_t& productMs, uint32_t& productLs) const;
    // Its version text; "0.0.0.0" without a library.
    virtual void GetVersionText(std::wstring& text) const;

    // A library was found and some endpoint carries the APO.
    bool AnyEndpointHasApo() const;

    // The record Discover makes of an APO controller.
    static NuvAPOEndpointRecord MakeEndpointRecord(NuvUTSControllerPAPO& controller);

protected:
    std::vector<NuvAPOEndpointRecord> m_endpoints;
    std::vector<NuvAPOBinaryRecord> m_binaries;

private:
    const NuvAPOBinaryRecord* Oldest() const;

    std::wstring m_dataFolder;
};
