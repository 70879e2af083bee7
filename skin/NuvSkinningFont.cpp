/*
 * Builds a LOGFONTW record and a GDI+ font from a layout's face, size and style texts. Create
 * scales the size to the screen and asks CreateFamily for the typeface, which falls back to Arial
 * and retries when GDI+ itself fails. The family lookup, pause, pixel density and trace go through
 * the current environment, which an override object can swap for its lifetime.
 */
#include "NuvSkinningFont.h"

#include <cwchar>
#include <string_view>

#include "NuvScopedWin.h"
#include "NuvSkinText.h"

namespace
{
// Null stands for the system environment. The pointer owns nothing, so a replacement must outlive
// its override.
const NuvSkinFontEnvironment* g_environment = nullptr;

const NuvSkinFontEnvironment& Environment()
{
    return g_environment ? *g_environment : NuvSkinFontEnvironment::System();
}

Gdiplus::Status CreateSystemFamily(const wchar_t* face, std::unique_ptr<Gdiplus::FontFamily>& family)
{
    auto created = std::make_unique<Gdiplus::FontFamily>(face);
    // A GDI+ constructor reports failure through the object's status, so the family is handed out
    // only after this check.
    const Gdiplus::Status status = created->GetLastStatus();
    if (status == Gdiplus::Ok)
        family = std::move(created);
    return status;
}

int ScreenPixelsPerInch()
{
    nuv::ScopedWindowDc screen(nullptr);
    return screen.Get() ? ::GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
}
} // namespace

const NuvSkinFontEnvironment& NuvSkinFontEnvironment::System()
{
    static const NuvSkinFontEnvironment system{CreateSystemFamily, [](DWORD ms) { ::Sleep(ms); },
                                               ScreenPixelsPerInch,
                                               [](const wchar_t* text) { ::OutputDebugStringW(text); }};
    return system;
}

NuvSkinFontEnvironmentOverride::NuvSkinFontEnvironmentOverride(const NuvSkinFontEnvironment& environment)
    : m_previous(g_environment)
{
    g_environment = &environment;
}

// Overrides must end in the reverse order of their creation, as nested scopes do, or an ended
// one's environment could come back.
NuvSkinFontEnvironmentOverride::~NuvSkinFontEnvironmentOverride() { g_environment = m_previous; }

std::unique_ptr<Gdiplus::FontFamily> NuvSkinningFont::CreateFamily(const wchar_t* face) const
{
    const NuvSkinFontEnvironment& environment = Environment();
    for (int attempt = 1;; ++attempt)
    {
        std::unique_ptr<Gdiplus::FontFamily> family;
        Gdiplus::Status status = environment.createFamily(face, family);
        // Arial's status replaces the first one, so the checks below judge the last lookup made.
        if (status == Gdiplus::FontFamilyNotFound)
            status = environment.createFamily(L"Arial", family);
        if (status == Gdiplus::Ok)
            return family;
        if (status == Gdiplus::FontFamilyNotFound)
            return nullptr; // not even Arial: the item draws no text
        // On Windows a broken font cache raises a structured exception inside
        // GDI+ that this compiler cannot catch; every status but the two
        // answers above stands for it here.
        environment.trace(L"GDI+ font cache failure. Retrying...\n");
        // Checked before the pause, so ten attempts have nine pauses between them and the tenth
        // failure throws at once.
        if (attempt == kFamilyAttempts)
            throw NuvSkinFontCacheError();
        environment.sleep(kRetryPause);
    }
}

bool NuvSkinningFont::Create(const wchar_t* face, const wchar_t* size, const wchar_t* style)
{
    if (!face || !*face || !size || !*size)
        return false;
    const NuvSkinFontEnvironment& environment = Environment();
    const int pixelsPerInch = environment.pixelsPerInch();
    // Texts keep the pixel size they have at 96 pixels per inch on every
    // display setting.
    const double scale = pixelsPerInch > 0 ? 96.0 / pixelsPerInch : 1.0;

    m_logFont = LOGFONTW{};
    // The record holds 31 characters and a terminator; longer names are cut.
    std::wcsncpy(m_logFont.lfFaceName, face, LF_FACESIZE - 1);
    m_logFont.lfFaceName[LF_FACESIZE - 1] = L'\0';

    // The search starts at the second character: "9pt" passes, a bare "pt" does not, nor does
    // "9PT", as case counts. On this return m_font is still the earlier font.
    if (std::wstring_view(size).find(L"pt", 1) == std::wstring_view::npos)
        return IsValid();
    const int points = SkinLeadingInt(size);
    const bool unscaled = scale == 1.0;
    // At 120 pixels per inch the scale is 0.8, so "9pt" gives a height of 7 (7.2 cut to a whole
    // number) and an emSize of 7.2 points. That is 12 pixels, the same as 9 points at 96.
    m_logFont.lfHeight = unscaled ? points : static_cast<LONG>(points * scale);
    const Gdiplus::REAL emSize = unscaled ? Gdiplus::REAL(points) : Gdiplus::REAL(points * scale);
    // Dropped before CreateFamily, which may throw, so a failure there leaves IsValid false rather
    // than the old font beside a new record.
    m_font.reset();

    std::unique_ptr<Gdiplus::FontFamily> family = CreateFamily(face);

    INT fontStyle = Gdiplus::FontStyleRegular;
    if (style && SkinTextEqualsNoCase(style, L"bold"))
    {
        m_logFont.lfWeight = FW_BOLD;
        fontStyle = Gdiplus::FontStyleBold;
    }
    else if (style && SkinTextEqualsNoCase(style, L"italic"))
    {
        m_logFont.lfItalic = TRUE;
        fontStyle = Gdiplus::FontStyleItalic;
    }
    else if (style && SkinTextEqualsNoCase(style, L"underline"))
    {
        m_logFont.lfUnderline = TRUE;
        fontStyle = Gdiplus::FontStyleUnderline;
    }

    if (family)
    {
        auto font = std::make_unique<Gdiplus::Font>(family.get(), emSize, fontStyle, Gdiplus::UnitPoint);
        if (font->GetLastStatus() == Gdiplus::Ok)
            m_font = std::move(font);
    }
    return IsValid();
}
