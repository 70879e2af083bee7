/*
 * Implements the device entry, which owns its VARIANT id, and the helpers that compare, find and
 * read device ids. An entry's id is freed by its destructor, and a move empties the source so that
 * one owner remains. Lookups run from NuvFindDeviceEntry through NuvDeviceEntryMatches to
 * NuvDeviceIdsEqual, so lists and single entries follow one rule.
 */
#include "NuvAudioSystem.h"

NuvAudioDeviceEntry::NuvAudioDeviceEntry()
{
    ::VariantInit(&m_id);
}

NuvAudioDeviceEntry::NuvAudioDeviceEntry(const NuvAudioDeviceEntry& other)
    : m_name(other.m_name), m_usable(other.m_usable), m_carriesApo(other.m_carriesApo)
{
    ::VariantInit(&m_id);
    // Only out of memory fails here; the copy then has no id rather than a
    // shared BSTR that the source would free under it.
    if (FAILED(::VariantCopy(&m_id, const_cast<VARIANT*>(&other.m_id))))
        ::VariantInit(&m_id);
}

NuvAudioDeviceEntry::NuvAudioDeviceEntry(NuvAudioDeviceEntry&& other) noexcept
    : m_id(other.m_id), m_name(std::move(other.m_name)), m_usable(other.m_usable), m_carriesApo(other.m_carriesApo)
{
    ::VariantInit(&other.m_id);
}

NuvAudioDeviceEntry& NuvAudioDeviceEntry::operator=(const NuvAudioDeviceEntry& other)
{
    if (this != &other)
    {
        // The copy is finished before this entry is touched, so a name copy that throws leaves it
        // as it was.
        NuvAudioDeviceEntry copy(other);
        *this = std::move(copy);
    }
    return *this;
}

NuvAudioDeviceEntry& NuvAudioDeviceEntry::operator=(NuvAudioDeviceEntry&& other) noexcept
{
    if (this != &other)
    {
        ::VariantClear(&m_id);
        // Takes the BSTR pointer over bitwise; the source must be reinitialised next, or both
        // destructors would free it.
        m_id = other.m_id;
        ::VariantInit(&other.m_id);
        m_name = std::move(other.m_name);
        m_usable = other.m_usable;
        m_carriesApo = other.m_carriesApo;
    }
    return *this;
}

NuvAudioDeviceEntry::~NuvAudioDeviceEntry()
{
    ::VariantClear(&m_id);
}

void NuvAudioDeviceEntry::SetId(const std::wstring& id)
{
    ::VariantClear(&m_id);
    // The old id is already gone here, so a failed allocation leaves the entry VT_EMPTY, whereas
    // NuvSetVariantText keeps the old value.
    BSTR text = ::SysAllocStringLen(id.data(), static_cast<UINT>(id.size()));
    if (!text)
        return;
    V_VT(&m_id) = VT_BSTR;
    V_BSTR(&m_id) = text;
}

bool NuvDeviceIdsEqual(const VARIANT& a, const VARIANT& b)
{
    if (V_VT(&a) != V_VT(&b))
        return false;
    // Decided before VarCmp, which answers VARCMP_NULL rather than VARCMP_EQ for nulls.
    if (V_VT(&a) == VT_NULL)
        return true;
    return ::VarCmp(const_cast<VARIANT*>(&a), const_cast<VARIANT*>(&b), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
}

bool NuvDeviceEntryMatches(const NuvAudioDeviceEntry& entry, uint32_t index, const VARIANT& value)
{
    return NuvDeviceIdsEqual(value, entry.m_id) || (V_VT(&value) == VT_UI4 && V_UI4(&value) == index);
}

int NuvFindDeviceEntry(const std::vector<NuvAudioDeviceEntry>& list, const VARIANT& value)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (NuvDeviceEntryMatches(list[i], static_cast<uint32_t>(i), value))
            return static_cast<int>(i);
    }
    return -1;
}

bool NuvSetVariantText(VARIANT& value, const std::wstring& text)
{
    BSTR copy = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy)
        return false;
    ::VariantClear(&value);
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = copy;
    return true;
}

bool NuvReadCopiedDeviceId(const void* data, DWORD size, std::wstring& id)
{
    const auto* text = static_cast<const wchar_t*>(data);
    // Rounds down, so an odd last byte is never read: 7 bytes give 2-byte count 3.
    const size_t count = text ? size / sizeof(wchar_t) : 0;
    size_t length = 0;
    while (length < count && text[length] != L'\0')
        ++length;
    // No NUL was found, or there was no data at all (0 == 0). "AB" in 4 bytes is refused; with its
    // NUL, 6 bytes, it gives length 2.
    if (length == count)
        return false;
    id.assign(text, length);
    return true;
}
