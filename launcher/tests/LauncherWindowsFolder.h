#pragma once
// A Windows folder of the test's own, for an elevated launcher to take the
// machine's temporary folder from: a scratch folder with "Temp" and, when
// asked, "SystemTemp" in it, told through the launcher's seam while it lives.

#include "LauncherTestSupport.h"
#include "NuvLauncher.h"
#include "NuvScopedSeam.h"

#include <algorithm>

namespace launchertest
{
class ScopedWindowsFolder
{
public:
    // Which temporary folders the Windows folder holds.
    enum class Holds
    {
        Temp,
        TempAndSystemTemp,
        Nothing,
    };

    ScopedWindowsFolder(const ScratchFolder& scratch, const std::wstring& name, Holds holds = Holds::Temp)
        : m_path(scratch.Make(name)), m_seam(&SetWindowsFolderReaderForTesting, &Read)
    {
        if (holds != Holds::Nothing)
            ::CreateDirectoryW((m_path + L"\\Temp").c_str(), nullptr);
        if (holds == Holds::TempAndSystemTemp)
            ::CreateDirectoryW((m_path + L"\\SystemTemp").c_str(), nullptr);
        Told() = m_path;
    }
    ~ScopedWindowsFolder() { Told().clear(); }
    ScopedWindowsFolder(const ScopedWindowsFolder&) = delete;
    ScopedWindowsFolder& operator=(const ScopedWindowsFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    std::wstring Temp() const { return m_path + L"\\Temp"; }
    std::wstring SystemTemp() const { return m_path + L"\\SystemTemp"; }

private:
    static std::wstring& Told()
    {
        static std::wstring path;
        return path;
    }

    // GetSystemWindowsDirectoryW's contract: the length without the NUL, or
    // the size needed with it when the buffer is too small.
    static UINT WINAPI Read(LPWSTR buffer, UINT size)
    {
        const std::wstring& path = Told();
        if (path.size() >= size)
            return static_cast<UINT>(path.size() + 1);
        std::copy(path.begin(), path.end(), buffer);
        buffer[path.size()] = L'\0';
        return static_cast<UINT>(path.size());
    }

    std::wstring m_path;
    nuv::testing::ScopedSeam<NuvWindowsFolderReader> m_seam;
};
} // namespace launchertest
