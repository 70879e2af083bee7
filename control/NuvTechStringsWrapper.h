#pragma once
// One object per technology over the catalogue, with one interface for all:
// control names, enumeration value names, kind and range of each control, and
// a control's complete description by index or by name.
//
// A wrapper is built either from a technology's functions or, for RC3D and HL,
// from its constant rows. Wrappers are values: the kernel technology table
// keeps NuvTechStringsWrapperBase copies of them. They take no lock, and the
// descriptor cache is filled on first use, so one wrapper belongs to one
// thread at a time; copies are independent.

#include <cstdint>
#include <span>
#include <vector>

#include "NuvTechCatalogue.h"
#include "NuvUTSControl.h"

class INuvTechStringsWrapper
{
public:
    virtual ~INuvTechStringsWrapper() = default;
    // Appends the technology's control names in index order; the panels build
    // one list from several wrappers.
    virtual void GetControlNames(NuvStringList& names) const = 0;
    // Replaces names with the control's value names in value order and returns
    // their count: 0 for a control that is not an enumeration.
    virtual int32_t GetEnumValueNames(int32_t index, NuvStringList& names) const = 0;
    virtual int32_t GetKind(int32_t index) const = 0;
    // The entry of that name in the wrapper's own storage, valid while the
    // wrapper lives; null when the technology has no such control.
    virtual const TechControlDescriptor* FindDescriptor(const char* name) = 0;
    [[nodiscard]] virtual bool GetDescriptorByName(const char* name, TechControlDescriptor& descriptor) const = 0;
    [[nodiscard]] virtual bool GetDescriptor(int32_t index, TechControlDescriptor& descriptor) const = 0;
};

class NuvTechStringsWrapperBase : public INuvTechStringsWrapper
{
public:
    // Runs the technology's init at once to fill the header.
    explicit NuvTechStringsWrapperBase(const TechnologyDescriptor& technology);
    // The rows are constant data and are not copied.
    explicit NuvTechStringsWrapperBase(std::span<const TechControlDescriptor> rows);
    NuvTechStringsWrapperBase(const NuvTechStringsWrapperBase&) = default;
    NuvTechStringsWrapperBase& operator=(const NuvTechStringsWrapperBase&) = default;
    ~NuvTechStringsWrapperBase() override = default;

    void GetControlNames(NuvStringList& names) const override;
    int32_t GetEnumValueNames(int32_t index, NuvStringList& names) const override;
    int32_t GetKind(int32_t index) const override;
    const TechControlDescriptor* FindDescriptor(const char* name) override;
    [[nodiscard]] bool GetDescriptorByName(const char* name, TechControlDescriptor& descriptor) const override;
    [[nodiscard]] bool GetDescriptor(int32_t index, TechControlDescriptor& descriptor) const override;

    // True with the control's inclusive bounds; false when it has no range.
    [[nodiscard]] virtual bool GetRange(int32_t index, int32_t& min, int32_t& max) const;

private:
    bool IsRowBased() const { return !m_rows.empty(); }
    bool HoldsRow(int32_t index) const;
    // Index of the first control of that name in the header, or -1.
    int32_t FindIndex(const char* name) const;
    const TechControlDescriptor* FindRow(const char* name) const;

    TechnologyDescriptor m_technology;
    TechnologyInfo m_header;
    std::span<const TechControlDescriptor> m_rows;
    // One entry per control, built by the first FindDescriptor of a
    // function-defined technology.
    std::vector<TechControlDescriptor> m_descriptorCache;
};

// One class per technology; each only chooses its technology.
class NuvTechStringsWrapper_AurelGlobal : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_AurelGlobal() : NuvTechStringsWrapperBase(NuvTech::AURGLOB) {}
};

class NuvTechStringsWrapper_AurVoice : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_AurVoice() : NuvTechStringsWrapperBase(NuvTech::AURVOICE) {}
};

class NuvTechStringsWrapper_AMHD : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_AMHD() : NuvTechStringsWrapperBase(NuvTech::AMHD) {}
};

class NuvTechStringsWrapper_ZYRAHD : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_ZYRAHD() : NuvTechStringsWrapperBase(NuvTech::ZYRAHD) {}
};

class NuvTechStringsWrapper_RDII : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_RDII() : NuvTechStringsWrapperBase(NuvTech::RDII) {}
};

class NuvTechStringsWrapper_RDHP : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_RDHP() : NuvTechStringsWrapperBase(NuvTech::RDHP) {}
};

class NuvTechStringsWrapper_RC3D : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_RC3D() : NuvTechStringsWrapperBase(NuvTech::RC3DRows()) {}
};

class NuvTechStringsWrapper_SPHR : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_SPHR() : NuvTechStringsWrapperBase(NuvTech::SPHR) {}
};

class NuvTechStringsWrapper_LVW : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_LVW() : NuvTechStringsWrapperBase(NuvTech::LVW) {}
};

class NuvTechStringsWrapper_PEAKRA : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_PEAKRA() : NuvTechStringsWrapperBase(NuvTech::PEAKRA) {}
};

class NuvTechStringsWrapper_VXL : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_VXL() : NuvTechStringsWrapperBase(NuvTech::VXL) {}
};

class NuvTechStringsWrapper_VXLPLUS : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_VXLPLUS() : NuvTechStringsWrapperBase(NuvTech::VXLPLUS) {}
};

class NuvTechStringsWrapper_NUV3D : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_NUV3D() : NuvTechStringsWrapperBase(NuvTech::NUV3D) {}
};

class NuvTechStringsWrapper_Basquo : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_Basquo() : NuvTechStringsWrapperBase(NuvTech::BQ) {}
};

class NuvTechStringsWrapper_GEQ : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_GEQ() : NuvTechStringsWrapperBase(NuvTech::GEQ) {}
};

class NuvTechStringsWrapper_PEQ51 : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_PEQ51() : NuvTechStringsWrapperBase(NuvTech::PEQ51) {}
};

class NuvTechStringsWrapper_HPF : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_HPF() : NuvTechStringsWrapperBase(NuvTech::HPF) {}
};

class NuvTechStringsWrapper_HL : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_HL() : NuvTechStringsWrapperBase(NuvTech::HLRows()) {}
};

class NuvTechStringsWrapper_GKERN : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_GKERN() : NuvTechStringsWrapperBase(NuvTech::GKERN) {}
};

class NuvTechStringsWrapper_GPAPO : public NuvTechStringsWrapperBase
{
public:
    NuvTechStringsWrapper_GPAPO() : NuvTechStringsWrapperBase(NuvTech::GPAPO) {}
};
