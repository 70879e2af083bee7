#include "NuvSharedMeterBlock.h"

#include <sddl.h>

#include <cstring>

namespace
{
// Who may use the objects, whichever side creates them. The audio service
// runs the APO as LOCAL SERVICE and may create-or-open with full access, so
// it keeps full access, as do SYSTEM and the administrators. The interactive
// user, who runs the panel, gets only what reading and clearing the levels
// takes: nobody but those three may change the objects' DACL or owner.
//   mapping: query, map for reading, map for writing;
//   mutex:   synchronize, modify state.
constexpr wchar_t kMappingSddl[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;LS)(A;;0x7;;;IU)";
constexpr wchar_t kMutexSddl[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;LS)(A;;0x100001;;;IU)";
// What the panel uses of objects the APO created, when the DACL refuses the
// full access a create-or-open asks for.
constexpr DWORD kMappingUse = FILE_MAP_READ | FILE_MAP_WRITE;
constexpr DWORD kMutexUse = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// A non-inheritable SECURITY_ATTRIBUTES over a descriptor parsed from SDDL.
class ObjectSecurity
{
public:
    explicit ObjectSecurity(const wchar_t* sddl)
    {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
            m_descriptor.Reset(descriptor);
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = m_descriptor.Get();
        m_attributes.bInheritHandle = FALSE;
    }
    bool IsValid() const { return m_descriptor.IsValid(); }
    SECURITY_ATTRIBUTES* Get() { return &m_attributes; }

private:
    nuv::ScopedLocalMemory m_descriptor;
    SECURITY_ATTRIBUTES m_attributes{};
};

HANDLE CreateOrOpenMapping(const std::wstring& name, bool& created)
{
    created = false;
    ObjectSecurity security(kMappingSddl);
    // Without the descriptor the objects would get the creator's default DACL,
    // which locks the audio service out.
    if (!security.IsValid())
        return nullptr;
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, security.Get(), PAGE_READWRITE, 0,
                                          NuvSharedMeterBlock::kBlockSize, name.c_str());
    if (mapping)
    {
        created = ::GetLastError() != ERROR_ALREADY_EXISTS;
        return mapping;
    }
    // A standard user cannot create a Global\ mapping and is refused full
    // access to the APO's: this open is how the panel normally gets the block.
    if (::GetLastError() == ERROR_ACCESS_DENIED)
        return ::OpenFileMappingW(kMappingUse, FALSE, name.c_str());
    return nullptr;
}

HANDLE CreateOrOpenMutex(const std::wstring& name)
{
    ObjectSecurity security(kMutexSddl);
    if (!security.IsValid())
        return nullptr;
    HANDLE mutex = ::CreateMutexW(security.Get(), FALSE, name.c_str());
    if (!mutex && ::GetLastError() == ERROR_ACCESS_DENIED)
        mutex = ::OpenMutexW(kMutexUse, FALSE, name.c_str());
    return mutex;
}
} // namespace

bool NuvSharedMeterBlock::Open(const std::wstring& blockName, const std::wstring& mutexName)
{
    if (!m_mapping)
    {
        bool created = false;
        m_mapping.Reset(CreateOrOpenMapping(blockName, created));
        if (!m_mapping)
            return false;
        m_size = kBlockSize;
        if (created)
        {
            nuv::ScopedMappedView fresh(::MapViewOfFile(m_mapping.Get(), FILE_MAP_WRITE, 0, 0, kBlockSize));
            if (fresh)
                std::memset(fresh.Get(), 0, kBlockSize);
        }
    }
    if (!m_view)
    {
        m_view.Reset(::MapViewOfFile(m_mapping.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kBlockSize));
        if (!m_view)
        {
            CloseMapping();
            return false;
        }
    }
    if (!m_mutex)
        m_mutex.Reset(CreateOrOpenMutex(mutexName));
    return m_view && m_mutex;
}

bool NuvSharedMeterBlock::Take(uint32_t (&levels)[kLevelCount])
{
    if (!m_view || !m_mutex)
    {
        std::memset(levels, 0, sizeof levels);
        return false;
    }
    const DWORD wait = ::WaitForSingleObject(m_mutex.Get(), 1);
    if (wait == WAIT_ABANDONED)
    {
        // The writer died holding the mutex, which is now ours. Its levels may
        // be half written: clear them, and let the APO in again, or it is
        // locked out of the block for good.
        std::memset(m_view.Get(), 0, kBlockSize);
        ::ReleaseMutex(m_mutex.Get());
        return false;
    }
    if (wait != WAIT_OBJECT_0)
        return false;
    std::memcpy(levels, m_view.Get(), kBlockSize);
    std::memset(m_view.Get(), 0, kBlockSize);
    ::ReleaseMutex(m_mutex.Get());
    return true;
}

void NuvSharedMeterBlock::CloseMapping()
{
    if (!m_mapping)
        return;
    m_view.Reset();
    m_mapping.Reset();
    m_size = 0;
}

void NuvSharedMeterBlock::Close()
{
    if (m_mutex)
    {
        m_view.Reset();
        m_mutex.Reset();
    }
    CloseMapping();
}
