// The tools' UTF-8: every UTF-16 unit of the text converted, a lone surrogate
// as U+FFFD, nothing cut at a NUL.
#include <gtest/gtest.h>

#include <string>

#include "NuvPrintText.h"

namespace
{
TEST(PrintText, ToUtf8Table)
{
    const struct
    {
        const char* what;
        std::wstring text;
        std::string utf8;
    } cases[] = {
        {"empty", L"", ""},
        {"ASCII", L"Layout.xml", "Layout.xml"},
        {"two and three bytes", L"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
        {"a surrogate pair", L"\U0001F50A", "\xF0\x9F\x94\x8A"},
        {"a lone high surrogate", std::wstring{L'a', wchar_t(0xD800), L'b'}, "a\xEF\xBF\xBD" "b"},
        {"a lone low surrogate at the end", std::wstring{L'a', wchar_t(0xDC00)}, "a\xEF\xBF\xBD"},
        {"a NUL inside", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nuv::ToUtf8(c.text), c.utf8);
    }
}
} // namespace
