#pragma once
// The font of an item's text: a LOGFONTW record for GDI callers and a GDI+
// font for drawing, built from the layout's face, size and style texts.
//
// Kept formats (see docs/skin-format.md): the size needs "pt" ("9pt"); the
// style is one word ("bold", "italic" or "underline"); a face name longer
// than 31 characters is cut.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <functional>
#include <memory>
#include <stdexcept>

class INuvSkinningFont
{
public:
    virtual ~INuvSkinningFont() = default;
    virtual bool IsValid() const = 0;
    // False, changing nothing, for a null or empty face or size. A size
    // without "pt" builds no font and returns whether one existed.
    virtual bool Create(const wchar_t* face, const wchar_t* size, const wchar_t* style) = 0;
    virtual const LOGFONTW& GetFontData() const = 0;
};

// GDI+ could not build its font cache ten times in a row. It leaves the skin
// source's OpenFile; the start-up catches it and ends the program.
class NuvSkinFontCacheError : public std::runtime_error
{
public:
    NuvSkinFontCacheError() : std::runtime_error("GDI+ cannot build font cache") {}
};

// What font creation asks of the system, replaceable in tests.
struct NuvSkinFontEnvironment
{
    // Creates the family of a face and reports GDI+'s status. Ok and
    // FontFamilyNotFound are answers; any other status is a failure of the
    // library itself (a broken font cache), which is retried.
    std::function<Gdiplus::Status(const wchar_t* face, std::unique_ptr<Gdiplus::FontFamily>& family)> createFamily;
    std::function<void(DWORD milliseconds)> sleep;
    // The screen's logical pixels per inch, vertically.
    std::function<int()> pixelsPerInch;
    std::function<void(const wchar_t* text)> trace;

    // The system's: GDI+, Sleep, the screen DC and OutputDebugStringW.
    static const NuvSkinFontEnvironment& System();
};

// Replaces the environment of every font creation while it lives.
class NuvSkinFontEnvironmentOverride
{
public:
    explicit NuvSkinFontEnvironmentOverride(const NuvSkinFontEnvironment& environment);
    ~NuvSkinFontEnvironmentOverride();
    NuvSkinFontEnvironmentOverride(const NuvSkinFontEnvironmentOverride&) = delete;
    NuvSkinFontEnvironmentOverride& operator=(const NuvSkinFontEnvironmentOverride&) = delete;

private:
    const NuvSkinFontEnvironment* m_previous;
};

class NuvSkinningFont final : public INuvSkinningFont
{
public:
    NuvSkinningFont() = default;
    NuvSkinningFont(const NuvSkinningFont&) = delete;
    NuvSkinningFont& operator=(const NuvSkinningFont&) = delete;

    bool IsValid() const override { return m_font != nullptr; }
    // Throws NuvSkinFontCacheError after ten failed attempts one second apart.
    bool Create(const wchar_t* face, const wchar_t* size, const wchar_t* style) override;
    const LOGFONTW& GetFontData() const override { return m_logFont; }

    // Null while IsValid is false.
    const Gdiplus::Font* GetGdiplusFont() const { return m_font.get(); }

    static constexpr int kFamilyAttempts = 10;
    static constexpr DWORD kRetryPause = 1000;

private:
    std::unique_ptr<Gdiplus::FontFamily> CreateFamily(const wchar_t* face) const;

    LOGFONTW m_logFont{};
    std::unique_ptr<Gdiplus::Font> m_font;
};
