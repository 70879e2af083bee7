/*
 * Copies the caller's bytes into a global block and wraps it in a stream, which owns the block
 * only once its creation succeeds.
 */
#include "SkinStream.h"

#include <cstring>

Microsoft::WRL::ComPtr<IStream> CreateStreamOverCopy(const void* bytes, size_t size)
{
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    void* target = ::GlobalLock(block);
    if (!target)
    {
        ::GlobalFree(block);
        return nullptr;
    }
    if (size)
        std::memcpy(target, bytes, size);
    ::GlobalUnlock(block);
    Microsoft::WRL::ComPtr<IStream> stream;
    // On failure the block still belongs to this function.
    if (FAILED(::CreateStreamOnHGlobal(block, TRUE, stream.GetAddressOf())))
    {
        ::GlobalFree(block);
        return nullptr;
    }
    return stream;
}
