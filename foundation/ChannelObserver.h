#pragma once
// What the owner of a client channel hears when the connection to the server ends.

class IChannelObserver
{
public:
    virtual ~IChannelObserver() {}
    // bPeerClosed: true when the server announced its close, false when the channel could not
    // be opened again after a reply did not come in time.
    virtual void OnChannelClosed(bool bPeerClosed) = 0;
};
