#pragma once
// Narrow-text helpers shared by the file readers and the APO converters.

// Compares two terminated texts folding only A-Z: element names and value
// names are ASCII, and a locale-aware fold would make the same file read
// differently on different machines.
inline bool AsciiEqualsNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char x = *a;
        char y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}
