#pragma once
// A COM stream over a copy of some bytes, for MSXML and GDI+, which read
// layouts and images from streams: a movable global block that the stream
// frees when it is released.

#include <windows.h>
#include <objidl.h>
#include <wrl/client.h>

#include <cstddef>

// Null when the block cannot be allocated or locked.
Microsoft::WRL::ComPtr<IStream> CreateStreamOverCopy(const void* bytes, size_t size);
