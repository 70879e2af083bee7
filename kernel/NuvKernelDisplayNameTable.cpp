/*
 * Pairs each given path with a description from one DirectSound listing, then answers name
 * requests from that stored list. Build must run before Lookup can find anything, and a later
 * Build replaces the earlier entries.
 */
#include "NuvKernelDisplayNameTable.h"

#include "NuvKernelDirectSound.h"
#include "NuvKernelPathMatch.h"

void NuvKernelDisplayNameTable::Build(const std::vector<std::wstring>& paths)
{
    m_entries.clear();
    for (const std::wstring& path : paths)
        m_entries.push_back({path, std::wstring()});
    std::vector<NuvDirectSoundDescription> pairs;
    // The entries already exist here, so after a failed listing Lookup still returns true for
    // them, with an empty name.
    if (!DirectSoundList().ListDirectSoundDescriptions(pairs))
        return;
    for (Entry& entry : m_entries)
    {
        for (const NuvDirectSoundDescription& pair : pairs)
        {
            if (NuvKernelPathsMatch(pair.interfacePath, entry.path))
            {
                entry.name = pair.description;
                break;
            }
        }
    }
}

bool NuvKernelDisplayNameTable::Lookup(const std::wstring& path, std::wstring& name) const
{
    for (const Entry& entry : m_entries)
    {
        if (NuvKernelTextEqualsNoCase(entry.path, path))
        {
            name = entry.name;
            return true;
        }
    }
    return false;
}
