#pragma once
// The system library seam's loader for one scope: every request recorded,
// in order, and passed to LoadLibraryExW; with refuseSearchFlags it answers
// as Vista and Windows 7 without KB2533623 do, refusing every
// LOAD_LIBRARY_SEARCH_* flag with ERROR_INVALID_PARAMETER.
//
//   nuv::testing::RecordingLoader loader(true);
//   nuv::ScopedModule dsound(nuv::LoadSystemLibrary(L"dsound.dll"));
//   loader.Requests()[1].name == nuv::testing::SystemFolderFile(L"dsound.dll")

#include <windows.h>

#include <string>
#include <vector>

namespace nuv::testing
{
struct LoaderRequest
{
    std::wstring name;
    DWORD flags;
};

class [[nodiscard]] RecordingLoader
{
public:
    explicit RecordingLoader(bool refuseSearchFlags);
    ~RecordingLoader();
    RecordingLoader(const RecordingLoader&) = delete;
    RecordingLoader& operator=(const RecordingLoader&) = delete;

    const std::vector<LoaderRequest>& Requests() const;
};

// GetSystemDirectoryW's folder, "\" and the name.
std::wstring SystemFolderFile(const wchar_t* name);
} // namespace nuv::testing
