#include "NuvSystemLibrary.h"

#include <string>

namespace nuv
{
namespace
{
LibraryLoader g_load = &::LoadLibraryExW;
} // namespace

HMODULE LoadSystemLibrary(const wchar_t* name)
{
    HMODULE module = g_load(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Any other failure (no such file, a bad image) would be the same by the
    // full path: only the refused flag asks for it.
    if (module || ::GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    const std::wstring path = SystemFolderFile(name);
    if (path.empty())
    {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    return g_load(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

std::wstring SystemFolderFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::wstring(folder, length) + L"\\" + name;
}

void SetLibraryLoaderForTesting(LibraryLoader load)
{
    g_load = load ? load : &::LoadLibraryExW;
}
} // namespace nuv
