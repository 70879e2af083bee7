#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "NuvScopedWin.h"
#include "NuvSharedMeterBlock.h"

// The APO's side is played by this test program started again as
// "apo_tests.exe --meter-child <role> <names...>", so that the objects are
// shared across processes as they are with the audio service. The role runs
// before main, and the process ends with it.
namespace
{
using Levels = std::array<uint32_t, NuvSharedMeterBlock::kLevelCount>;
constexpr uint32_t kChildLevel = 0x1000;  // the child writes kChildLevel + channel
constexpr DWORD kChildWait = 10000;

// The child's exit codes.
enum : int
{
    kChildOk = 0,
    kChildBusy = 1,
    kChildAbandoned = 2,
    kChildFailed = 10,
};

bool WriteChildLevels(HANDLE mapping)
{
    nuv::ScopedMappedView view(::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, NuvSharedMeterBlock::kBlockSize));
    if (!view)
        return false;
    auto* levels = static_cast<uint32_t*>(view.Get());
    for (uint32_t i = 0; i < NuvSharedMeterBlock::kLevelCount; ++i)
        levels[i] = kChildLevel + i;
    return true;
}

HANDLE OpenEvent(const wchar_t* name)
{
    return ::OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name);
}

// write <block> <mutex>: writes the levels under the mutex.
// hold <mutex> <ready> <release>: holds the mutex until told to let go.
// abandon <block> <mutex>: writes the levels and exits holding the mutex.
// grab <mutex>: whether the mutex can be had at once.
// narrow <block> <mutex> <ready> <release>: creates both objects with DACLs
//   that refuse the panel's create-or-open, writes the levels, and keeps the
//   objects until told to let go.
int RunChild(const std::wstring& role, wchar_t** names, int count)
{
    constexpr DWORD kMutexUse = SYNCHRONIZE | MUTEX_MODIFY_STATE;
    if ((role == L"write" || role == L"abandon") && count == 2)
    {
        nuv::ScopedHandle mapping(::OpenFileMappingW(FILE_MAP_WRITE, FALSE, names[0]));
        nuv::ScopedHandle mutex(::OpenMutexW(kMutexUse, FALSE, names[1]));
        if (!mapping || !mutex || ::WaitForSingleObject(mutex.Get(), kChildWait) != WAIT_OBJECT_0 ||
            !WriteChildLevels(mapping.Get()))
            return kChildFailed;
        if (role == L"abandon")
            ::ExitProcess(kChildOk);
        ::ReleaseMutex(mutex.Get());
        return kChildOk;
    }
    if (role == L"hold" && count == 3)
    {
        nuv::ScopedHandle mutex(::OpenMutexW(kMutexUse, FALSE, names[0]));
        nuv::ScopedHandle ready(OpenEvent(names[1]));
        nuv::ScopedHandle release(OpenEvent(names[2]));
        if (!mutex || !ready || !release || ::WaitForSingleObject(mutex.Get(), kChildWait) != WAIT_OBJECT_0)
            return kChildFailed;
        ::SetEvent(ready.Get());
        ::WaitForSingleObject(release.Get(), kChildWait);
        ::ReleaseMutex(mutex.Get());
        return kChildOk;
    }
    if (role == L"grab" && count == 1)
    {
        nuv::ScopedHandle mutex(::OpenMutexW(kMutexUse, FALSE, names[0]));
        if (!mutex)
            return kChildFailed;
        switch (::WaitForSingleObject(mutex.Get(), 0))
        {
        case WAIT_OBJECT_0:
            ::ReleaseMutex(mutex.Get());
            return kChildOk;
        case WAIT_ABANDONED:
            return kChildAbandoned;
        default:
            return kChildBusy;
        }
    }
    if (role == L"narrow" && count == 4)
    {
        PSECURITY_DESCRIPTOR mappingSd = nullptr;
        PSECURITY_DESCRIPTOR mutexSd = nullptr;
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;GA;;;SY)(A;;0x100006;;;WD)", SDDL_REVISION_1,
                                                               &mappingSd, nullptr);
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;GA;;;SY)(A;;0x100001;;;WD)", SDDL_REVISION_1,
                                                               &mutexSd, nullptr);
        nuv::ScopedLocalMemory ownMappingSd(mappingSd), ownMutexSd(mutexSd);
        SECURITY_ATTRIBUTES mappingSa{sizeof mappingSa, mappingSd, FALSE};
        SECURITY_ATTRIBUTES mutexSa{sizeof mutexSa, mutexSd, FALSE};
        nuv::ScopedHandle mapping(::CreateFileMappingW(INVALID_HANDLE_VALUE, &mappingSa, PAGE_READWRITE, 0,
                                                       NuvSharedMeterBlock::kBlockSize, names[0]));
        nuv::ScopedHandle mutex(::CreateMutexW(&mutexSa, FALSE, names[1]));
        nuv::ScopedHandle ready(OpenEvent(names[2]));
        nuv::ScopedHandle release(OpenEvent(names[3]));
        if (!mappingSd || !mutexSd || !mapping || !mutex || !ready || !release || !WriteChildLevels(mapping.Get()))
            return kChildFailed;
        ::SetEvent(ready.Get());
        ::WaitForSingleObject(release.Get(), kChildWait);
        return kChildOk;
    }
    return kChildFailed;
}

