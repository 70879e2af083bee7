#pragma once
// Routes KsDeviceIo() to a test's driver for one scope, then back to whatever
// served before (the real layer, or an outer scope's driver).

#include "KsDeviceIo.h"
#include "NuvKernelDirectSound.h"
#include "NuvScopedSeam.h"

class ScopedKsDeviceIo : nuv::testing::ScopedSeam<IKsDeviceIo*>
{
public:
    explicit ScopedKsDeviceIo(IKsDeviceIo& io) : ScopedSeam(&SetKsDeviceIoForTesting, &io, &KsDeviceIo()) {}
};

// The same for DirectSound's description pairs.
class ScopedDirectSoundList : nuv::testing::ScopedSeam<INuvDirectSoundList*>
{
public:
    explicit ScopedDirectSoundList(INuvDirectSoundList& list)
        : ScopedSeam(&SetDirectSoundListForTesting, &list, &DirectSoundList())
    {
    }
};
