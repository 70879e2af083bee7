/*
 * Hands out Core Audio device enumerators through one replaceable factory; the default one calls
 * CoCreateInstance, so the calling thread must have COM initialised.
 */
#include "NuvCoreAudio.h"

#include <objbase.h>

namespace
{
HRESULT CreateWithCom(IMMDeviceEnumerator** out)
{
    return ::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              reinterpret_cast<void**>(out));
}

NuvDeviceEnumeratorFactory g_factory = &CreateWithCom;
} // namespace

HRESULT NuvCreateDeviceEnumerator(IMMDeviceEnumerator** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Out is already null here, so a factory that fails without touching it leaves null.
    return g_factory(out);
}

void SetDeviceEnumeratorFactoryForTesting(NuvDeviceEnumeratorFactory factory)
{
    g_factory = factory ? factory : &CreateWithCom;
}
