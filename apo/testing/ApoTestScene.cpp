/*
 * Builds the registry scene that the APO tests share and takes back what each test changes in it.
 * The scene is seeded once per process, on the first call of PrepareApoTestScene. From then on the
 * fixture's setters record a value's former state in m_undo before they touch it, and TearDown
 * plays that list backwards. Enumerate and Listed turn the endpoint list into a form that does not
 * depend on its order, so tests can compare sets. SetUp opens COM before the scene is prepared,
 * and TearDown closes it last.
 */
#include "ApoTestScene.h"

#include <algorithm>

namespace
{
constexpr wchar_t kFriendlyName[] = L"{a45c254e-df1c-4efd-8020-67d146a850e0},14";
constexpr wchar_t kEndpointGuidName[] = L"{1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E},4";

// RegCreateKeyExW opens the key or makes it with its missing parents, so a write to a new path
// succeeds. A key made this way is not recorded for undo; a test that wants it gone calls
// CreateKey on it, or on a parent, first.
LSTATUS WriteValue(const std::wstring& path, const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    nuv::ScopedRegKey key;
    const LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                             nullptr, key.Receive(), nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    return ::RegSetValueExW(key.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
}

LSTATUS WriteText(const std::wstring& path, const std::wstring& name, const std::wstring& text)
{
    // The size of a REG_SZ value counts the terminator: "abc" is stored as 8 bytes.
    return WriteValue(path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool SeedScene()
{
    // A Render key Wine finds no driver device for: listed as not present.
    const std::wstring d = NuvSceneKeyPath(kSceneGuidD, NuvSceneKey::Properties);
    if (WriteText(d, kFriendlyName, L"Speakers (unplugged dock)") != ERROR_SUCCESS ||
        WriteText(d, kEndpointGuidName, kSceneGuidD) != ERROR_SUCCESS)
        return false;
    // The first enumeration makes Wine write the pinned endpoints' keys.
    nuv::ScopedCom com(COINIT_MULTITHREADED);
    std::vector<NuvEndpointInfo> endpoints;
    // The records are dropped; the call is made for its effect on the registry.
    if (FAILED(EnumerateRenderEndpoints(endpoints, true, NuvGuidText())))
        return false;
    return NuvWriteStandardScene() == ERROR_SUCCESS;
}
} // namespace

bool PrepareApoTestScene()
{
    // The static keeps a failure as well: nothing is retried, and every later fixture test stops
    // at the assertion in SetUp.
    static const bool prepared = SeedScene();
    return prepared;
}

void ApoSceneTest::SetUp()
{
    m_com.emplace(COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(PrepareApoTestScene());
    SelectedApoClsid = NuvGuidText();
}

void ApoSceneTest::TearDown()
{
    // Backwards, because a value may be set more than once. With 0 stored, setting 1 and then 2
    // records 0 and 1; undoing in reverse writes 1, then 0. Forwards it would end at 1.
    for (auto undo = m_undo.rbegin(); undo != m_undo.rend(); ++undo)
    {
        if (undo->isKey)
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, undo->path.c_str());
        else if (!undo->data)
        {
            nuv::ScopedRegKey key;
            // Opened, not created: if the key is gone, there is no value left to delete.
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, undo->path.c_str(), 0, KEY_SET_VALUE, key.Receive()) ==
                ERROR_SUCCESS)
                ::RegDeleteValueW(key.Get(), undo->name.c_str());
        }
        else
            WriteValue(undo->path, undo->name, undo->type, undo->data->data(),
                       static_cast<DWORD>(undo->data->size()));
    }
    m_undo.clear();
    SelectedApoClsid = NuvGuidText();
    m_com.reset();
}

// Records what TearDown needs to restore one value. Data left unset means that the value did not
// exist and is to be deleted; an empty vector means that it existed with zero bytes.
void ApoSceneTest::Remember(const std::wstring& path, const std::wstring& name)
{
    Undo undo;
    undo.path = path;
    undo.name = name;
    nuv::ScopedRegKey key;
    DWORD size = 0;
    // The query without a buffer yields the type and the size, which then sizes the buffer for the
    // real read.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) == ERROR_SUCCESS &&
        ::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &undo.type, nullptr, &size) == ERROR_SUCCESS)
    {
        undo.data.emplace(size);
        if (::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &undo.type, undo.data->data(), &size) !=
            ERROR_SUCCESS)
            undo.data.reset();
    }
    m_undo.push_back(std::move(undo));
}

