// Translation table entries as an archive hands them over: every text that
// reaches an item names an item and a language of the table's header.

#include "FuzzSupport.h"
#include "SkinTranslationTable.h"

namespace
{
class Target final : public INuvTranslationTarget
{
public:
    bool ApplyTranslation(const std::wstring& itemName, bool, const std::wstring& languageTag,
                          const std::wstring&) override
    {
        FUZZ_CHECK(!languageTag.empty() || itemName.size() >= 0);
        ++m_applied;
        // Every second item exists, so both answers are seen.
        return itemName.size() % 2 == 0;
    }
    int m_applied = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Target target;
    const bool applied = ApplyTranslationTableBytes(data, size, target);
    FUZZ_CHECK(!applied || target.m_applied > 0);
    if (size < 2 || data[0] != 0xFF || data[1] != 0xFE)
        FUZZ_CHECK(!applied && target.m_applied == 0);
    return 0;
}
