/*
 * Answers queries about a technology's controls from one of two sources: constant rows when the
 * wrapper was given any, otherwise the header filled by init and the technology's functions. The
 * public methods settle that choice first, then look up by index or by exact, case-sensitive name.
 * GetDescriptor joins name, kind, value names and bounds into one description. GetDescriptorByName
 * reaches it through FindIndex, and FindDescriptor fills its cache with it, so on the function
 * path both give the same answer.
 */
#include "NuvTechStringsWrapper.h"

#include <cstring>

namespace
{
bool SameName(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

bool IsEmptyName(const char* name)
{
    return !name || !*name;
}

void AssignValueNames(const TechEnumNames& values, NuvStringList& names)
{
    // Checked before the cast below, because a negative count would become a huge size_t. Clearing
    // drops the names left from an earlier control.
    if (values.count <= 0 || !values.valueNames)
    {
        names.clear();
        return;
    }
    names.Assign(static_cast<size_t>(values.count), values.valueNames);
}
} // namespace

NuvTechStringsWrapperBase::NuvTechStringsWrapperBase(const TechnologyDescriptor& technology)
    : m_technology(technology)
{
    // Without init the header keeps a count of 0 and no name array, so name lookups find nothing.
    if (m_technology.init)
        m_technology.init(m_header);
}

NuvTechStringsWrapperBase::NuvTechStringsWrapperBase(std::span<const TechControlDescriptor> rows) : m_rows(rows)
{
}

bool NuvTechStringsWrapperBase::HoldsRow(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_rows.size();
}

int32_t NuvTechStringsWrapperBase::FindIndex(const char* name) const
{
    if (IsEmptyName(name) || !m_header.controlNames)
        return -1;
    for (int32_t i = 0; i < m_header.controlCount; ++i)
    {
        if (SameName(m_header.controlNames[i], name))
            return i;
    }
    return -1;
}

const TechControlDescriptor* NuvTechStringsWrapperBase::FindRow(const char* name) const
{
    if (IsEmptyName(name))
        return nullptr;
    for (const TechControlDescriptor& row : m_rows)
    {
        if (SameName(row.name, name))
            return &row;
    }
    return nullptr;
}

void NuvTechStringsWrapperBase::GetControlNames(NuvStringList& names) const
{
    if (IsRowBased())
    {
        // A missing name becomes an empty string, so that each appended entry keeps its control's
        // position.
        for (const TechControlDescriptor& row : m_rows)
            names.emplace_back(row.name ? row.name : "");
        return;
    }
    for (int32_t i = 0; i < m_header.controlCount && m_header.controlNames; ++i)
        names.emplace_back(m_header.controlNames[i] ? m_header.controlNames[i] : "");
}

int32_t NuvTechStringsWrapperBase::GetEnumValueNames(int32_t index, NuvStringList& names) const
{
    TechEnumNames values;
    if (IsRowBased())
    {
        if (HoldsRow(index))
            values = m_rows[index].enumeration;
    }
    else if (m_technology.valueNames)
    {
        // The index goes to the technology's function unchecked, unlike in GetDescriptor, which
        // compares it with controlCount first. Without the function, values stays empty and the
        // result is 0.
        m_technology.valueNames(index, values);
    }
    AssignValueNames(values, names);
    return static_cast<int32_t>(names.size());
}

int32_t NuvTechStringsWrapperBase::GetKind(int32_t index) const
{
    if (IsRowBased())
        return HoldsRow(index) ? m_rows[index].kind : NuvTech::kKindPlain;
    return m_technology.kind ? m_technology.kind(index) : NuvTech::kKindPlain;
}

bool NuvTechStringsWrapperBase::GetRange(int32_t index, int32_t& min, int32_t& max) const
{
    if (IsRowBased())
    {
        if (!HoldsRow(index))
            return false;
        min = m_rows[index].min;
        max = m_rows[index].max;
        return true;
    }
    return m_technology.range && m_technology.range(index, min, max);
}

bool NuvTechStringsWrapperBase::GetDescriptor(int32_t index, TechControlDescriptor& descriptor) const
{
    if (IsRowBased())
    {
        if (!HoldsRow(index))
            return false;
        descriptor = m_rows[index];
        return true;
    }
    if (index < 0 || index >= m_header.controlCount || !m_header.controlNames)
        return false;

    // Clears what the caller passed in, so a plain control without a range ends with no value
    // names and bounds 0 to 0.
    descriptor = {};
    descriptor.name = m_header.controlNames[index];
    descriptor.index = index;
    descriptor.kind = GetKind(index);
    if (descriptor.kind == NuvTech::kKindEnumeration)
    {
        if (m_technology.valueNames)
            m_technology.valueNames(index, descriptor.enumeration);
        // As in the constant rows: 0 to the highest value index, so an
        // enumeration without value names ends at -1.
        descriptor.min = 0;
        // Three value names give the range 0 to 2.
        descriptor.max = descriptor.enumeration.count - 1;
    }
    else
    {
        int32_t min = 0;
        int32_t max = 0;
        if (GetRange(index, min, max))
        {
            descriptor.min = min;
            descriptor.max = max;
        }
    }
    return true;
}

bool NuvTechStringsWrapperBase::GetDescriptorByName(const char* name, TechControlDescriptor& descriptor) const
{
    if (IsEmptyName(name))
        return false;
    if (IsRowBased())
    {
        const TechControlDescriptor* row = FindRow(name);
        // The caller's descriptor is written only on a match and otherwise keeps its contents.
        if (row)
            descriptor = *row;
        return row != nullptr;
    }
    int32_t index = FindIndex(name);
    return index >= 0 && GetDescriptor(index, descriptor);
}

const TechControlDescriptor* NuvTechStringsWrapperBase::FindDescriptor(const char* name)
{
    if (IsRowBased())
        return FindRow(name);

    // Built once at its full size and not resized by later lookups, so pointers returned earlier
    // survive them. A technology with no controls leaves it empty, and the loop below finds
    // nothing.
    if (m_descriptorCache.empty() && m_header.controlCount > 0)
    {
        m_descriptorCache.resize(static_cast<size_t>(m_header.controlCount));
        for (int32_t i = 0; i < m_header.controlCount; ++i)
        {
            // A reset entry has a null name, which SameName never matches.
            if (!GetDescriptor(i, m_descriptorCache[i]))
                m_descriptorCache[i] = {};
        }
    }
    if (IsEmptyName(name))
        return nullptr;
    for (const TechControlDescriptor& entry : m_descriptorCache)
    {
        if (SameName(entry.name, name))
            return &entry;
    }
    return nullptr;
}
