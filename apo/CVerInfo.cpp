/*
 * Copies a file's version resource into a byte block on Load; the getters then parse that block on
 * each call, so an empty block is the one sign that nothing was read.
 */
#include "CVerInfo.h"

#include <winver.h>

#include <cstdio>

void CVerInfo::Load(const std::wstring& path)
{
    // Cleared first, so a failed reload cannot leave the previous file's versions behind.
    m_block.clear();
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return;
    m_block.resize(size);
    // The block already has its full size here, so a failed read must empty it or the getters
    // would parse zeros.
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, m_block.data()))
        m_block.clear();
}

bool CVerInfo::GetFixedVersion(DWORD& productMs, DWORD& productLs, DWORD& fileMs, DWORD& fileLs) const
{
    if (m_block.empty())
        return false;
    void* value = nullptr;
    UINT length = 0;
    // VerQueryValueW takes a non-const block but only reads it.
    if (!::VerQueryValueW(const_cast<BYTE*>(m_block.data()), L"\\", &value, &length) || !value ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    // Points into m_block, so there is nothing to free.
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    productMs = fixed->dwProductVersionMS;
    productLs = fixed->dwProductVersionLS;
    fileMs = fixed->dwFileVersionMS;
    fileLs = fixed->dwFileVersionLS;
    return true;
}

bool CVerInfo::GetVersionText(std::wstring& text) const
{
    DWORD productMs = 0, productLs = 0, fileMs = 0, fileLs = 0;
    if (!GetFixedVersion(productMs, productLs, fileMs, fileLs))
        return false;
    // Each component is an unsigned 16-bit word: 65535 prints as 65535.
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%u.%u.%u.%u", HIWORD(productMs), LOWORD(productMs), HIWORD(productLs),
                  LOWORD(productLs));
    text = buffer;
    return true;
}
