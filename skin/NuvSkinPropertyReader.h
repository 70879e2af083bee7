#pragma once
// The skin's Application properties read by name, as the start-up and the
// main panels read their switches. Free of <windows.h>.

#include "INuvSkinningSource.h"
#include "NuvSkinningProperty.h"

// The property of exactly that name, or null.
inline INuvSkinningProperty* NuvFindSkinProperty(INuvSkinningSource& source, const wchar_t* name)
{
    INuvSkinningProperty* property = nullptr;
    return source.FindProperty(name, property) ? property : nullptr;
}

// A flag the skin sets; a skin without the property leaves flag as it was,
// so the holder's own default stands.
inline void NuvReadSkinFlag(INuvSkinningSource& source, const wchar_t* name, bool& flag)
{
    if (INuvSkinningProperty* property = NuvFindSkinProperty(source, name))
        flag = property->GetValue()->boolValue;
}

// A flag that is clear unless the skin sets it.
inline bool NuvSkinFlag(INuvSkinningSource& source, const wchar_t* name)
{
    bool flag = false;
    NuvReadSkinFlag(source, name, flag);
    return flag;
}