struct ChildDispatch
{
    ChildDispatch()
    {
        int argc = 0;
        wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
        if (argv && argc >= 3 && std::wcscmp(argv[1], L"--meter-child") == 0)
            ::ExitProcess(static_cast<UINT>(RunChild(argv[2], argv + 3, argc - 3)));
        ::LocalFree(argv);
    }
};
[[maybe_unused]] const ChildDispatch kChildDispatch;

// Names of this process's own, so that parallel test processes never meet.
std::wstring UniqueName(const wchar_t* what)
{
    static int counter = 0;
    return std::wstring(L"Global\\NuvMeterTest-") + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter) + L"-" + what;
}

class Child
{
public:
    explicit Child(std::vector<std::wstring> args)
    {
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(self) + L"\" --meter-child";
        for (const std::wstring& arg : args)
            command += L" \"" + arg + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (::CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        {
            m_process.Reset(info.hProcess);
            ::CloseHandle(info.hThread);
        }
    }
    // The child's exit code, or -1 when it did not start or end in time.
    int Wait()
    {
        DWORD code = 0;
        if (!m_process || ::WaitForSingleObject(m_process.Get(), kChildWait) != WAIT_OBJECT_0 ||
            !::GetExitCodeProcess(m_process.Get(), &code))
            return -1;
        return static_cast<int>(code);
    }

private:
    nuv::ScopedHandle m_process;
};

// An event the test sets for a child, or a child for the test.
struct Signal
{
    Signal() : name(L"Local\\NuvMeterTestSignal-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                    std::to_wstring(++counter)),
               event(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()))
    {
    }
    bool Await() const { return ::WaitForSingleObject(event.Get(), kChildWait) == WAIT_OBJECT_0; }
    void Set() const { ::SetEvent(event.Get()); }
    static inline int counter = 0;
    std::wstring name;
    nuv::ScopedHandle event;
};

Levels ChildLevels()
{
    Levels levels;
    for (uint32_t i = 0; i < levels.size(); ++i)
        levels[i] = kChildLevel + i;
    return levels;
}

Levels Sentinel()
{
    Levels levels;
    levels.fill(0xDEADBEEF);
    return levels;
}

bool Take(NuvSharedMeterBlock& block, Levels& levels)
{
    uint32_t raw[NuvSharedMeterBlock::kLevelCount];
    std::memcpy(raw, levels.data(), sizeof raw);
    const bool taken = block.Take(raw);
    std::memcpy(levels.data(), raw, sizeof raw);
    return taken;
}

// Writes into a mapping by name, as the APO does, from this process.
void WriteLevels(const std::wstring& blockName, uint32_t first)
{
    nuv::ScopedHandle mapping(::OpenFileMappingW(FILE_MAP_WRITE, FALSE, blockName.c_str()));
    ASSERT_TRUE(mapping);
    nuv::ScopedMappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, NuvSharedMeterBlock::kBlockSize));
    ASSERT_TRUE(view);
    auto* levels = static_cast<uint32_t*>(view.Get());
    for (uint32_t i = 0; i < NuvSharedMeterBlock::kLevelCount; ++i)
        levels[i] = first + i;
}

