// nuvbench.exe --skin ARCHIVE --scratch FOLDER --tuning-data FOLDER [--quick]: the benchmark figures, each ours against the raw
// work it wraps, printed as one table (scripts/bench.sh runs it under Wine).
// --quick runs one round of each, so CI keeps the figures building and running.

#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>
#include <mmdeviceapi.h>
#include <msxml2.h>
#include <wrl/client.h>

#include <expat.h>
#include <minizip/unzip.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "NuvApoScene.h"
#include "NuvAtomicFile.h"
#include "NuvBench.h"
#include "INuvSkinningDrawer.h"
#include "INuvSkinningImage.h"
#include "NuvDib.h"
#include "NuvGdiplus.h"
#include "NuvPresetListFile.h"
#include "NuvPAPOParameterStore.h"
#include "NuvPresetStore.h"
#include "NuvRegistryRedirect.h"
#include "NuvScopedWin.h"
#include "NuvSkinnableWindow.h"
#include "NuvSkinningXMLSource.h"
#include "NuvTuningTable.h"
#include "NuvUTSControlHive.h"
#include "NuvUTSControllerPAPO.h"

using Microsoft::WRL::ComPtr;
using nuvbench::Result;

namespace
{
// Carries the command line from wmain into the benchmark functions, which share no other settings.
// Each function prepares its inputs untimed, hands a pair of callables to nuvbench::Compare and
// returns one or more Results; a setup that fails gives a Result with ok false, which wmain prints
// and turns into exit code 1. The three paths must be non-empty, or wmain stops with the usage
// text before a benchmark starts.
struct Options
{
    bool quick = false;
    std::wstring skin;    // the Sound sample skin archive
    std::wstring scratch; // a folder for the generated files
    std::wstring tuningData; // the tuning tests' fixtures: base settings and a user preset file
};

// The full counts passed in are odd (7 or 5), so Median picks a round that was really measured;
// with --quick the single round is the median.
int Rounds(const Options& options, int full)
{
    return options.quick ? 1 : full;
}

// ---- preset list load

std::string GeneratePresetList()
{
    // The values are p * 20 + c, so no two controls share one: preset 2, control 3 holds 43, and
    // the last of the 20000 holds 19999.
    NuvXMLPresetFile::PresetMap presets;
    for (int32_t p = 0; p < 1000; ++p)
    {
        NuvPresetRecord& record = presets[p];
        record.info = {p, "Internal_Music_" + std::to_string(p), "Preset " + std::to_string(p), "bench", "nuvbench"};
        for (int32_t c = 0; c < 20; ++c)
            record.controls.emplace_back("AMHD-Control " + std::to_string(c), p * 20 + c);
    }
    return FormatPresetList(presets);
}

Result PresetListLoad(const Options& options)
{
    // Both sides read this one file, so it is written before Compare starts and deleted only after
    // Compare has returned.
    const std::wstring path = options.scratch + L"\\bench-presets.xml";
    const std::string document = GeneratePresetList();
    if (!nuv::WriteFileAtomically(path, document))
        return {"preset list load", 0, 0, false, "cannot write the file"};
    std::string narrowPath;
    for (wchar_t c : path)
        narrowPath.push_back(static_cast<char>(c));
    Result result = nuvbench::Compare(
        "preset list load (1000 x 20)", Rounds(options, 7), options.quick ? 1 : 3,
        [&] {
            // A new store per call makes every run parse from empty, and the count check turns a
            // partly read list into a failed figure, not a fast one.
            NuvXMLPresetFile store;
            return store.Load(narrowPath) && store.Presets().size() == 1000;
        },
        [&] {
            std::string bytes;
            if (!nuv::ReadWholeFile(path, bytes))
                return false;
            // A null encoding leaves the choice to the document itself. The whole file goes in as
            // one buffer, and the final argument 1 says no more follows, so expat also reports a
            // document that breaks off early.
            XML_Parser parser = XML_ParserCreate(nullptr);
            const bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) != 0;
            XML_ParserFree(parser);
            return ok;
        });
    result.note = "raw: read + expat, no handlers";
    ::DeleteFileW(path.c_str());
    return result;
}

// ---- skin open

