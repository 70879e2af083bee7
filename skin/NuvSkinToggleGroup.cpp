/*
 * Holds controls by id and switches them as one radio group.
 */
#include "NuvSkinToggleGroup.h"

#include "NuvSkinnableObject.h"

void NuvSkinToggleGroup::Add(NuvSkinnableObject* object)
{
    if (object)
        m_members[object->GetControlId()] = object;
}

void NuvSkinToggleGroup::Select(int32_t id)
{
    for (const auto& [memberId, member] : m_members)
        member->SetStateFlag(memberId == id ? SkinStateOn : SkinStateOff, true);
    // Set last: during the loop GetSelected still returns the earlier id.
    m_selected = id;
}
