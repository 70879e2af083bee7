#pragma once
// The pixel size a PNG or BMP file declares in its header, read before the
// graphics library decodes it: an outside archive must not make the program
// decode a picture of any size it likes. Free of <windows.h>.

#include <cstddef>
#include <cstdint>

// Wider or higher pictures are dropped. A skin image is a part of a window;
// 8192 pixels is beyond every screen it is shown on.
constexpr uint32_t kSkinImageMaxSide = 8192;

// True with the declared width and height when the bytes start with a PNG
// signature and its IHDR chunk, or a BMP file header and an information
// header; a bottom-up or top-down BMP gives its height as a positive number.
bool ReadSkinImageHeaderSize(const uint8_t* bytes, size_t size, uint32_t& width, uint32_t& height);