// MSXML's DOMDocument, by the GUIDs the skin source uses (the mingw import
// library lacks them).
constexpr CLSID kClsidDOMDocument = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID kIidXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// What the skin source does with the archive, done with the libraries alone:
// every entry inflated, the layout loaded by MSXML, every image decoded by GDI+.
bool RawSkinOpen(const std::string& archive, const std::wstring& layoutName)
{
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip)
        return false;
    // An archive whose first entry cannot be reached gives ok false here, and the loop below is
    // then skipped.
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    // Starting more at UNZ_OK lets the first entry through; unzGoToNextFile gives another code
    // after the last one and ends the loop without changing ok. An entry that fails to decode
    // clears ok and stops the walk at the next test.
    for (int more = UNZ_OK; ok && more == UNZ_OK; more = unzGoToNextFile(zip))
    {
        unz_file_info64 info{};
        char name[260];
        // Here and below, the comma in the return closes the archive first and then yields false,
        // so early exits do not leak the handle.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK)
            return unzClose(zip), false;
        // The buffer takes its size from the archive's directory. An empty entry, such as a
        // folder, skips the read and passes with 0 bytes got and 0 expected.
        std::vector<uint8_t> bytes(static_cast<size_t>(info.uncompressed_size));
        const int got = bytes.empty() ? 0 : unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        unzCloseCurrentFile(zip);
        // This catches both a short read and minizip's negative error codes, since neither equals
        // the expected size.
        if (got != static_cast<int>(bytes.size()))
            return unzClose(zip), false;
        const std::string entry = name;
        ComPtr<IStream> stream;
        // SHCreateMemStream copies the bytes and returns a stream that already holds one
        // reference; Attach takes that reference over without adding a second.
        stream.Attach(::SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
        // Entries are sorted by exact, case-sensitive name: "a.png" is decoded, "a.PNG" is only
        // inflated, and a bare ".png" fails the length test.
        if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".png") == 0)
        {
            // The stream is declared outside this block, so it outlives the bitmap, as GDI+
            // requires of a stream it reads an image from.
            Gdiplus::Bitmap bitmap(stream.Get());
            Gdiplus::BitmapData data{};
            Gdiplus::Rect rect(0, 0, static_cast<INT>(bitmap.GetWidth()), static_cast<INT>(bitmap.GetHeight()));
            // Locking the full area forces the pixels to be produced; constructing the bitmap
            // alone could leave part of the decoding undone and make the raw side look too cheap.
            ok = bitmap.LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) == Gdiplus::Ok &&
                 bitmap.UnlockBits(&data) == Gdiplus::Ok;
        }
        else if (std::wstring(entry.begin(), entry.end()) == layoutName)
        {
            ComPtr<IXMLDOMDocument> document;
            VARIANT_BOOL loaded = VARIANT_FALSE;
            // The VARIANT only borrows the stream pointer. The ComPtr keeps the reference, so
            // there must be no VariantClear here, which would release it a second time.
            VARIANT source{};
            source.vt = VT_UNKNOWN;
            source.punkVal = stream.Get();
            // With async off, load returns only when parsing is done. It answers a malformed
            // document with S_FALSE, which SUCCEEDED accepts, so the loaded flag is tested as
            // well.
            ok = SUCCEEDED(::CoCreateInstance(kClsidDOMDocument, nullptr, CLSCTX_INPROC_SERVER, kIidXMLDOMDocument,
                                              reinterpret_cast<void**>(document.GetAddressOf()))) &&
                 SUCCEEDED(document->put_async(VARIANT_FALSE)) && SUCCEEDED(document->load(source, &loaded)) &&
                 loaded == VARIANT_TRUE;
        }
    }
    unzClose(zip);
    return ok;
}

Result SkinOpen(const Options& options)
{
    const std::string archive(options.skin.begin(), options.skin.end());
    return nuvbench::Compare(
        "skin open (AurelSound)", Rounds(options, 7), 1,
        [&] {
            // The source lives for one call only, so each timed run opens the archive anew, and
            // its teardown is part of the time, as unzClose is on the raw side.
            NuvSkinningXMLSource source;
            return source.OpenFile(options.skin.c_str(), L"AurelSound.xml");
        },
        [&] { return RawSkinOpen(archive, L"AurelSound.xml"); });
}

// ---- frame

