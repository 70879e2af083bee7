#pragma once
// An opened skin: the archive's files, images, global properties and items.
//
// Only what the control model reads of a source is declared so far; the skin
// engine's source class completes the interface.

#include "INuvSkinningItem.h"

class INuvSkinningSource
{
public:
    virtual ~INuvSkinningSource() = default;

    // True with the item when the skin holds one of that name, nested items
    // included; item is left alone otherwise.
    virtual bool FindItem(const wchar_t* name, INuvSkinningItem*& item) = 0;
};
