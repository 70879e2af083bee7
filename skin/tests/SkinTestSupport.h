#pragma once
// Shared by the skin tests: where the build put the archive fixtures.

#include <windows.h>

#include <string>

#include "NuvAtomicFile.h"
#include "NuvScratchFolder.h"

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

// A copy of a fixture for one test, removed at the end.
class ScratchCopy : public nuv::testing::ScratchFile
{
public:
    ScratchCopy(const char* fixture, const wchar_t* name) : ScratchFile(name, FixtureBytes(fixture)) {}
};