// The images of the visible items of a tree with their corners, in drawing
// order: what the raw frame draws.
struct RawImage
{
    // Borrowed from the skin's image, not owned: the list may be used only while the skin source
    // and the window exist.
    Gdiplus::Bitmap* bitmap;
    INT x, y, width, height;
};

void CollectImages(INuvSkinningItem* item, std::vector<RawImage>& images)
{
    // An item that is invisible or has no drawer ends the walk here, so its children are left out
    // too, even those that are visible themselves.
    INuvSkinningDrawer* drawer = nullptr;
    if (!item || !item->GetDrawer(drawer) || !drawer || !drawer->IsVisible())
        return;
    INuvSkinningPlacement* placement = nullptr;
    INuvSkinningImage* image = nullptr;
    if (item->GetPlacement(placement) && placement && item->FindImage(image, nullptr) && image &&
        image->GetBitmaps())
    {
        const NuvSkinRect r = placement->GetRect();
        // The product is taken in 64 bits because two large sides overflow 32: 70000 x 70000 is
        // 4900000000. An area of zero leaves out this item's image but not its children.
        if (int64_t(r.width) * r.height != 0)
            images.push_back({image->GetBitmaps(), r.x, r.y, INT(image->GetWidth()), INT(image->GetHeight())});
    }
    // Children follow their parent in the list, so the raw frame paints them over it.
    for (int32_t i = 0; i < item->GetChildCount(); ++i)
    {
        INuvSkinningItem* child = nullptr;
        if (item->GetChild(i, child))
            CollectImages(child, images);
    }
}

// Counts the paint events that reach the window's handlers.
class PaintCounter final : public INuvEventHandler
{
public:
    bool HandleEvent(NuvSkinEvent* event) override
    {
        // Other events and a null pointer leave the count alone and get the same true as a paint.
        if (event && event->type == SkinEventPaint)
            ++paints;
        return true;
    }
    int paints = 0;
};

VOID CALLBACK EmptyTimerProc(HWND, UINT, UINT_PTR, DWORD) {}

// A posted WM_TIMER taken from the queue and dispatched, as the message loop
// does with every tick.
bool DispatchTick(HWND window, UINT_PTR id, TIMERPROC proc)
{
    // Posting the message avoids waiting for a timer's period. The procedure travels in lParam,
    // where DispatchMessageW looks for it and calls it in place of the window procedure.
    if (!::PostMessageW(window, WM_TIMER, id, reinterpret_cast<LPARAM>(proc)))
        return false;
    MSG message{};
    // The filter takes only a WM_TIMER for this window, so other queued messages stay where they
    // are and do not count towards the figure.
    if (!::PeekMessageW(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE))
        return false;
    ::DispatchMessageW(&message);
    return true;
}

