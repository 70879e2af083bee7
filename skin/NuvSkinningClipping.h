#pragma once
// Clipping: an item's clip entries as one GDI region. The main and advanced
// panels hand their window item's region to SetWindowRgn as the window's
// shape (an advanced panel asks for it moved down by its own offset).

#include <windows.h>

#include <vector>

#include "NuvScopedWin.h"
#include "NuvSkinClipEntry.h"

class INuvSkinningClipping
{
public:
    virtual ~INuvSkinningClipping() = default;
    virtual bool HasEntries() const = 0;
    // Copies the entries and drops a region built from the old ones.
    virtual void SetEntries(const std::vector<NuvSkinClipEntry>& entries) = 0;
    // Builds the region when none is held, moved by (x, y), and hands it out.
    // With detach the caller owns it (SetWindowRgn takes it over) and the next
    // call builds a new one; without, the clipping keeps it and later calls
    // hand out the same region with the offset it was built with. False (and
    // a null region) only when GDI cannot make one.
    virtual bool GetRegion(HRGN* region, int x, int y, bool detach) = 0;
};

class NuvSkinningClipping final : public INuvSkinningClipping
{
public:
    NuvSkinningClipping() = default;
    NuvSkinningClipping(const NuvSkinningClipping&) = delete;
    NuvSkinningClipping& operator=(const NuvSkinningClipping&) = delete;

    bool HasEntries() const override { return !m_entries.empty(); }
    void SetEntries(const std::vector<NuvSkinClipEntry>& entries) override;
    bool GetRegion(HRGN* region, int x, int y, bool detach) override;

private:
    nuv::ScopedRegion BuildRegion() const;

    std::vector<NuvSkinClipEntry> m_entries;
    nuv::ScopedRegion m_region;
};
