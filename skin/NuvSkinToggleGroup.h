#pragma once
// Controls that behave like radio buttons (speaker buttons, content
// buttons): selecting a control id turns that member On and every other
// member Off. GUI thread only.

#include <cstdint>
#include <map>

class NuvSkinnableObject;

class NuvSkinToggleGroup
{
public:
    NuvSkinToggleGroup() = default;
    // The members are the panel's; the group only forgets them.
    virtual ~NuvSkinToggleGroup() = default;
    NuvSkinToggleGroup(const NuvSkinToggleGroup&) = delete;
    NuvSkinToggleGroup& operator=(const NuvSkinToggleGroup&) = delete;

    // Keyed by the object's control id at this call: a later object with the
    // same id takes the earlier one's place (the Sound panel's Game and
    // Normal buttons share one id). Null is ignored.
    virtual void Add(NuvSkinnableObject* object);
    // Every member, in ascending id order, gets On when its id is the one
    // given and Off otherwise (members already so are left alone). An id no
    // member has turns all Off and is still remembered.
    virtual void Select(int32_t id);
    // -1 until the first Select.
    virtual int32_t GetSelected() const { return m_selected; }

    size_t GetCount() const { return m_members.size(); }

private:
    std::map<int32_t, NuvSkinnableObject*> m_members;
    int32_t m_selected = -1;
};
