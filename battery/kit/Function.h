#pragma once
// The utilities every battery dialog owns: the program's three point fonts,
// trace output, placement beside the taskbar and pictures from the resources.

#include <windows.h>

#include <cstdarg>
#include <string>

#include "KitGdi.h"
#include "KitLayout.h"

class Function
{
public:
    // Builds the three fonts.
    Function();
    virtual ~Function() = default;
    Function(const Function&) = delete;
    Function& operator=(const Function&) = delete;

    // "Calibri" bold, about 16 pixels; the dialogs' small titles.
    HFONT GetFirstFont() const { return m_firstFont.Get(); }
    // "Calibri" bold, about 24 pixels; the mode labels and page titles.
    HFONT GetSecondFont() const { return m_secondFont.Get(); }
    // "Calibri" normal, about 13 pixels; running text.
    HFONT GetThirdFont() const { return m_thirdFont.Get(); }

    // Writes "scope: text" to the debugger output (and the test sink) when
    // enabled. The text is formatted with the arguments first (%s takes a
    // wide string), so a '%' in the scope never acts as a format.
    static void Trace(bool enabled, const wchar_t* scope, const wchar_t* format, ...);
    // Where traces also go, for tests; null to stop.
    using TraceSink = void (*)(void* context, const wchar_t* line);
    static void SetTraceSink(TraceSink sink, void* context);

    static nuv::kit::TaskbarInfo GetTaskbarInfo();
    // The origin of a window of that size on the primary display: in the
    // corner beside the taskbar, or centred on the free area.
    static POINT PlaceBesideTaskbar(int width, int height, bool centred);
    // A resource of type "PNG" of the program; a bitmap that reads 0 x 0 when
    // it is missing or cannot be decoded.
    static nuv::kit::KitBitmap LoadPngResource(UINT id);

    void CreatePointFonts();

private:
    nuv::kit::KitFont m_firstFont;
    nuv::kit::KitFont m_secondFont;
    nuv::kit::KitFont m_thirdFont;
};

namespace nuv::kit
{
// The version Windows reports to the program (what its manifest lets it
// see); false when it does not answer.
bool GetWindowsVersion(unsigned* major, unsigned* minor);
// Windows XP (5.1), whose fonts and layout differ slightly.
bool RunningOnWindowsXp();
// "scope: " and the formatted text, at most 65535 characters in all.
std::wstring FormatTraceLine(const wchar_t* scope, const wchar_t* format, va_list arguments);
} // namespace nuv::kit
