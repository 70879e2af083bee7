#pragma once
// Fake policy-configuration objects in both forms, for the tests of both back
// ends (Wine registers no such class). Each records the ids and roles it was
// given and answers m_result; the reference count is fixed, the test owns it.

#include <string>
#include <vector>

#include "NuvPolicyConfig.h"

// The slots every fake policy object leaves unused.
template <typename Face>
class NuvUnusedPolicySlots : public Face
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Slot3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Slot4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Slot5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Slot6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Slot7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Slot8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Slot9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Slot10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Slot11() override { return E_NOTIMPL; }

protected:
    HRESULT Record(LPCWSTR id, ERole role)
    {
        m_ids.push_back(id);
        m_roles.push_back(role);
        return m_result;
    }

public:
    std::vector<std::wstring> m_ids;
    std::vector<int> m_roles;
    HRESULT m_result = S_OK;
};

// The Vista form: the setter in slot 12.
class FakePolicyConfig : public NuvUnusedPolicySlots<INuvPolicyConfigVista>
{
public:
    HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(LPCWSTR id, ERole role) override { return Record(id, role); }
};

// The later form: the setter in slot 13.
class FakeLaterPolicyConfig : public NuvUnusedPolicySlots<INuvPolicyConfig>
{
public:
    HRESULT STDMETHODCALLTYPE Slot12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(LPCWSTR id, ERole role) override { return Record(id, role); }
};

// What Windows' object would see: the operation in that vtable slot.
inline HRESULT NuvCallPolicySlot(void* object, size_t slot, LPCWSTR id, ERole role)
{
    using RawSetter = HRESULT(STDMETHODCALLTYPE*)(void* self, LPCWSTR id, ERole role);
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<RawSetter>(table[slot])(object, id, role);
}
