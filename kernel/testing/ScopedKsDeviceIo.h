#pragma once
// Routes KsDeviceIo() to a test's driver for one scope, then back to whatever
// served before (the real layer, or an outer scope's driver).

#include "KsDeviceIo.h"

class ScopedKsDeviceIo
{
public:
    explicit ScopedKsDeviceIo(IKsDeviceIo& io) : m_previous(&KsDeviceIo()) { SetKsDeviceIoForTesting(&io); }
    ~ScopedKsDeviceIo() { SetKsDeviceIoForTesting(m_previous); }
    ScopedKsDeviceIo(const ScopedKsDeviceIo&) = delete;
    ScopedKsDeviceIo& operator=(const ScopedKsDeviceIo&) = delete;

private:
    IKsDeviceIo* m_previous;
};
