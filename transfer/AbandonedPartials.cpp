#include "transfer/AbandonedPartials.h"

#include "foundation/CritSec.h"

#include <algorithm>
#include <map>

namespace
{
struct KeptPartials
{
    CCritSec lock;
    std::map<std::string, std::vector<std::string>> byServer;
};

KeptPartials& Kept()
{
    static KeptPartials s_kept;
    return s_kept;
}
}   // namespace

void CAbandonedPartials::Keep(const std::string& strServer, const std::vector<std::string>& partials) noexcept
{
    if (partials.empty())
        return;
    try
    {
        KeptPartials& kept = Kept();
        CCritSecLock lock(kept.lock);
        std::vector<std::string>& list = kept.byServer[strServer];
        for (const std::string& strPartial : partials)
            if (std::find(list.begin(), list.end(), strPartial) == list.end())
                list.push_back(strPartial);
    }
    catch (...)
    {
        // Left for the next upload into their folder, which removes what it finds there.
    }
}

std::vector<std::string> CAbandonedPartials::Take(const std::string& strServer)
{
    KeptPartials& kept = Kept();
    CCritSecLock lock(kept.lock);
    std::vector<std::string> partials;
    auto found = kept.byServer.find(strServer);
    if (found == kept.byServer.end())
        return partials;
    partials.swap(found->second);
    kept.byServer.erase(found);
    return partials;
}