std::vector<Result> Frame(const Options& options)
{
    // Declared before the window, so on every return path the source is destroyed after the window
    // that was initialized with it.
    NuvSkinningXMLSource source;
    if (!source.OpenFile(options.skin.c_str(), L"AurelSound.xml"))
        return {{"frame", 0, 0, false, "cannot open the skin"}};
    NuvSkinnableWindow window(L"NuvBenchWindow");
    // The observer raises this count through a reference; the timed call below compares it before
    // and after to prove that a frame was made.
    int frames = 0;
    window.SetFrameObserver([&](const NuvSkinFrame&) { ++frames; });
    // WS_EX_LAYERED is needed by the raw side as well, since UpdateLayeredWindow works only on a
    // layered window.
    if (!window.Initialize(&source, L"Application Window") ||
        !window.Create(::GetModuleHandleW(nullptr), nullptr, WS_POPUP, WS_EX_LAYERED, 0))
        return {{"frame", 0, 0, false, "cannot create the window"}};
    window.Show(true, 0);
    PaintCounter counter;
    window.AddHandler(&counter);
    NuvSkinRect rect;
    window.GetItemRect(rect);
    INuvSkinningItem* root = nullptr;
    window.GetWindowItem(root);
    std::vector<RawImage> images;
    // The tree is walked once, ahead of the timing, so the raw figure holds drawing only and no
    // search for images.
    CollectImages(root, images);

    // The raw side: the tree's images drawn with one Graphics into one kept
    // DIB, then one UpdateLayeredWindow.
    nuv::ScopedWindowDc screen(nullptr);
    void* bits = nullptr;
    // The order of these declarations matters: destructors run in reverse, so the selection ends
    // before the memory DC and the bitmap go. GDI does not delete a bitmap that is still selected
    // into a DC.
    nuv::ScopedBitmap dib(nuv::CreateTopDownDib32(screen.Get(), rect.width, rect.height, bits));
    nuv::ScopedMemoryDc memory(::CreateCompatibleDC(screen.Get()));
    nuv::ScopedSelect selected(memory.Get(), dib.Get());
    const HWND hwnd = window.GetWindow();
    // Four bytes per pixel, widened before multiplying: a 200 x 100 window needs 80000 bytes.
    const size_t frameBytes = size_t(rect.width) * size_t(rect.height) * 4;
    std::vector<Result> results;
    Result frame = nuvbench::Compare(
        "frame (Application Window)", Rounds(options, 7), options.quick ? 1 : 20,
        [&] {
            // Exactly one frame must arrive before Invalidate returns. None, or two, fails the
            // figure, as the time would then not be that of one frame.
            const int before = frames;
            window.Invalidate();
            return frames == before + 1;
        },
        [&] {
            if (!bits)
                return false;
            ::GdiFlush();
            // The kept DIB still holds the previous frame; without clearing, translucent pixels
            // would build up from call to call. The GdiFlush above finishes batched GDI work
            // before the memory is touched directly.
            std::memset(bits, 0, frameBytes);
            {
                // The inner block destroys the Graphics, and so completes its drawing, before
                // UpdateLayeredWindow reads the DC.
                Gdiplus::Graphics graphics(memory.Get());
                for (const RawImage& image : images)
                    graphics.DrawImage(image.bitmap, Gdiplus::Rect(image.x, image.y, image.width, image.height), 0,
                                       0, image.width, image.height, Gdiplus::UnitPixel);
            }
            POINT origin{0, 0};
            SIZE size{rect.width, rect.height};
            // Constant alpha 255 adds no fading of its own; AC_SRC_ALPHA makes the DIB's per-pixel
            // alpha decide, which expects premultiplied colours.
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            return ::UpdateLayeredWindow(hwnd, screen.Get(), nullptr, &size, memory.Get(), &origin, 0, &blend,
                                         ULW_ALPHA) != FALSE;
        });
    frame.note = "raw: " + std::to_string(images.size()) + " images, one Graphics, kept DIB, one ULW";
    results.push_back(frame);

    // A tick of timer 2001 with nothing changed, against a tick that reaches
    // an empty timer procedure: both through the queue and DispatchMessageW.
    // Wine dispatches a WM_TIMER's procedure only when it belongs to a timer.
    ::SetTimer(hwnd, 0xBE0C, 3600 * 1000, EmptyTimerProc);
    // Draws once more ahead of the timing, so the ticks that follow start from an up-to-date
    // window.
    window.Invalidate();
    Result idle = nuvbench::Compare(
        "frame, nothing changed", Rounds(options, 7), options.quick ? 20 : 200,
        [&] {
            // Even with nothing changed, a tick has to bring one paint event to the handler; this
            // check shows that it reached the window's own work and was not dropped.
            const int before = counter.paints;
            return DispatchTick(hwnd, kSkinFrameTimerId, NuvSkinnableWindow::StaticTimerProc) &&
                   counter.paints == before + 1;
        },
        [&] { return DispatchTick(hwnd, 0xBE0C, EmptyTimerProc); });
    idle.note = "raw: a tick of an empty timer procedure";
    ::KillTimer(hwnd, 0xBE0C);
    results.push_back(idle);
    // The counter is declared after the window and so destroyed first; it has to be taken out
    // before this function ends, or the window would hold a dangling pointer.
    window.RemoveHandler(&counter);
    window.Destroy();
    return results;
}

// ---- control change

