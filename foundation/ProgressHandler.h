#pragma once
// IProgressHandler: one progress item, moved forward by the action or transfer that owns it.
// Items are freed by whoever created them, never through this interface.

#include <cstdint>
#include <string>

class IProgressHandler
{
public:
    // The amount done so far, in the item's own unit (bytes for a transfer).
    virtual void SetProgress(uint64_t nDone) = 0;
    virtual void SetTotal(uint64_t nTotal) = 0;
    virtual uint64_t GetProgress() = 0;
    virtual uint64_t GetTotal() = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    // The current status text, shown as the operation's status.
    virtual void SetText(const std::string& strText) = 0;
};
