#include "NuvRegistryRedirect.h"

namespace nuv::testing
{
ScopedHklmRedirect::ScopedHklmRedirect(const std::wstring& name)
    : m_scratchPath(L"Software\\Nuv Tests\\" + name + L"-" + std::to_wstring(::GetCurrentProcessId()))
{
    // A process id is reused: whatever an earlier, crashed process left under
    // this name must not leak into this run.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, m_scratchPath.c_str());
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, m_scratchPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          m_scratch.Receive(), nullptr) != ERROR_SUCCESS)
        return;
    m_active = ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_scratch.Get()) == ERROR_SUCCESS;
}

ScopedHklmRedirect::~ScopedHklmRedirect()
{
    if (m_active)
        ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    m_scratch.Reset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, m_scratchPath.c_str());
    // Leave the shared parent only when no other test process still uses it.
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Nuv Tests");
}
} // namespace nuv::testing
