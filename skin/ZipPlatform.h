#pragma once
// What the archive reader needs of the operating system, behind plain types so
// the reader itself includes no <windows.h>. ZipPlatformWin32.cpp implements it
// with the Win32 calls; a native build for fuzzing supplies its own.

#include <cstdint>
#include <memory>

#include "ZipByteSource.h"

namespace ZipPlatform
{
// Opens an existing file for reading, shared for reading only; null on failure.
std::unique_ptr<ZipByteSource> OpenFileSource(const wchar_t* path);

// UTF-8 (terminated) to UTF-16 into outUnits units, terminator included; invalid
// bytes become U+FFFD. False (and an empty text) when it does not fit.
bool Utf8ToUtf16(const char* text, wchar_t* out, int outUnits);
// UTF-16 (terminated) to UTF-8 into outBytes bytes, terminator included; false when it does not fit.
bool Utf16ToUtf8(const wchar_t* text, char* out, int outBytes);

// A local FILETIME tick count to UTC in the machine's time zone.
bool LocalTicksToUtc(uint64_t localTicks, uint64_t* utcTicks);
} // namespace ZipPlatform
