#pragma once
// The colour of an item's text, parsed from a layout text. Panels also parse
// skin properties such as "DisableFontColor" with it and hand the result to
// an item's SetColor. Free of <windows.h>.
//
// Kept format: a hexadecimal text is the full ARGB value, so "#RRGGBB" has
// alpha 0 (fully transparent) and opaque colours are written "#FFRRGGBB";
// a text that matches nothing is transparent black (see docs/skin-format.md).

#include <cstdint>

struct NuvSkinColorValue
{
    uint32_t argb = 0xFF000000; // alpha in the top byte, then red, green, blue
    uint32_t colorRef = 0;      // the same colour as a GDI COLORREF, 0x00BBGGRR
};

class INuvSkinningColor
{
public:
    virtual ~INuvSkinningColor() = default;
    // "0x" or "#" followed by hexadecimal ARGB, or one of the sixteen HTML 4
    // colour names (any letter case); anything else gives 0.
    virtual void Parse(const wchar_t* text) = 0;
    // Nothing for null.
    virtual void CopyFrom(const INuvSkinningColor* other) = 0;
    virtual const NuvSkinColorValue& GetValue() const = 0;
};

class NuvSkinningColor final : public INuvSkinningColor
{
public:
    NuvSkinningColor() = default; // opaque black

    void Parse(const wchar_t* text) override;
    void CopyFrom(const INuvSkinningColor* other) override;
    const NuvSkinColorValue& GetValue() const override { return m_value; }

    void SetArgb(uint32_t argb);
    // Red into the low byte, green into the second, blue into the third.
    static uint32_t ArgbToColorRef(uint32_t argb);

private:
    NuvSkinColorValue m_value;
};
