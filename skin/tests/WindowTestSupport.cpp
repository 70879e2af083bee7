#include "WindowTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>

#include "INuvSkinningDrawer.h"
#include "NuvScopedWin.h"

void PumpFor(DWORD milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds)
{
    const ULONGLONG end = ::GetTickCount64() + timeoutMilliseconds;
    for (;;)
    {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (condition())
            return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end)
            return false;
        const ULONGLONG left = end - now;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left < 10 ? left : 10), QS_ALLINPUT);
    }
}

TestSkin::TestSkin(const std::wstring& tag, const std::wstring& application, const std::wstring& items,
                   const std::vector<Image>& images)
{
    std::vector<SkinArchiveEntry> entries{{"Layout.xml", Layout(application, items)}};
    for (const Image& image : images)
        entries.push_back({image.name, SolidPng(image.width, image.height, image.argb)});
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
    FramePixels frame;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    nuv::ScopedBitmap dib(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    nuv::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
    INuvSkinningDrawer* drawer = nullptr;
    if (!dib || !dc || !item || !item->GetDrawer(drawer))
        return frame;
    {
        nuv::ScopedSelect select(dc.Get(), dib.Get());
        const HDC target = dc.Get();
        drawer->Draw(target, true, nullptr);
        ::GdiFlush();
    }
    frame.width = width;
    frame.height = height;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    frame.bits.assign(pixels, pixels + size_t(width) * size_t(height));
    return frame;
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

[[maybe_unused]] ::testing::Environment* const g_controls =
    ::testing::AddGlobalTestEnvironment(new CommonControlsEnvironment);
} // namespace