Result ControlChange(const Options& options)
{
    const std::wstring settingsPath = std::wstring(L"Software\\Nuv Labs\\APO\\") + kNuvSceneGuidA;
    nuv::ScopedRegKey settings;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, settingsPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          settings.Receive(), nullptr) != ERROR_SUCCESS)
        return {"control change", 0, 0, false, "cannot create the settings key"};

    // The info, the controller and the hive are declared in the order they depend on each other,
    // so they are destroyed in the opposite order.
    NuvPAPODeviceInfo info;
    info.name = L"Speakers A";
    info.registryPath = settingsPath;
    info.deviceId = kNuvSceneGuidA;
    info.technologyList = {"GPAPO-AMHD"};
    info.notifySupported = true;
    NuvUTSControllerPAPO controller;
    controller.Initialize(&info);
    controller.SetNotifyEnabled(true);
    NuvUTSControlHive hive;
    hive.AddController(&controller);

    // The raw side's property store: endpoint A's, opened once.
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDevice> device;
    ComPtr<IPropertyStore> store;
    const std::wstring deviceId = std::wstring(L"{0.0.0.00000000}.") + kNuvSceneGuidA;
    if (FAILED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  reinterpret_cast<void**>(enumerator.GetAddressOf()))) ||
        FAILED(enumerator->GetDevice(deviceId.c_str(), &device)) ||
        FAILED(device->OpenPropertyStore(STGM_READWRITE, &store)))
        return {"control change", 0, 0, false, "endpoint A is not there"};
    const PROPERTYKEY reloadKey = {{0x162A2B5E, 0x9315, 0x49d5, {0x85, 0xE8, 0xC3, 0xEC, 0x28, 0xDD, 0x5F, 0xC9}}, 512};

    // Both sides flip this one variable between 0 and 1, so every call carries a different value
    // from the call before it, whichever side made that: the untimed calls give 1 for ours, then 0
    // for raw.
    int32_t value = 0;
    Result result = nuvbench::Compare(
        "control change (hive -> APO, A)", Rounds(options, 7), options.quick ? 1 : 20,
        [&] {
            value ^= 1;
            const NuvUTSControlSettings batch{NuvUTSControlValue("GPAPO-Process Enable", value)};
            return hive.OnSetValues(batch, nullptr);
        },
        [&] {
            value ^= 1;
            const DWORD dword = static_cast<DWORD>(value);
            // A VT_UI4 value of 0 owns no memory, so it needs no PropVariantClear.
            PROPVARIANT reload{};
            reload.vt = VT_UI4;
            // The registry value is written first, and the store write is reached only if that
            // succeeded.
            return ::RegSetValueExW(settings.Get(), L"{66E88EA2-A239-4E1F-82FF-2F45359AEC94},0", 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&dword), sizeof dword) == ERROR_SUCCESS &&
                   SUCCEEDED(store->SetValue(reloadKey, reload));
        });
    result.note = "raw: RegSetValueExW + one store SetValue";
    hive.RemoveController(&controller);
    return result;
}
// ---- parameter store open

// Every key of the path is opened on its own and read for being a registry
// link (and, elevated, for its owner), where the raw side opens the base key
// and its technology keys by path.
Result ParameterStoreOpen(const Options& options)
{
    const std::wstring settingsPath = std::wstring(L"Software\\Nuv Labs\\APO\\") + kNuvSceneGuidA;
    // The keys are created up front so that both sides find them; each handle closes at the end of
    // its pass and only the keys remain.
    for (const NuvApoTechnologyKey& row : kNuvApoTechnologyKeys)
    {
        nuv::ScopedRegKey key;
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (settingsPath + L"\\" + row.folder).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr) != ERROR_SUCCESS)
            return {"parameter store open", 0, 0, false, "cannot create the technology keys"};
    }
    // One store object serves all the calls, so from the second call on, the figure is that of
    // opening again an object already in use.
    NuvPAPOParameterStore store;
    Result result = nuvbench::Compare(
        "parameter store open (A, 15 keys)", Rounds(options, 7), options.quick ? 1 : 50,
        [&] {
            store.Open(HKEY_LOCAL_MACHINE, settingsPath);
            return store.ControlMap() != nullptr;
        },
        [&] {
            bool opened = true;
            nuv::ScopedRegKey base;
            opened = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, settingsPath.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                     base.Receive()) == ERROR_SUCCESS;
            for (const NuvApoTechnologyKey& row : kNuvApoTechnologyKeys)
            {
                nuv::ScopedRegKey key;
                // After a first failure the && skips the remaining opens, and the call reports
                // false, which marks the figure as failed.
                opened = opened && ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (settingsPath + L"\\" + row.folder).c_str(), 0,
                                                   KEY_QUERY_VALUE | KEY_SET_VALUE, key.Receive()) == ERROR_SUCCESS;
            }
            return opened;
        });
    // The 15 here and in the figure's name is fixed text, so a change to kNuvApoTechnologyKeys
    // means editing both.
    result.note = "raw: the 15 keys opened by path, links followed";
    return result;
}

