#pragma once
// Skin properties: named values of the layout document, parsed once into
// every form they can take so readers pick the one they need (flags from
// boolValue, names from text, numbers from intValue or floatValue).
//
// The parse keeps the stored skins' rules, odd as they are: numbers are read
// hexadecimal first ("10" gives 16), and only "true" in any letter case is a
// true flag ("1" is false). See docs/skin-format.md.

#include <cstdint>
#include <string>

enum SkinValueFlags : int32_t
{
    SkinValueBool = 1,
    SkinValueInt = 2,
    SkinValueFloat = 4,
    SkinValueText = 8
};

// The longest property text that is kept; a longer one leaves only the name.
constexpr size_t kSkinValueMaxText = 256;

struct NuvSkinningValue
{
    int32_t flags = 0; // SkinValueFlags: which fields below hold a value
    bool boolValue = false;
    int32_t intValue = 0;
    double floatValue = 0; // read in single precision, then widened
    std::wstring text;
};

class INuvSkinningProperty
{
public:
    virtual ~INuvSkinningProperty() = default;
    // Replaces name and value; a null name or text leaves the property reset.
    virtual void Set(const wchar_t* name, const wchar_t* text) = 0;
    virtual const wchar_t* GetName() const = 0;           // never null
    virtual const NuvSkinningValue* GetValue() const = 0; // never null
};

class NuvSkinningProperty final : public INuvSkinningProperty
{
public:
    NuvSkinningProperty() = default;
    NuvSkinningProperty(const wchar_t* name, const wchar_t* text) { Set(name, text); }

    void Set(const wchar_t* name, const wchar_t* text) override;
    const wchar_t* GetName() const override { return m_name.c_str(); }
    const NuvSkinningValue* GetValue() const override { return &m_value; }

private:
    std::wstring m_name;
    NuvSkinningValue m_value;
};
