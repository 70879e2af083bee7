/*
 * Swaps a recording function into the system library seam between construction and destruction.
 * The request list and the refusal switch belong to the process, so recorders must not overlap: a
 * second one clears the first one's list, and its end removes the loader for both.
 */
#include "NuvRecordingLoader.h"

#include "NuvSystemLibrary.h"

namespace nuv::testing
{
namespace
{
// The seam takes a plain function: its state is the process's.
std::vector<LoaderRequest> g_requests;
bool g_refuseSearchFlags = false;

constexpr DWORD kSearchFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                               LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                               LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

HMODULE WINAPI RecordedLoad(LPCWSTR name, HANDLE reserved, DWORD flags)
{
    g_requests.push_back({name ? name : L"", flags});
    // The request is already recorded here, so refused ones appear in the list too. One search bit
    // is enough for refusal; flags of 0 pass through.
    if (g_refuseSearchFlags && (flags & kSearchFlags))
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return ::LoadLibraryExW(name, reserved, flags);
}
} // namespace

RecordingLoader::RecordingLoader(bool refuseSearchFlags)
{
    g_requests.clear();
    g_refuseSearchFlags = refuseSearchFlags;
    SetLibraryLoaderForTesting(&RecordedLoad);
}

RecordingLoader::~RecordingLoader()
{
    SetLibraryLoaderForTesting(nullptr);
    g_refuseSearchFlags = false;
}

const std::vector<LoaderRequest>& RecordingLoader::Requests() const
{
    return g_requests;
}

std::wstring SystemFolderFile(const wchar_t* name)
{
    return nuv::SystemFolderFile(name);
}
} // namespace nuv::testing
