/*
 * Writes a fixed set of audio endpoint properties into the registry from a table. Each row names
 * an endpoint, one of its two property subkeys, a value name and the data; the writer turns the
 * first two into a path under HKLM and stores the value there. Rows go in table order and the
 * first failure ends the run with its status, leaving the earlier rows written.
 */
#include "NuvApoScene.h"

#include "NuvScopedWin.h"

const NuvSceneEndpoint kNuvSceneEndpoints[3] = {
    {L"A", L"nulltwo", kNuvSceneGuidA},
    {L"B", L"nullthree", kNuvSceneGuidB},
    {L"C", L"default", kNuvSceneGuidC},
};

namespace
{
constexpr wchar_t kAdapterName[] = L"{b3f8fa53-0004-438e-9003-51a46e139bfc},6";
constexpr wchar_t kLfxName[] = L"{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1";
constexpr wchar_t kApoFlagName[] = L"{59CB4A93-050A-4246-925E-AFD78F2D081A},0";
constexpr wchar_t kNullAudioDevice[] = L"Null Audio Device";
} // namespace

// A carries the APO as its LFX effect, B by the APO flag, C not at all (an
// unrelated LFX effect).
const NuvSceneValue kNuvStandardScene[] = {
    {kNuvSceneGuidA, NuvSceneKey::Properties, kAdapterName, REG_SZ, kNullAudioDevice, 0},
    {kNuvSceneGuidA, NuvSceneKey::FxProperties, kLfxName, REG_SZ, L"{176F4E15-8F7C-4833-ADED-81FAE8CCD186}", 0},
    {kNuvSceneGuidB, NuvSceneKey::Properties, kAdapterName, REG_SZ, kNullAudioDevice, 0},
    {kNuvSceneGuidB, NuvSceneKey::Properties, kApoFlagName, REG_DWORD, nullptr, 1},
    {kNuvSceneGuidC, NuvSceneKey::Properties, kAdapterName, REG_SZ, kNullAudioDevice, 0},
    {kNuvSceneGuidC, NuvSceneKey::FxProperties, kLfxName, REG_SZ, L"{11111111-2222-3333-4444-555555555555}", 0},
};
const size_t kNuvStandardSceneSize = sizeof kNuvStandardScene / sizeof kNuvStandardScene[0];

std::wstring NuvSceneDeviceId(const wchar_t* guid)
{
    return std::wstring(L"{0.0.0.00000000}.") + guid;
}

// Whatever is not Properties maps to FxProperties, so a further enumerator would need its own
// branch here.
std::wstring NuvSceneKeyPath(const wchar_t* guid, NuvSceneKey key)
{
    return std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render\\") + guid +
           (key == NuvSceneKey::Properties ? L"\\Properties" : L"\\FxProperties");
}

// Creates the key if it is absent and replaces a value already there, so writing a row twice gives
// the same result.
LSTATUS NuvWriteSceneValue(const NuvSceneValue& value)
{
    nuv::ScopedRegKey key;
    LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, NuvSceneKeyPath(value.guid, value.key).c_str(), 0, nullptr,
                                       0, KEY_SET_VALUE, nullptr, key.Receive(), nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    // Must come before the text is built: a REG_DWORD row has a null text, which std::wstring
    // cannot be constructed from.
    if (value.type == REG_DWORD)
        return ::RegSetValueExW(key.Get(), value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.number),
                                sizeof value.number);
    const std::wstring text = value.text;
    // The size is in bytes and counts the closing NUL: "Null Audio Device" has 17 characters, so
    // (17 + 1) * 2 = 36.
    return ::RegSetValueExW(key.Get(), value.name, 0, value.type, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LSTATUS NuvWriteStandardScene()
{
    for (size_t i = 0; i < kNuvStandardSceneSize; ++i)
    {
        const LSTATUS status = NuvWriteSceneValue(kNuvStandardScene[i]);
        if (status != ERROR_SUCCESS)
            return status;
    }
    return ERROR_SUCCESS;
}
