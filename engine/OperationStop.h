#pragma once
// What the user's Stop reaches in the running operation besides its script: the steps that wait
// on a server or on another program (a verification's connection, a configuration download, a
// clean-up, the registry editor). Each such step is held here while it waits; Stop ends every
// step held, and a step held after the stop is ended at once, so that a step that was only about
// to begin its wait never starts it.

#include "foundation/CritSec.h"
#include "foundation/Event.h"

#include <atomic>
#include <functional>
#include <list>

class COperationStop
{
public:
    COperationStop();

    COperationStop(const COperationStop&) = delete;
    COperationStop& operator=(const COperationStop&) = delete;

    // A new operation: nothing is stopped.
    void Reset();
    // Ends every step held now and each one held later, until Reset.
    void Stop();
    bool IsStopped() const { return m_bStopped; }
    // Set from Stop to Reset: a wait for another program ends on it.
    HANDLE GetEvent() const { return m_event.Get(); }

    // While it lives, Stop ends the step through the function given, from another thread; the
    // function never runs after the hold is gone.
    class CHold
    {
    public:
        CHold(COperationStop& stop, std::function<void()> end);
        ~CHold();

        CHold(const CHold&) = delete;
        CHold& operator=(const CHold&) = delete;

    private:
        COperationStop& m_stop;
        std::list<std::function<void()>>::iterator m_entry;
    };

private:
    CCritSec m_lock;
    std::list<std::function<void()>> m_ends;
    std::atomic<bool> m_bStopped{false};
    CEvent m_event;
};
