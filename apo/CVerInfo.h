#pragma once
// The version resource of a program file: the panel's own version stamped
// into the endpoint settings keys and shown in the about texts, and the
// versions of the APO's files in the diagnostic report.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CVerInfo
{
public:
    CVerInfo() = default;
    virtual ~CVerInfo() = default;

    // Reads path's version block; a file without one, or that cannot be read,
    // leaves the object empty.
    void Load(const std::wstring& path);
    // The product and file versions, most and least significant halves. False,
    // outputs untouched, when no fixed file information was read.
    bool GetFixedVersion(DWORD& productMs, DWORD& productLs, DWORD& fileMs, DWORD& fileLs) const;
    // The product version as "major.minor.build.private". False, text
    // untouched, as for GetFixedVersion.
    bool GetVersionText(std::wstring& text) const;

private:
    std::vector<BYTE> m_block;
};
