#pragma once
// Shared by the window tests: the message pump, skins written for a test,
// and what a window shows.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "NuvSkinningXMLSource.h"
#include "SkinArchiveWriter.h"

// Dispatches every waiting message for the given time.
void PumpFor(DWORD milliseconds);
// Pumps until the condition holds; false after the time-out.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds = 3000);

// A skin opened from a layout written for the test; the images named in it
// are solid PNGs of the given colours.
class TestSkin
{
public:
    struct Image
    {
        std::string name;
        uint32_t width;
        uint32_t height;
        uint32_t argb;
    };
    TestSkin(const std::wstring& tag, const std::wstring& application, const std::wstring& items,
             const std::vector<Image>& images = {});
    bool Opened() const { return m_opened; }
    NuvSkinningXMLSource& Source() { return m_source; }
    INuvSkinningItem* Item(const wchar_t* name);

private:
    std::unique_ptr<ScratchArchive> m_file;
    NuvSkinningXMLSource m_source;
    bool m_opened = false;
};

// One item's layout element with its rectangle.
std::wstring ItemXml(const std::wstring& name, int x, int y, int width, int height, const std::wstring& inner = L"");

// For the failure messages of tests that compare rectangles.
inline void PrintTo(const NuvSkinRect& rect, std::ostream* out)
{
    *out << "{" << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << "}";
}

// A copy of a frame's pre-multiplied pixels.
struct FramePixels
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> bits;
    uint32_t At(int x, int y) const { return bits[size_t(y) * size_t(width) + size_t(x)]; }
};

// The item and its subtree drawn into a fresh transparent 32-bpp DIB, as the
// window draws its frames.
FramePixels DrawOffscreen(INuvSkinningItem* item, int32_t width, int32_t height);