// ---- tuning table growth

std::vector<NuvTuningEndpoint>& BenchEndpoints()
{
    // The lister is installed as a plain function pointer and cannot capture anything, so the
    // benchmark passes its endpoint list through this static.
    static std::vector<NuvTuningEndpoint> endpoints;
    return endpoints;
}

void ListBenchEndpoints(std::vector<NuvTuningEndpoint>& endpoints)
{
    // Appends to what the caller's list already holds and does not clear it.
    endpoints.insert(endpoints.end(), BenchEndpoints().begin(), BenchEndpoints().end());
}

// Endpoint n's GUID; each gets the fixture's user preset file of its own.
NuvGuidText BenchEndpointGuid(int n)
{
    // %012X pads n to twelve hex digits, so endpoint 10 ends in 00000000000A and endpoint 99 in
    // 000000000063. The text is 38 characters long and fits the buffer with its terminator.
    wchar_t text[64];
    std::swprintf(text, 64, L"{BE0C0000-0000-4000-8000-%012X}", n);
    return NuvGuidText(text);
}

// Both sides run the same load at two sizes ten times apart, so the ratio column shows growth:
// near 10 means time in step with the number of endpoints, near 100 means it grows with the
// square.
std::vector<Result> TuningGrowth(const Options& options)
{
    std::vector<Result> results;
    NuvSettingsManager settings;
    std::string userBytes;
    const std::wstring settingsPath = options.tuningData + L"\\Skin_Settings.xml";
    if (!settings.Load(WideToUtf8(settingsPath)) ||
        !nuv::ReadWholeFile(options.tuningData + L"\\Skin_User.xml", userBytes))
        return {{"tuning table growth", 0, 0, false, "no tuning fixtures"}};
    const std::wstring pattern = options.scratch + L"\\TuningUser%s.xml";
    // A hundred files cover the largest load; the smaller ones use the first 1 or 10. Each name is
    // the pattern above with the endpoint's GUID text in place of %s.
    for (int n = 0; n < 100; ++n)
    {
        const NuvGuidText guid = BenchEndpointGuid(n);
        if (!nuv::WriteFileAtomically(options.scratch + L"\\TuningUser" + guid.GetText() + L".xml", userBytes))
            return {{"tuning table growth", 0, 0, false, "cannot write the user files"}};
    }
    // Every endpoint is a "speakers" device with the fixture's device presets, as
    // the installation's device key gives them.
    nuv::ScopedRegKey devices;
    const std::wstring devicePresets = options.tuningData + L"\\presets_Device.xml";
    // The size of a REG_SZ is in bytes and includes the terminator: a path of 10 characters is
    // stored as 22 bytes.
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Nuv Labs\\APO\\Devices", 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, devices.Receive(), nullptr) != ERROR_SUCCESS ||
        ::RegSetValueExW(devices.Get(), L"speakers", 0, REG_SZ, reinterpret_cast<const BYTE*>(devicePresets.c_str()),
                         static_cast<DWORD>((devicePresets.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        return {{"tuning table growth", 0, 0, false, "cannot seed the device key"}};
    // Has to be in place before the first table loads, and is reset to null below, once both
    // comparisons are done.
    SetTuningEndpointListerForTesting(&ListBenchEndpoints);
    auto loadOver = [&](int count) {
        // count is copied because it is a parameter of loadOver, gone once loadOver returns;
        // settings and pattern belong to the enclosing function and outlive the comparisons, so
        // references will do.
        return [&, count] {
            // The shared list is rebuilt on each call because the two sides alternate with
            // different counts; without the clear, endpoints of the other side would remain and
            // the device count would not match.
            BenchEndpoints().clear();
            for (int n = 0; n < count; ++n)
                BenchEndpoints().push_back({BenchEndpointGuid(n), L"Speakers (HD Audio)"});
            NuvTuningTable table;
            table.SetSettings(settings);
            table.SetUserFileName(pattern);
            table.Load();
            // The default device and one per endpoint.
            return table.GetDeviceCount() == static_cast<size_t>(count) + 1;
        };
    };
    const int rounds = Rounds(options, 5);
    Result ten = nuvbench::Compare("tuning table t(10) / t(1)", rounds, 1, loadOver(10), loadOver(1));
    Result hundred = nuvbench::Compare("tuning table t(100) / t(10)", rounds, 1, loadOver(100), loadOver(10));
    ten.note = "raw: the 1-endpoint load";
    hundred.note = "raw: the 10-endpoint load";
    SetTuningEndpointListerForTesting(nullptr);
    for (int n = 0; n < 100; ++n)
        ::DeleteFileW((options.scratch + L"\\TuningUser" + BenchEndpointGuid(n).GetText() + L".xml").c_str());
    return {ten, hundred};
}
} // namespace

// Exits with 0 when every figure succeeded, 1 when the setup or a figure failed and 2 for a wrong
// command line.
int wmain(int argc, wchar_t** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        // An option with a value needs a further argument, which ++i consumes; "--skin" as the
        // last word therefore falls through to the usage text. If an option is repeated, the last
        // value counts.
        if (std::wcscmp(argv[i], L"--quick") == 0)
            options.quick = true;
        else if (std::wcscmp(argv[i], L"--skin") == 0 && i + 1 < argc)
            options.skin = argv[++i];
        else if (std::wcscmp(argv[i], L"--scratch") == 0 && i + 1 < argc)
            options.scratch = argv[++i];
        else if (std::wcscmp(argv[i], L"--tuning-data") == 0 && i + 1 < argc)
            options.tuningData = argv[++i];
        else
        {
            std::fprintf(stderr, "usage: nuvbench.exe --skin ARCHIVE --scratch FOLDER --tuning-data FOLDER [--quick]\n");
            return 2;
        }
    }
    if (options.skin.empty() || options.scratch.empty() || options.tuningData.empty())
    {
        std::fprintf(stderr, "usage: nuvbench.exe --skin ARCHIVE --scratch FOLDER --tuning-data FOLDER [--quick]\n");
        return 2;
    }
    // A hermetic HKEY_LOCAL_MACHINE with the rig's audio scene, before any Core Audio call.
    nuv::testing::ScopedHklmRedirect redirect(L"nuvbench");
    // COM starts before GDI+ and, by reverse destruction, ends after it; the redirect, declared
    // first, stays until both are gone.
    const nuv::ScopedCom com;
    const nuv::ScopedGdiplus gdiplus;
    if (!redirect.IsActive() || FAILED(com.Result()) || !gdiplus.IsStarted())
    {
        std::fprintf(stderr, "nuvbench: the registry redirect, COM or GDI+ did not start\n");
        return 1;
    }
    {
        // The first enumeration makes Wine write the pinned endpoints' keys.
        ComPtr<IMMDeviceEnumerator> enumerator;
        // The collection itself is not read; the enumeration is made for its side effect, and the
        // block releases both pointers before the benchmarks start.
        ComPtr<IMMDeviceCollection> endpoints;
        if (SUCCEEDED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                         __uuidof(IMMDeviceEnumerator),
                                         reinterpret_cast<void**>(enumerator.GetAddressOf()))))
            (void)enumerator->EnumAudioEndpoints(eRender, DEVICE_STATEMASK_ALL, &endpoints);
        // A failure here only warns. The run goes on, and a benchmark that cannot find its
        // endpoint reports that in its own row.
        if (NuvWriteStandardScene() != ERROR_SUCCESS)
            std::fprintf(stderr, "nuvbench: the audio scene was not written\n");
    }

    std::vector<Result> results;
    results.push_back(SkinOpen(options));
    results.push_back(PresetListLoad(options));
    results.push_back(ControlChange(options));
    results.push_back(ParameterStoreOpen(options));
    // The returned vector lives until the loop ends, so its results can be moved out instead of
    // copied.
    for (Result& r : TuningGrowth(options))
        results.push_back(std::move(r));
    for (Result& r : Frame(options))
        results.push_back(std::move(r));
    // Printed before the results are checked, so a failed run still shows its whole table, with
    // the failed rows marked.
    nuvbench::PrintTable(results);
    for (const Result& r : results)
        if (!r.ok)
            return 1;
    return 0;
}
