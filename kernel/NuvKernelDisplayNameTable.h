#pragma once
// Names for kernel-streaming render devices: each device interface path with
// the DirectSound description of that device, the name the user knows it by.
//
// Built afresh for every display-name request (nothing is cached between
// tables: a device plugged in since is named at once). A DirectSound pair
// names a path when both are paths of the same device and reference string,
// whatever their interface classes (NuvKernelPathsMatch).

#include <string>
#include <vector>

class NuvKernelDisplayNameTable
{
public:
    NuvKernelDisplayNameTable() = default;
    virtual ~NuvKernelDisplayNameTable() = default;

    // One entry per path, in order (a path given twice gives two entries),
    // each named by the first DirectSound pair, in DirectSound's order, that
    // matches it; empty when none does or DirectSound is unavailable.
    void Build(const std::vector<std::wstring>& paths);
    // The first entry whose path equals path, ignoring case; name is written
    // only on true (and may be empty).
    bool Lookup(const std::wstring& path, std::wstring& name) const;

private:
    struct Entry
    {
        std::wstring path;
        std::wstring name;
    };
    std::vector<Entry> m_entries;
};
