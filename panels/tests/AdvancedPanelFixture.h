#pragma once
// The Sound drawer on its own: a sample skin entry (or the sample layout
// edited into a skin of the test's own), a scripted back end in the hive, a
// recorder of what the hive fans out, and a hidden owner window that records
// the system commands it is sent.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "FakeAudioSystem.h"
#include "INuvSkinningDrawer.h"
#include "NuvAuSoundAdvancedPanel.h"
#include "NuvScopedWin.h"
#include "NuvScratchFolder.h"
#include "NuvSkinningColor.h"
#include "NuvSkinningPlacement.h"
#include "NuvSkinningXMLSource.h"
#include "NuvStringHandler.h"
#include "NuvUTSControlHive.h"
#include "PanelTestSupport.h"
#include "SkinArchiveWriter.h"

// Everything the hive fans out, with its sender.
class BatchRecorder : public NuvBasicUTSControlHandler
{
public:
    struct Batch
    {
        NuvUTSControlSettings values;
        const void* sender = nullptr;
    };
    bool OnSetValues(const NuvUTSControlSettings& batch, const void* sender) override
    {
        batches.push_back({batch, sender});
        return true;
    }
    std::vector<Batch> batches;
};

// The drawer with its tooltip control in reach.
class TestAdvancedPanel : public NuvAuSoundAdvancedPanel
{
public:
    HWND ToolTipWindow() const { return m_toolTip.GetWindow(); }
};

// A top-level window standing in for the main panel.
class RecordingOwner
{
public:
    RecordingOwner()
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"NuvAdvancedTestOwner";
        ::RegisterClassW(&windowClass);
        m_window = ::CreateWindowExW(0, L"NuvAdvancedTestOwner", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr);
        Commands().clear();
    }
    ~RecordingOwner() { ::DestroyWindow(m_window); }
    RecordingOwner(const RecordingOwner&) = delete;
    RecordingOwner& operator=(const RecordingOwner&) = delete;

    HWND Window() const { return m_window; }
    static std::vector<WPARAM>& Commands()
    {
        static std::vector<WPARAM> commands;
        return commands;
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_SYSCOMMAND)
        {
            Commands().push_back(wParam);
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    HWND m_window = nullptr;
};

inline std::wstring SampleSkin(const wchar_t* base) { return std::wstring(NUV_SKINS_DIR L"/") + base + L".zip"; }

// The layout entry of a sample skin as text.
inline std::string ReadSkinEntry(const std::wstring& archive, const wchar_t* entry)
{
    NuvSkinningXMLSource source;
    source.OpenFile(archive.c_str(), entry);
    int32_t size = 0;
    if (!source.ReadFile(entry, size, nullptr) || size <= 0)
        return {};
    std::string bytes(size_t(size), '\0');
    source.ReadFile(entry, size, bytes.data());
    return bytes;
}

// The whole <Item Name="name"> element taken out of a layout.
inline std::string WithoutItem(std::string layout, const std::string& name)
{
    const size_t start = layout.find("<Item Name=\"" + name + "\"");
    if (start == std::string::npos)
        return layout;
    size_t at = start;
    int depth = 0;
    for (;;)
    {
        const size_t open = layout.find("<Item ", at + 1);
        const size_t close = layout.find("</Item>", at + 1);
        if (close == std::string::npos)
            return layout;
        if (open != std::string::npos && open < close)
        {
            ++depth;
            at = open;
            continue;
        }
        at = close;
        if (depth-- == 0)
            break;
    }
    layout.erase(start, at + 7 - start);
    return layout;
}

inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A skin archive of the test's own: the given layout under entryName and
// every image it names, copied from the sample archive.
inline bool WriteEditedSkin(const std::wstring& sample, const std::string& layout, const std::wstring& path,
                            const std::string& entryName)
{
    NuvSkinningXMLSource source;
    std::vector<SkinArchiveEntry> entries{{entryName, layout}};
    std::set<std::string> images;
    const std::regex image(">([A-Za-z0-9_]+\\.png)<");
    for (auto it = std::sregex_iterator(layout.begin(), layout.end(), image); it != std::sregex_iterator(); ++it)
        images.insert((*it)[1]);
    NuvSkinningXMLSource reader;
    reader.OpenFile(sample.c_str(), nullptr);
    for (const std::string& name : images)
    {
        const std::wstring wide(name.begin(), name.end());
        int32_t size = 0;
        if (!reader.ReadFile(wide.c_str(), size, nullptr) || size <= 0)
            continue;
        std::string bytes(size_t(size), '\0');
        reader.ReadFile(wide.c_str(), size, bytes.data());
        entries.push_back({name, bytes});
    }
    const std::string zip = MakeStoredZip(entries);
    FILE* file = ::_wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    const bool written = std::fwrite(zip.data(), 1, zip.size(), file) == zip.size();
    std::fclose(file);
    return written;
}

class AdvancedPanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPanelProcessState();
        m_controller = std::make_unique<ScopedHiveController>(&m_audio);
        NuvUTSControlHive::Instance().RegisterHandler(&m_recorder);
    }

    void TearDown() override
    {
        if (m_panel)
            NuvUTSControlHive::Instance().UnregisterHandler(m_panel->GetHandlerFace());
        m_panel.reset();
        NuvUTSControlHive::Instance().UnregisterHandler(&m_recorder);
        m_controller.reset();
        PumpFor(20);
        ResetPanelProcessState();
    }

    // The sample AurelSound.zip with one of its layout entries.
    bool OpenSample(const wchar_t* entry = L"AurelSound.xml")
    {
        return m_skin.OpenFile(SampleSkin(L"AurelSound").c_str(), entry);
    }

    // The sample layout edited; the archive lives in the test's scratch folder.
    bool OpenEdited(const std::string& layout)
    {
        const std::wstring path = m_folder.File(L"edited" + std::to_wstring(++m_edits) + L".zip");
        return WriteEditedSkin(SampleSkin(L"AurelSound"), layout, path, "Layout.xml") &&
               m_skin.OpenFile(path.c_str(), L"Layout.xml");
    }
    static std::string SampleLayout() { return ReadSkinEntry(SampleSkin(L"AurelSound"), L"AurelSound.xml"); }

    // Initialised, entered in the hive and created beside the owner as the
    // main panel does it; Create's result.
    bool MakePanel()
    {
        m_panel = std::make_unique<TestAdvancedPanel>();
        NuvUTSControlHive::Instance().RegisterHandler(m_panel->GetHandlerFace());
        if (!m_panel->Initialize(&m_skin, L"Advanced Window"))
            return false;
        m_panel->SetFrameInterval(50);
        return m_panel->Create(::GetModuleHandleW(nullptr), m_owner.Window(), WS_POPUP, WS_EX_LAYERED, 0);
    }

    // A frame as the frame timer delivers it.
    void Frame(int32_t milliseconds = 50)
    {
        NuvSkinEvent paint;
        paint.type = SkinEventPaint;
        paint.param = milliseconds;
        m_panel->DispatchEvent(&paint);
    }
    // Frames until the drawer rests (at most 100).
    void FramesUntilStill()
    {
        int32_t last = ContentY() + 1;
        for (int i = 0; i < 100 && last != ContentY(); ++i)
        {
            last = ContentY();
            Frame();
        }
    }
    int32_t ContentY()
    {
        INuvSkinningItem* item = nullptr;
        INuvSkinningPlacement* placement = nullptr;
        if (!m_panel->GetWindowItem(item) || !item || !item->GetPlacement(placement) || !placement)
            return INT32_MIN;
        return placement->GetRect().y;
    }

    // The rows of the window that its region leaves visible; -1 without one.
    int32_t VisibleRows()
    {
        nuv::ScopedRegion region(::CreateRectRgn(0, 0, 0, 0));
        if (::GetWindowRgn(m_panel->GetWindow(), region.Get()) == ERROR)
            return -1;
        RECT box{};
        ::GetRgnBox(region.Get(), &box);
        RECT window{};
        ::GetWindowRect(m_panel->GetWindow(), &window);
        const LONG height = window.bottom - window.top;
        return std::max<LONG>(0, std::min<LONG>(box.bottom, height) - std::max<LONG>(box.top, 0));
    }

    void Send(const NuvUTSControlValue& value, const void* sender = nullptr)
    {
        NuvUTSControlSettings batch;
        batch.push_back(value);
        NuvUTSControlHive::Instance().SetControlValues(batch, sender);
    }

    INuvSkinningItem* Item(const wchar_t* name)
    {
        INuvSkinningItem* item = nullptr;
        return m_skin.FindItem(name, item) ? item : nullptr;
    }
    uint32_t Colour(const wchar_t* name)
    {
        INuvSkinningColor* colour = nullptr;
        INuvSkinningItem* item = Item(name);
        return item && item->GetColor(colour) && colour ? colour->GetValue().argb : 0;
    }
    bool Visible(const wchar_t* name)
    {
        INuvSkinningDrawer* drawer = nullptr;
        INuvSkinningItem* item = Item(name);
        return item && item->GetDrawer(drawer) && drawer && drawer->IsVisible();
    }

    nuv::testing::ScratchFolder m_folder{L"advanced-panel"};
    int m_edits = 0;
    NuvSkinningXMLSource m_skin;
    FakeAudioSystem m_audio;
    std::unique_ptr<ScopedHiveController> m_controller;
    BatchRecorder m_recorder;
    RecordingOwner m_owner;
    std::unique_ptr<TestAdvancedPanel> m_panel;
};
