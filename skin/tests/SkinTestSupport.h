#pragma once
// Shared by the skin tests: where the build put the archive fixtures.

#include <windows.h>

#include <string>

#include "NuvAtomicFile.h"

inline std::wstring FixturePath(const char* name)
{
    const std::string narrow = std::string(NUV_SKIN_FIXTURES) + "/" + name;
    return std::wstring(narrow.begin(), narrow.end()); // the build folder path is ASCII
}

inline std::string FixtureBytes(const char* name)
{
    std::string bytes;
    if (!nuv::ReadWholeFile(FixturePath(name), bytes))
        bytes.clear();
    return bytes;
}

// A file of this process's own in the temporary folder, removed at the end.
class ScratchCopy
{
public:
    ScratchCopy(const char* fixture, const wchar_t* tag)
    {
        wchar_t folder[MAX_PATH];
        ::GetTempPathW(MAX_PATH, folder);
        m_path = std::wstring(folder) + L"nuv-skin-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + tag;
        m_ok = nuv::WriteFileAtomically(m_path, FixtureBytes(fixture));
    }
    ~ScratchCopy() { ::DeleteFileW(m_path.c_str()); }
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;

    bool IsReady() const { return m_ok; }
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
    bool m_ok = false;
};
