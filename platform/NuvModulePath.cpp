/*
 * Answers path questions through Windows calls that fill a caller's buffer, retrying with a larger
 * one when the path does not fit. Failures come back as an empty string, which GetModuleFolder and
 * PathExists accept as input.
 */
#include "NuvModulePath.h"

#include <vector>

namespace nuv
{
namespace
{
// UNICODE_STRING's limit, the longest path any Windows call takes.
constexpr DWORD kLongestPath = 32768;
} // namespace

std::wstring GetModulePath(HMODULE module)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;)
    {
        const DWORD length = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::wstring();
        // A cut path fills the buffer exactly (terminated or not, depending on
        // the Windows version).
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        if (buffer.size() >= kLongestPath)
            return std::wstring();
        // Doubles from 260 up to 16,640; the next step would be 33,280 and is held to 32,768, the
        // last size tried.
        buffer.resize(buffer.size() * 2 > kLongestPath ? kLongestPath : buffer.size() * 2);
    }
}

std::wstring GetModuleFolder(HMODULE module)
{
    const std::wstring path = GetModulePath(module);
    const size_t separator = path.find_last_of(L'\\');
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

bool PathExists(const std::wstring& path)
{
    return !path.empty() && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring FinalPathOf(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    // When the buffer is too small the call returns the size it needs instead of the length; on
    // failure it returns 0, which skips the retry.
    if (length >= path.size())
    {
        path.assign(length + 1, L'\0');
        length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    }
    // Cuts the padding off. A path that outgrew the second buffer as well gives an empty result,
    // not a cut one.
    path.resize(length < path.size() ? length : 0);
    return path;
}
} // namespace nuv