bool MutexExists(const std::wstring& name)
{
    return nuv::ScopedHandle(::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str())).IsValid();
}

class SharedMeterBlock : public ::testing::Test
{
protected:
    std::wstring m_blockName = UniqueName(L"block");
    std::wstring m_mutexName = UniqueName(L"mutex");
    NuvSharedMeterBlock m_block;

    void TearDown() override { m_block.Close(); }
};
} // namespace

TEST_F(SharedMeterBlock, TheWritersLevelsAreTakenOnce)
{
    ASSERT_TRUE(m_block.Open(m_blockName, m_mutexName));
    Levels levels = Sentinel();
    EXPECT_TRUE(Take(m_block, levels));
    EXPECT_EQ(levels, Levels{});

    ASSERT_EQ(Child({L"write", m_blockName, m_mutexName}).Wait(), kChildOk);
    EXPECT_TRUE(Take(m_block, levels));
    EXPECT_EQ(levels, ChildLevels());
    EXPECT_TRUE(Take(m_block, levels));
    EXPECT_EQ(levels, Levels{});
}

TEST_F(SharedMeterBlock, ABusyWriterCostsOneReading)
{
    ASSERT_TRUE(m_block.Open(m_blockName, m_mutexName));
    WriteLevels(m_blockName, 7);
    Signal ready, release;
    Child holder({L"hold", m_mutexName, ready.name, release.name});
    ASSERT_TRUE(ready.Await());

    // Take must not wait for the holder: the holder lets go only when told.
    Levels levels = Sentinel();
    EXPECT_FALSE(Take(m_block, levels));
    EXPECT_EQ(levels, Sentinel());

    release.Set();
    ASSERT_EQ(holder.Wait(), kChildOk);
    EXPECT_TRUE(Take(m_block, levels));
    EXPECT_EQ(levels[0], 7u);
}

TEST_F(SharedMeterBlock, AnAbandonedMutexIsClearedAndLetGo)
{
    ASSERT_TRUE(m_block.Open(m_blockName, m_mutexName));
    ASSERT_EQ(Child({L"abandon", m_blockName, m_mutexName}).Wait(), kChildOk);

    Levels levels = Sentinel();
    EXPECT_FALSE(Take(m_block, levels));
    EXPECT_EQ(levels, Sentinel());
    // The abandoned writer's levels are gone, and the next writer gets in.
    EXPECT_EQ(Child({L"grab", m_mutexName}).Wait(), kChildOk);
    EXPECT_TRUE(Take(m_block, levels));
    EXPECT_EQ(levels, Levels{});
}

TEST_F(SharedMeterBlock, ClosingAndReopening)
{
    Levels levels = Sentinel();
    EXPECT_FALSE(Take(m_block, levels));
    EXPECT_EQ(levels, Levels{});

    ASSERT_TRUE(m_block.Open(m_blockName, m_mutexName));
    m_block.CloseMapping();
    levels = Sentinel();
    EXPECT_FALSE(Take(m_block, levels));

    // A new block under the other name, the open mutex kept.
    const std::wstring otherBlock = UniqueName(L"block");
    const std::wstring otherMutex = UniqueName(L"mutex");
    ASSERT_TRUE(m_block.Open(otherBlock, otherMutex));
    EXPECT_FALSE(MutexExists(otherMutex));
    WriteLevels(otherBlock, 40);
    EXPECT_TRUE(Take(m_block, levels));
    EXPECT_EQ(levels[15], 55u);

    // After Close both are made anew: the last block's levels are gone.
    WriteLevels(otherBlock, 60);
    m_block.Close();
    ASSERT_TRUE(m_block.Open(otherBlock, otherMutex));
    EXPECT_TRUE(MutexExists(otherMutex));
    EXPECT_TRUE(Take(m_block, levels));
    EXPECT_EQ(levels, Levels{});
}

