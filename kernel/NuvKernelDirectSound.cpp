#include "NuvKernelDirectSound.h"

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>
#include <unknwn.h>

#include <cstring>
#include <vector>

#include "NuvScopedWin.h"
#include "NuvSystemLibrary.h"

namespace
{
// The private DirectSound object and its device-description property; not in
// the public headers' import libraries, so the values are kept here.
constexpr GUID kClsidDirectSoundPrivate = {0x11AB3EC0, 0x25EC, 0x11D1, {0xA4, 0xD8, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
constexpr GUID kDsPropSetDirectSoundDevice = {0x84624F82, 0x25EC, 0x11D1, {0xA4, 0xD8, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
constexpr GUID kIidKsPropertySet = {0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};
constexpr ULONG kDescriptionPropertyW = 6;
constexpr ULONG kDataFlowRender = 0;

// The answer record of the description property in a 64-bit process.
struct DescriptionRecord
{
    ULONG type;
    ULONG dataFlow;
    GUID deviceId;
    LPWSTR description;
    LPWSTR module;
    LPWSTR interfacePath;
    ULONG waveDeviceId;
};
static_assert(sizeof(void*) != 8 || sizeof(DescriptionRecord) == 56, "the 64-bit record is 56 bytes");

// A reported size beyond this is no description record: the device is
// passed over before anything is allocated for it.
constexpr ULONG kMaxDescriptionSize = 64 * 1024;

using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using EnumerateW = HRESULT(WINAPI*)(LPDSENUMCALLBACKW, void*);

BOOL CALLBACK CollectDevice(GUID* guid, const wchar_t*, const wchar_t*, void* context)
{
    // No exception may unwind into DirectSound.
    try
    {
        static_cast<std::vector<GUID>*>(context)->push_back(guid ? *guid : GUID{});
    }
    catch (...)
    {
    }
    return TRUE;
}

// Releases a raw interface pointer on every path.
template <typename T>
struct Released
{
    T* p = nullptr;
    ~Released()
    {
        if (p)
            p->Release();
    }
};

// A text of the answer: DirectSound writes its texts behind the record, in
// the buffer, and one there is read no further than the buffer's end.
std::wstring AnswerText(const wchar_t* text, const std::vector<uint8_t>& buffer)
{
    if (!text)
        return std::wstring();
    const auto* begin = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* low = buffer.data();
    const uint8_t* high = buffer.data() + buffer.size();
    if (begin < low || begin >= high)
        return std::wstring(text);
    const size_t units = static_cast<size_t>(high - begin) / sizeof(wchar_t);
    size_t length = 0;
    while (length < units && text[length] != L'\0')
        ++length;
    return std::wstring(text, length);
}

class RealDirectSoundList final : public INuvDirectSoundList
{
public:
    bool ListDirectSoundDescriptions(std::vector<NuvDirectSoundDescription>& pairs) override
    {
        return ::ListDirectSoundDescriptions(pairs);
    }
};

RealDirectSoundList g_real;
INuvDirectSoundList* g_list = &g_real;
} // namespace

INuvDirectSoundList& DirectSoundList()
{
    return *g_list;
}

void SetDirectSoundListForTesting(INuvDirectSoundList* list)
{
    g_list = list ? list : &g_real;
}

bool ListDirectSoundDescriptions(std::vector<NuvDirectSoundDescription>& pairs)
{
    // From the system folder only: a dsound.dll beside the program would run
    // in the panel.
    nuv::ScopedModule dsound(nuv::LoadSystemLibrary(L"dsound.dll"));
    if (!dsound)
        return false;
    auto getClassObject =
        reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(::GetProcAddress(dsound.Get(), "DllGetClassObject")));
    auto enumerate =
        reinterpret_cast<EnumerateW>(reinterpret_cast<void*>(::GetProcAddress(dsound.Get(), "DirectSoundEnumerateW")));
    if (!getClassObject || !enumerate)
        return false;
    // Declared after the module: released before it is unloaded.
    Released<IClassFactory> factory;
    Released<IUnknown> instance;
    Released<IKsPropertySet> properties;
    if (FAILED(getClassObject(kClsidDirectSoundPrivate, IID_IClassFactory, reinterpret_cast<void**>(&factory.p))) ||
        !factory.p ||
        FAILED(factory.p->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&instance.p))) ||
        !instance.p ||
        FAILED(instance.p->QueryInterface(kIidKsPropertySet, reinterpret_cast<void**>(&properties.p))) ||
        !properties.p)
        return false;

    std::vector<GUID> devices;
    (void)enumerate(&CollectDevice, &devices);
    std::vector<NuvDirectSoundDescription> found;
    for (const GUID& device : devices)
    {
        DescriptionRecord probe{};
        probe.dataFlow = kDataFlowRender;
        probe.deviceId = device;
        ULONG size = 0;
        (void)properties.p->Get(kDsPropSetDirectSoundDevice, kDescriptionPropertyW, nullptr, 0, &probe,
                                sizeof probe, &size);
        // DirectSound's answer is outside data: a size that cannot hold the
        // record, or an absurd one, passes the device over.
        if (size < sizeof(DescriptionRecord) || size > kMaxDescriptionSize)
            continue;
        std::vector<uint8_t> buffer(size, 0);
        DescriptionRecord head{};
        head.dataFlow = kDataFlowRender;
        head.deviceId = device;
        std::memcpy(buffer.data(), &head, sizeof head);
        ULONG returned = 0;
        if (FAILED(properties.p->Get(kDsPropSetDirectSoundDevice, kDescriptionPropertyW, nullptr, 0, buffer.data(),
                                     size, &returned)))
            continue;
        DescriptionRecord answer;
        std::memcpy(&answer, buffer.data(), sizeof answer);
        if (!answer.interfacePath)
            continue;
        found.push_back({AnswerText(answer.interfacePath, buffer), AnswerText(answer.description, buffer)});
    }
    pairs.insert(pairs.end(), found.begin(), found.end());
    return true;
}
