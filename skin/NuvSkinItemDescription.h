#pragma once
// What the layout document says about one Item element: the record the
// layout walk fills and each item keeps a copy of. Linking writes the
// inherited font, colour and alignment texts and the computed dimensions back
// into the item's copy, and the item keeps its texts per language here.
// Free of <windows.h>.

#include <map>
#include <string>
#include <vector>

#include "NuvSkinClipEntry.h"

class INuvSkinningImage;

struct NuvSkinItemDescription
{
    std::wstring name;
    // The enclosing Item's name; empty for a top-level item, and for an item
    // whose encloser had no name (that encloser never becomes an item).
    std::wstring parentName;
    std::wstring positionHorizontal;
    std::wstring positionVertical;
    std::wstring dimensionHorizontal;
    std::wstring dimensionVertical;
    // Language tag (empty for the untagged text) to text.
    std::map<std::wstring, std::wstring> texts;
    bool textLocalize = true; // "Localize" of the untagged Text
    std::map<std::wstring, std::wstring> toolTips;
    bool toolTipLocalize = true;
    std::wstring fontFace;
    std::wstring fontSize;
    std::wstring fontColor;
    std::wstring alignment;
    std::wstring style;
    bool antiAlias = true;
    // State name (empty without "State") to archive entry name.
    std::map<std::wstring, std::wstring> imageFiles;
    // The same states resolved to the source's decoded images; a file that
    // did not decode leaves its state out. The source owns the images.
    std::map<std::wstring, INuvSkinningImage*> images;
    std::map<std::wstring, std::wstring> properties;
    std::vector<NuvSkinClipEntry> clipEntries;
};
