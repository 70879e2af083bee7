#include "NuvBasquoInterpreter.h"

#include <algorithm>

namespace
{
// The slider's middle: where a size the positions do not hold shows.
constexpr int32_t kMiddlePosition = 1;
} // namespace

int32_t NuvBasquoInterpreter::IndexOfName(const std::string& name)
{
    if (!m_currentName.empty())
        return kMiddlePosition;
    for (const auto& [position, size] : m_positions)
        if (size == name)
            return position;
    return kMiddlePosition;
}

std::string NuvBasquoInterpreter::NameOfIndex(int32_t position)
{
    const auto found = m_positions.find(position);
    return found == m_positions.end() ? std::string() : found->second;
}

void NuvBasquoInterpreter::SetSizeNames(const NuvBasquoPositionMap& positions)
{
    if (&positions != &m_positions)
        m_positions = positions;
}

bool NuvBasquoInterpreter::SelectNeighbours(const std::string& name)
{
    const auto found = std::find(m_sizeNames.begin(), m_sizeNames.end(), name);
    // Fewer than three names: the neighbours would lie outside the list.
    if (found == m_sizeNames.end() || m_sizeNames.size() < 3)
        return false;
    const size_t last = m_sizeNames.size() - 1;
    const size_t at = size_t(found - m_sizeNames.begin());
    // The lowest of the three indices: the name stays in the middle unless
    // it is the first or the last of the list.
    const size_t low = at == 0 ? 0 : (at == last ? at - 2 : at - 1);
    NuvBasquoPositionMap positions;
    positions[0] = m_sizeNames[low + 2];
    positions[1] = m_sizeNames[low + 1];
    positions[2] = m_sizeNames[low];
    // Through the interface's slot: an owner that overrides it sees the move.
    SetSizeNames(positions);
    return true;
}

void NuvBasquoInterpreter::SetCurrentName(const std::string& name)
{
    m_currentName = name;
}

void NuvBasquoInterpreter::ClearCurrentName()
{
    m_currentName.clear();
}
