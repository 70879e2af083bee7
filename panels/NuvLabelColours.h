#pragma once
// The text colours a panel gives the labels it greys: the skin's global
// "DisableFontColor" when disabled, and when enabled again the colour the
// label had the first time it was greyed. A skin without the property never
// greys a label. GUI thread only.

#include <map>
#include <string>
#include <utility>

#include "NuvSkinningColor.h"

class INuvSkinningSource;

class NuvLabelColours
{
public:
    // What a "DisableFontColor" without text does: nothing, or remember the
    // label's colour for both states.
    enum class EmptyProperty
    {
        Ignore,
        KeepColour,
    };
    explicit NuvLabelColours(EmptyProperty emptyProperty) : m_emptyProperty(emptyProperty) {}

    // The item of that name in the skin; nothing when the skin lacks it.
    void SetDisabled(INuvSkinningSource* source, const wchar_t* name, bool disabled);

private:
    EmptyProperty m_emptyProperty;
    std::map<std::wstring, std::pair<NuvSkinningColor, NuvSkinningColor>> m_colours; // normal, disabled
};
