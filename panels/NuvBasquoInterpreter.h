#pragma once
// The Voice edition's three-position bass speaker-size slider over the bass
// technology's full list of sizes. The owner fills the list of every size
// name in catalogue order and moves the three positions to the current size
// and its neighbours; the drawer asks for the position of a name and the
// name of a position. Position 0 holds the highest of the three sizes,
// position 2 the lowest.
//
// Pure logic (no window code): the size names come from the tuning file,
// so the native build runs it under the sanitizers and a fuzzer. GUI thread
// only.

#include <cstdint>
#include <map>
#include <string>

#include "NuvUTSControl.h"

// The positions and their size names: 0, 1 and 2 are in use.
using NuvBasquoPositionMap = std::map<int32_t, std::string>;

class INuvInterpretedBasquoHandler
{
public:
    // The position of a size name; 1, the middle, for a name not on the
    // positions and for every name while a current name is set.
    virtual int32_t IndexOfName(const std::string& name) = 0;
    // The size name on that position; empty when there is none.
    virtual std::string NameOfIndex(int32_t position) = 0;
    virtual ~INuvInterpretedBasquoHandler() = default;
    virtual void SetSizeNames(const NuvBasquoPositionMap& positions) = 0;
    // Puts the name and its two neighbours in the list on the positions;
    // false, and nothing changed, when the name cannot be placed so.
    virtual bool SelectNeighbours(const std::string& name) = 0;
    virtual void SetCurrentName(const std::string& name) = 0;
    virtual void ClearCurrentName() = 0;
};

class NuvBasquoInterpreter : public INuvInterpretedBasquoHandler
{
public:
    NuvBasquoInterpreter() = default;
    ~NuvBasquoInterpreter() override = default;

    int32_t IndexOfName(const std::string& name) override;
    std::string NameOfIndex(int32_t position) override;
    void SetSizeNames(const NuvBasquoPositionMap& positions) override;
    // A list of fewer than three names has no three neighbours: false, and
    // the positions stay as they are.
    bool SelectNeighbours(const std::string& name) override;
    void SetCurrentName(const std::string& name) override;
    void ClearCurrentName() override;

    // Every size name in catalogue order; the owner fills it once.
    NuvStringList& SizeNameList() { return m_sizeNames; }
    const NuvStringList& SizeNameList() const { return m_sizeNames; }
    const NuvBasquoPositionMap& Positions() const { return m_positions; }
    const std::string& CurrentName() const { return m_currentName; }

private:
    NuvStringList m_sizeNames;
    NuvBasquoPositionMap m_positions;
    std::string m_currentName;
};