namespace
{
struct ExpectedAce
{
    WELL_KNOWN_SID_TYPE sid;
    ACCESS_MASK mask;
};

// The ACEs of the object's DACL as (SID, mask) pairs, GENERIC_ALL mapped to
// allAccess (Windows maps generic rights when it applies a descriptor).
void ExpectDacl(HANDLE object, ACCESS_MASK allAccess, const std::vector<ExpectedAce>& expected)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    nuv::ScopedLocalMemory owned(descriptor);
    ASSERT_NE(dacl, nullptr) << "no DACL: everyone gets full control";
    ASSERT_EQ(dacl->AceCount, expected.size());
    for (DWORD i = 0; i < dacl->AceCount; ++i)
    {
        SCOPED_TRACE(i);
        void* raw = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &raw));
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        ASSERT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD sidSize = sizeof sid;
        ASSERT_TRUE(::CreateWellKnownSid(expected[i].sid, nullptr, sid, &sidSize));
        EXPECT_TRUE(::EqualSid(const_cast<DWORD*>(&ace->SidStart), sid));
        const auto map = [allAccess](ACCESS_MASK mask) {
            return (mask & GENERIC_ALL) ? (mask & ~GENERIC_ALL) | allAccess : mask;
        };
        EXPECT_EQ(map(ace->Mask), map(expected[i].mask));
    }
}
} // namespace

TEST_F(SharedMeterBlock, ObjectsThePanelCreatesLetTheUserOnlyUseThem)
{
    ASSERT_TRUE(m_block.Open(m_blockName, m_mutexName));
    nuv::ScopedHandle mapping(::OpenFileMappingW(READ_CONTROL, FALSE, m_blockName.c_str()));
    nuv::ScopedHandle mutex(::OpenMutexW(READ_CONTROL, FALSE, m_mutexName.c_str()));
    ASSERT_TRUE(mapping);
    ASSERT_TRUE(mutex);
    ExpectDacl(mapping.Get(), SECTION_ALL_ACCESS,
               {{WinLocalSystemSid, GENERIC_ALL},
                {WinBuiltinAdministratorsSid, GENERIC_ALL},
                {WinLocalServiceSid, GENERIC_ALL},
                {WinInteractiveSid, SECTION_QUERY | SECTION_MAP_WRITE | SECTION_MAP_READ}});
    ExpectDacl(mutex.Get(), MUTEX_ALL_ACCESS,
               {{WinLocalSystemSid, GENERIC_ALL},
                {WinBuiltinAdministratorsSid, GENERIC_ALL},
                {WinLocalServiceSid, GENERIC_ALL},
                {WinInteractiveSid, SYNCHRONIZE | MUTEX_MODIFY_STATE}});
}

TEST_F(SharedMeterBlock, TheApoBlockOpensWithTheRightsThePanelUses)
{
    Signal ready, release;
    Child creator({L"narrow", m_blockName, m_mutexName, ready.name, release.name});
    ASSERT_TRUE(ready.Await());
    // The create-or-open is refused, so the narrow open is what succeeds.
    nuv::ScopedHandle refused(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                   NuvSharedMeterBlock::kBlockSize, m_blockName.c_str()));
    EXPECT_FALSE(refused);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    ASSERT_TRUE(m_block.Open(m_blockName, m_mutexName));
    Levels levels = Sentinel();
    EXPECT_TRUE(Take(m_block, levels));
    EXPECT_EQ(levels, ChildLevels());
    release.Set();
    EXPECT_EQ(creator.Wait(), kChildOk);
}
