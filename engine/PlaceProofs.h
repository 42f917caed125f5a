#pragma once
// What the engine has seen of the settings copies at the places a set's records name, for as long
// as it holds that set. Never saved: a set read from any file (the engine's own settings file, an
// imported configuration) has proved nothing yet, since the file may have been copied, edited or
// made for another place.
//
// A record's "stored" state is taken as true only where the place held a settings copy carrying
// the set's identity before the set first wrote there, and only as far as that copy listed the
// record's copy; a copy the set wrote after it was taken in proves nothing about the records it
// came with. A clean-up made of such records before that first look leaves its claims here, so
// that the look answers them although the copy it reads is replaced by the backup that follows.

#include "foundation/HostInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>

class CPlaceProofs
{
public:
    enum Finding
    {
        NOT_LOOKED_AT,
        OWN_COPY,      // the set's own copy was there before the set wrote there
        NO_OWN_COPY,   // it was not: the records the set came with name nothing it stored there
    };

    // That a record's copy lies at a full remote path: the key of its local item and its stored
    // size for a file, a folder by its path alone.
    struct Claim
    {
        std::string strPath;
        std::string strLocalKey;
        uint64_t nRemoteSize = 0;
        bool bFolder = false;
        bool operator<(const Claim& other) const
        {
            return std::tie(strPath, strLocalKey, nRemoteSize, bFolder) <
                   std::tie(other.strPath, other.strLocalKey, other.nRemoteSize, other.bFolder);
        }
    };
    typedef std::function<bool(const Claim& claim)> ListedTest;

    // What was found at the place before the set first wrote there.
    Finding Find(const HostInfo& place) const;
    // The first finding at a place stays: a later look may see a copy the set wrote itself. With
    // the set's own copy, isListed tells which of the claims waiting for the place that copy lists.
    void Keep(const HostInfo& place, Finding finding, const ListedTest& isListed = ListedTest());
    // Claims of records the set came with, to be answered by the first look at the place.
    void AwaitProof(const HostInfo& place, const Claim& claim);
    // The first look at the place found the set's own copy listing the path as one of its claims.
    bool IsProved(const HostInfo& place, const std::string& strPath) const;

    // The present place was looked at since the set came there: no other set's copy lay there
    // and the records name only what the set stored there.
    bool IsChecked(const HostInfo& place) const;
    void MarkChecked(const HostInfo& place);
    // The set moves: its next backup looks at the new place first, also when it comes back.
    void ForgetCheck() { m_strChecked.clear(); }

private:
    struct PlaceFinding
    {
        Finding finding;
        std::set<std::string> proved;
    };
    std::map<std::string, PlaceFinding> m_findings;
    std::map<std::string, std::set<Claim>> m_awaiting;
    std::string m_strChecked;
};
