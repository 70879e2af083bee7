#pragma once
// Routes KsDeviceIo() to a test's driver for one scope, then back to whatever
// served before (the real layer, or an outer scope's driver).

#include "KsDeviceIo.h"
#include "NuvKernelDirectSound.h"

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

// The same for DirectSound's description pairs.
class ScopedDirectSoundList
{
public:
    explicit ScopedDirectSoundList(INuvDirectSoundList& list) : m_previous(&DirectSoundList())
    {
        SetDirectSoundListForTesting(&list);
    }
    ~ScopedDirectSoundList() { SetDirectSoundListForTesting(m_previous); }
    ScopedDirectSoundList(const ScopedDirectSoundList&) = delete;
    ScopedDirectSoundList& operator=(const ScopedDirectSoundList&) = delete;

private:
    INuvDirectSoundList* m_previous;
};
