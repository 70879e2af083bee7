#pragma once
// One item of an opened skin: a named element of the layout with its text,
// images, placement and children. The skin source owns every item; callers
// hold plain pointers for as long as the source lives.
//
// Only what the control model reads of an item is declared so far; the skin
// engine's item class completes the interface.

class INuvSkinningItem
{
public:
    virtual ~INuvSkinningItem() = default;

    // The item's text in the language chosen at start-up, or null when it has
    // none (an empty text counts as none).
    virtual const wchar_t* GetText() const = 0;
};