void ApoSceneTest::SetString(const std::wstring& path, const std::wstring& name, const std::wstring& text, DWORD type)
{
    SetRaw(path, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void ApoSceneTest::SetDword(const std::wstring& path, const std::wstring& name, DWORD value)
{
    SetRaw(path, name, REG_DWORD, &value, sizeof value);
}

void ApoSceneTest::SetRaw(const std::wstring& path, const std::wstring& name, DWORD type, const void* data,
                          DWORD size)
{
    // Must come before the write, or the undo record would hold the new value. The assertion below
    // leaves only this helper: the test is marked failed but runs on.
    Remember(path, name);
    ASSERT_EQ(WriteValue(path, name, type, data, size), ERROR_SUCCESS);
}

void ApoSceneTest::DeleteValue(const std::wstring& path, const std::wstring& name)
{
    Remember(path, name);
    nuv::ScopedRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, key.Receive()) == ERROR_SUCCESS)
        ::RegDeleteValueW(key.Get(), name.c_str());
}

// At the end of the test the whole tree at path is deleted, even if the key was there before, so
// name only a key that the later tests can do without.
void ApoSceneTest::CreateKey(const std::wstring& path)
{
    Undo undo;
    undo.path = path;
    undo.isKey = true;
    m_undo.push_back(std::move(undo));
    nuv::ScopedRegKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_READ, nullptr, key.Receive(),
                                nullptr),
              ERROR_SUCCESS);
}

void ApoSceneTest::HostOn(const wchar_t* guid, bool lfx, const std::wstring& pluginName)
{
    const std::wstring family = lfx ? L"LFX" : L"GFX";
    const wchar_t* vendor = lfx ? kLfxVendor : kGfxVendor;
    // Recorded first and so undone last: deleting this tree also removes the keys below it that
    // the following SetString and CreateKey calls make. Registry paths ignore case, so the
    // SOFTWARE spelling below lands in the same tree.
    CreateKey(L"Software\\Qyntra");
    SetString(L"Software\\Qyntra\\APO\\" + family, L"ApoClsIdQyntra", vendor);
    SetString(FxProperties(guid), lfx ? kValueLfx : kValueGfx, vendor);
    SetString(Properties(guid), kValuePluginName, pluginName);
    CreateKey(L"SOFTWARE\\Qyntra\\APO\\" + family + L"\\" + pluginName + L"\\plugins\\Nuv");
}

std::map<std::wstring, NuvEndpointInfo> ApoSceneTest::Enumerate(bool includeAllStates, const NuvGuidText& filter)
{
    std::vector<NuvEndpointInfo> list;
    // EXPECT rather than ASSERT, which needs a function returning void. After an error the map
    // holds whatever was listed.
    EXPECT_EQ(EnumerateRenderEndpoints(list, includeAllStates, filter), S_OK);
    std::map<std::wstring, NuvEndpointInfo> byGuid;
    for (NuvEndpointInfo& endpoint : list)
    {
        // The text is taken before the record is moved into the map. For a GUID listed twice,
        // emplace keeps the first record and the test fails.
        const std::wstring guid = endpoint.m_endpointGuid.GetText();
        EXPECT_TRUE(byGuid.emplace(guid, std::move(endpoint)).second) << "listed twice";
    }
    return byGuid;
}

std::vector<std::wstring> ApoSceneTest::Listed(bool includeAllStates, const NuvGuidText& filter)
{
    std::vector<std::wstring> guids;
    for (const auto& [guid, endpoint] : Enumerate(includeAllStates, filter))
        guids.push_back(guid);
    return guids;  // sorted by the map
}
