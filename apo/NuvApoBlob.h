#pragma once
// The registry form of a blob control: the bytes of one REG_BINARY value.

#include <cstdint>
#include <vector>

using NuvApoBlob = std::vector<uint8_t>;
