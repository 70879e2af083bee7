#pragma once
// The panel's side of an endpoint's meter-level block.
//
// The maker's APO, inside the Windows audio service, publishes the endpoint's
// levels in a 64-byte named file mapping guarded by a named mutex: 16 unsigned
// 32-bit little-endian levels, 0 to 7 the first group of eight channels, 8 to
// 15 the second, full scale 0x7FFF. The reader zeroes the block at each take,
// so the writer starts afresh. Either side may create the objects first (the
// names come from NuvDazediAPOUtilities::GetMeterBlockNames).
//
// One owner, one thread; Take never waits more than 1 ms and never allocates,
// since the panels call it every 66 ms on the GUI thread.

#include <windows.h>

#include <cstdint>
#include <string>

#include "NuvScopedWin.h"

class NuvSharedMeterBlock
{
public:
    static constexpr uint32_t kLevelCount = 16;
    static constexpr uint32_t kBlockSize = kLevelCount * sizeof(uint32_t);
    static constexpr uint32_t kFullScale = 0x7FFF;

    NuvSharedMeterBlock() = default;
    // Closes the mapping only; owners call Close first.
    ~NuvSharedMeterBlock() { CloseMapping(); }
    NuvSharedMeterBlock(const NuvSharedMeterBlock&) = delete;
    NuvSharedMeterBlock& operator=(const NuvSharedMeterBlock&) = delete;

    // Creates or opens whichever of the mapping (zero-filled when new), its
    // view and the mutex is not open yet. True when view and mutex are there.
    [[nodiscard]] bool Open(const std::wstring& blockName, const std::wstring& mutexName);
    // Copies the levels out and zeroes the block. False when the mutex is not
    // obtained within 1 ms (levels untouched), or when the block is not open
    // (levels zeroed).
    [[nodiscard]] bool Take(uint32_t (&levels)[kLevelCount]);
    // Unmaps and closes the mapping; the mutex stays open.
    void CloseMapping();
    // Closes the mutex and the mapping.
    void Close();

private:
    nuv::ScopedHandle m_mapping;
    uint32_t m_size = 0;
    nuv::ScopedMappedView m_view;
    nuv::ScopedHandle m_mutex;
};
