#include "engine/PlaceProofs.h"

namespace
{
// The fields that say where a copy lies; credentials reach the same place.
std::string PlaceKey(const HostInfo& place)
{
    return std::to_string(place.nProtocol) + "|" + place.strHost + "|" + std::to_string(place.nPort) + "|" +
           place.strUser + "|" + place.GetFolderPath();
}
}   // namespace

CPlaceProofs::Finding CPlaceProofs::Find(const HostInfo& place) const
{
    const auto found = m_findings.find(PlaceKey(place));
    return found == m_findings.end() ? NOT_LOOKED_AT : found->second;
}

void CPlaceProofs::Keep(const HostInfo& place, Finding finding)
{
    if (finding != NOT_LOOKED_AT)
        m_findings.emplace(PlaceKey(place), finding);
}

bool CPlaceProofs::IsChecked(const HostInfo& place) const
{
    return !m_strChecked.empty() && m_strChecked == PlaceKey(place);
}

void CPlaceProofs::MarkChecked(const HostInfo& place)
{
    m_strChecked = PlaceKey(place);
}
