/*
 * Lets a test drive windows and skins in a controlled way. A test writes its items with ItemXml,
 * and TestSkin packs them with solid images into a scratch zip and opens it; what Item finds there
 * can go to DrawOffscreen, which copies the drawn frame into plain memory. The common controls are
 * started once for the whole run.
 */
#include "WindowTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>

#include "INuvSkinningDrawer.h"
#include "NuvMessagePump.h"
#include "SkinFrame.h"

void PumpFor(DWORD milliseconds)
{
    nuv::PumpMessagesFor(milliseconds);
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds)
{
    return nuv::PumpMessagesUntil(condition, timeoutMilliseconds);
}

TestSkin::TestSkin(const std::wstring& tag, const std::wstring& application, const std::wstring& items,
                   const std::vector<Image>& images)
{
    std::vector<SkinArchiveEntry> entries{{"Layout.xml", Layout(application, items)}};
    for (const Image& image : images)
        entries.push_back({image.name, SolidPng(image.width, image.height, image.argb)});
    // OpenFile takes a path, so the zip goes to disk first; the && skips opening when it could not
    // be written.
    m_file = std::make_unique<ScratchArchive>(tag, MakeStoredZip(entries));
    m_opened = m_file->IsReady() && m_source.OpenFile(m_file->c_str(), nullptr);
}

INuvSkinningItem* TestSkin::Item(const wchar_t* name)
{
    INuvSkinningItem* item = nullptr;
    return m_source.FindItem(name, item) ? item : nullptr;
}

std::wstring ItemXml(const std::wstring& name, int x, int y, int width, int height, const std::wstring& inner)
{
    return L"<Item Name=\"" + name + L"\"><Position><Horizontal>" + std::to_wstring(x) + L"</Horizontal><Vertical>" +
           std::to_wstring(y) + L"</Vertical></Position><Dimensions><Horizontal>" + std::to_wstring(width) +
           L"</Horizontal><Vertical>" + std::to_wstring(height) + L"</Vertical></Dimensions>" + inner + L"</Item>";
}

FramePixels DrawOffscreen(INuvSkinningItem* item, int32_t width, int32_t height)
{
    FramePixels pixels;
    INuvSkinningDrawer* drawer = nullptr;
    // A null item or one without a drawer gives width 0 and no bits, so check the width before
    // calling At.
    if (!item || !item->GetDrawer(drawer))
        return pixels;
    Frame frame(width, height);
    const HDC dc = frame.Dc();
    drawer->Draw(dc, true, nullptr);
    pixels.width = width;
    pixels.height = height;
    // Row by row from y = 0, the order At expects: in a frame 4 wide, pixel (1, 2) is bits[9].
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.bits.push_back(frame.At(x, y));
    return pixels;
}

namespace
{
// The common controls start before any window, as the control panel starts them.
class CommonControlsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
        ASSERT_TRUE(::InitCommonControlsEx(&controls));
    }
};

// Registered while globals are initialised, so before RUN_ALL_TESTS; googletest owns and deletes
// the environment.
[[maybe_unused]] ::testing::Environment* const g_controls =
    ::testing::AddGlobalTestEnvironment(new CommonControlsEnvironment);
} // namespace
