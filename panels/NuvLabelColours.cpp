/*
 * Moves skin labels between their normal and greyed colours, with one stored pair per label name.
 * The first disable that gets past the skin checks fills the pair, and later calls in either
 * direction only choose from it.
 */
#include "NuvLabelColours.h"

#include "INuvSkinningSource.h"
#include "NuvSkinningProperty.h"

void NuvLabelColours::SetDisabled(INuvSkinningSource* source, const wchar_t* name, bool disabled)
{
    INuvSkinningItem* label = nullptr;
    if (!name || !source || !source->FindItem(name, label) || !label)
        return;
    const auto found = m_colours.find(name);
    if (found != m_colours.end())
    {
        label->SetColor(disabled ? &found->second.second : &found->second.first);
        return;
    }
    if (!disabled)
        return;
    INuvSkinningProperty* property = nullptr;
    if (!source->FindProperty(L"DisableFontColor", property) || !property)
        return;
    const std::wstring& text = property->GetValue()->text;
    if (text.empty() && m_emptyProperty == EmptyProperty::Ignore)
        return;
    // The colour the label has when first greyed is the one it gets back.
    std::pair<NuvSkinningColor, NuvSkinningColor> colours;
    INuvSkinningColor* current = nullptr;
    if (label->GetColor(current) && current)
    {
        colours.first.CopyFrom(current);
        colours.second.CopyFrom(current);
    }
    if (!text.empty())
        colours.second.Parse(text.c_str());
    // SetColor gets the address of the map's entry, not of the local pair that ends with this
    // call. Map entries keep their address when other labels are added.
    auto& stored = m_colours[name];
    stored = colours;
    label->SetColor(&stored.second);
}
