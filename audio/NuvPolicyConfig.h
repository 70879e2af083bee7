#pragma once
// The Windows policy-configuration object, which makes a render endpoint the
// default one. Windows does not publish it and mingw-w64 declares nothing of
// it, so the two interfaces are declared here from their slot order alone:
// only the default-endpoint setter is ever called, the slots before it just
// keep its place. Both back ends go through NuvSetDefaultEndpoint.
//
// Wine registers no such class; tests put a factory of their own in place.

#include <windows.h>
#include <mmdeviceapi.h>
#include <unknwn.h>

// {294935CE-F637-4E7C-A41B-AB255460B862}: the class as Vista names it.
constexpr CLSID kNuvPolicyConfigClassVista = {
    0x294935CE, 0xF637, 0x4E7C, {0xA4, 0x1B, 0xAB, 0x25, 0x54, 0x60, 0xB8, 0x62}};
// {870AF99C-171D-4F9E-AF0D-E63DF40C2BC9}: the class after Vista.
constexpr CLSID kNuvPolicyConfigClass = {
    0x870AF99C, 0x171D, 0x4F9E, {0xAF, 0x0D, 0xE6, 0x3D, 0xF4, 0x0C, 0x2B, 0xC9}};
// {568B9108-44BF-40B4-9006-86AFE5B5A620}
constexpr IID kNuvPolicyConfigVistaIid = {
    0x568B9108, 0x44BF, 0x40B4, {0x90, 0x06, 0x86, 0xAF, 0xE5, 0xB5, 0xA6, 0x20}};
// {F8679F50-850A-41CF-9C72-430F290290C8}
constexpr IID kNuvPolicyConfigIid = {
    0xF8679F50, 0x850A, 0x41CF, {0x9C, 0x72, 0x43, 0x0F, 0x29, 0x02, 0x90, 0xC8}};

// Slots 3 to 11, which both forms share and the panel never calls.
struct INuvPolicyConfigSlots : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Slot3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot11() = 0;
};

// The Vista form: the setter is slot 12, counting QueryInterface as 0.
struct INuvPolicyConfigVista : public INuvPolicyConfigSlots
{
    // deviceId: the full endpoint id, as IMMDevice::GetId gives it.
    virtual HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(LPCWSTR deviceId, ERole role) = 0;
};

// The later form: one slot more before the setter, which is slot 13.
struct INuvPolicyConfig : public INuvPolicyConfigSlots
{
    virtual HRESULT STDMETHODCALLTYPE Slot12() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(LPCWSTR deviceId, ERole role) = 0;
};

enum class NuvPolicyConfigInterface
{
    Vista,  // kNuvPolicyConfigVistaIid, setter in slot 12
    Later,  // kNuvPolicyConfigIid, setter in slot 13
};

// How the object is created; by default CoCreateInstance with CLSCTX_ALL.
using NuvPolicyConfigFactory = HRESULT (*)(REFCLSID classId, REFIID interfaceId, void** out);
// Null puts CoCreateInstance back.
void SetPolicyConfigFactoryForTesting(NuvPolicyConfigFactory factory);

// Creates classId with the interface's IID and makes deviceId the default
// endpoint for role. The creation's failure or the setter's result.
[[nodiscard]] HRESULT NuvSetDefaultEndpoint(REFCLSID classId, NuvPolicyConfigInterface form, LPCWSTR deviceId,
                                            ERole role);
