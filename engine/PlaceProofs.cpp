/*
 * Holds two maps under the same place key: claims wait in one until the first finding is kept in
 * the other, and that finding answers them and removes them. The mark of a checked place is a
 * single separate key, so checking another place replaces it and a finding alone never sets it.
 */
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
    return found == m_findings.end() ? NOT_LOOKED_AT : found->second.finding;
}

void CPlaceProofs::Keep(const HostInfo& place, Finding finding, const ListedTest& isListed)
{
    if (finding == NOT_LOOKED_AT)
        return;
    const std::string strKey = PlaceKey(place);
    if (m_findings.count(strKey) != 0)
        return;
    PlaceFinding kept{finding, {}};
    const auto awaiting = m_awaiting.find(strKey);
    if (awaiting != m_awaiting.end())
    {
        // With another finding or no test, the waiting claims are dropped unproved; as the finding
        // stays, they are not asked again.
        if (finding == OWN_COPY && isListed)
            for (const Claim& claim : awaiting->second)
                if (isListed(claim))
                    kept.proved.insert(claim.strPath);
        m_awaiting.erase(awaiting);
    }
    m_findings.emplace(strKey, std::move(kept));
}

void CPlaceProofs::AwaitProof(const HostInfo& place, const Claim& claim)
{
    const std::string strKey = PlaceKey(place);
    // Once a finding is kept, a new claim comes too late and is ignored.
    if (m_findings.count(strKey) == 0)
        m_awaiting[strKey].insert(claim);
}

bool CPlaceProofs::IsProved(const HostInfo& place, const std::string& strPath) const
{
    const auto found = m_findings.find(PlaceKey(place));
    return found != m_findings.end() && found->second.proved.count(strPath) != 0;
}

bool CPlaceProofs::IsChecked(const HostInfo& place) const
{
    // An empty mark means no place is checked; a real key has its separators at least.
    return !m_strChecked.empty() && m_strChecked == PlaceKey(place);
}

void CPlaceProofs::MarkChecked(const HostInfo& place)
{
    m_strChecked = PlaceKey(place);
}
