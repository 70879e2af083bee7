/*
 * Cuts each path into the text before its class group and the text after its last backslash and
 * compares both without regard to case, ignoring the class group.
 */
#include "NuvKernelPathMatch.h"

#include <cwctype>

namespace
{
struct PathParts
{
    std::wstring_view instance;  // before the class group
    std::wstring_view reference; // after the last backslash
};

bool SplitPath(std::wstring_view path, PathParts& parts)
{
    const size_t slash = path.rfind(L'\\');
    // The test for slash 0 keeps path[slash - 1] in range.
    if (slash == std::wstring_view::npos || slash == 0 || path[slash - 1] != L'}')
        return false;
    const size_t open = path.rfind(L'{', slash - 1);
    if (open == std::wstring_view::npos)
        return false;
    // For a{1}b{2}\r the instance is a{1}b and the reference is r.
    parts.instance = path.substr(0, open);
    parts.reference = path.substr(slash + 1);
    return true;
}
} // namespace

bool NuvKernelTextEqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i] != b[i] && std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    }
    return true;
}

bool NuvKernelPathsMatch(std::wstring_view a, std::wstring_view b)
{
    PathParts first, second;
    // A path that does not split matches nothing, not even itself.
    return SplitPath(a, first) && SplitPath(b, second) &&
           NuvKernelTextEqualsNoCase(first.instance, second.instance) &&
           NuvKernelTextEqualsNoCase(first.reference, second.reference);
}
