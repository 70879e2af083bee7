#pragma once
// Owners of the two COM value types: the VARIANT the audio-system contract
// passes device ids and numbers in, and the PROPVARIANT a property store
// fills. Both are cleared when they go, so a BSTR or a string the callee
// allocated is never leaked.

#include <windows.h>
#include <oleauto.h>
#include <propidl.h>

#include <cstdint>

// An owned VARIANT, cleared when it goes.
struct NuvVariant
{
    NuvVariant() { ::VariantInit(&v); }
    // A VT_BSTR copy of text; VT_EMPTY when out of memory.
    explicit NuvVariant(const wchar_t* text) : NuvVariant()
    {
        if (BSTR copy = ::SysAllocString(text))
        {
            V_VT(&v) = VT_BSTR;
            V_BSTR(&v) = copy;
        }
    }
    explicit NuvVariant(ULONG number) : NuvVariant()
    {
        V_VT(&v) = VT_UI4;
        V_UI4(&v) = number;
    }
    ~NuvVariant() { ::VariantClear(&v); }
    NuvVariant(const NuvVariant&) = delete;
    NuvVariant& operator=(const NuvVariant&) = delete;
    VARIANT v;
};

namespace nuv
{
// A PROPVARIANT cleared with the object; Receive clears it before a store
// fills it again.
class ScopedPropVariant
{
public:
    ScopedPropVariant() { ::PropVariantInit(&m_value); }
    ~ScopedPropVariant() { ::PropVariantClear(&m_value); }
    ScopedPropVariant(const ScopedPropVariant&) = delete;
    ScopedPropVariant& operator=(const ScopedPropVariant&) = delete;

    PROPVARIANT* Receive()
    {
        ::PropVariantClear(&m_value);
        return &m_value;
    }
    const PROPVARIANT& Get() const { return m_value; }
    // VT_LPWSTR or VT_BSTR with a text; null for every other type.
    const wchar_t* Text() const
    {
        if (m_value.vt == VT_LPWSTR && m_value.pwszVal)
            return m_value.pwszVal;
        if (m_value.vt == VT_BSTR && m_value.bstrVal)
            return m_value.bstrVal;
        return nullptr;
    }
    bool IsUi4() const { return m_value.vt == VT_UI4; }
    uint32_t Ui4() const { return m_value.ulVal; }

private:
    PROPVARIANT m_value;
};
} // namespace nuv
