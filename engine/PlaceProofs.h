#pragma once
// What the engine has seen of the settings copies at the places a set's records name, for as long
// as it holds that set. Never saved: a set read from any file (the engine's own settings file, an
// imported configuration) has proved nothing yet, since the file may have been copied, edited or
// made for another place.
//
// A record's "stored" state is taken as true only where the place held a settings copy carrying
// the set's identity before the set first wrote there; a copy the set wrote after it was taken in
// proves nothing about the records it came with.

#include "foundation/HostInfo.h"

#include <map>
#include <string>

class CPlaceProofs
{
public:
    enum Finding
    {
        NOT_LOOKED_AT,
        OWN_COPY,      // the set's own copy was there before the set wrote there
        NO_OWN_COPY,   // it was not: the records the set came with name nothing it stored there
    };

    // What was found at the place before the set first wrote there.
    Finding Find(const HostInfo& place) const;
    // The first finding at a place stays: a later look may see a copy the set wrote itself.
    void Keep(const HostInfo& place, Finding finding);

    // The present place was looked at since the set came there: no other set's copy lay there
    // and the records name only what the set stored there.
    bool IsChecked(const HostInfo& place) const;
    void MarkChecked(const HostInfo& place);
    // The set moves: its next backup looks at the new place first, also when it comes back.
    void ForgetCheck() { m_strChecked.clear(); }

private:
    std::map<std::string, Finding> m_findings;
    std::string m_strChecked;
};
