#pragma once
// Routes KsDeviceIo() to a test's driver for one scope.

#include "KsDeviceIo.h"

class ScopedKsDeviceIo
{
public:
    explicit ScopedKsDeviceIo(IKsDeviceIo& io) { SetKsDeviceIoForTesting(&io); }
    ~ScopedKsDeviceIo() { SetKsDeviceIoForTesting(nullptr); }
    ScopedKsDeviceIo(const ScopedKsDeviceIo&) = delete;
    ScopedKsDeviceIo& operator=(const ScopedKsDeviceIo&) = delete;
};
