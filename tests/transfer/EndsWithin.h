#pragma once
// Runs an operation whose fault would be a hang on a thread of its own, with a time limit: a
// run that does not end fails the case and ends the test program, whose runner then names the
// case that did not end. The thread is joined, never detached: under load the threads library
// may never start a detached std::thread, and may start a later thread of the program without
// its argument, which crashes it (seen also when the detach came after the thread's start).

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <thread>

template <class Operation>
void RunWithinLimit(Operation operation, DWORD dwLimitMs)
{
    HANDLE hDone = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread runner([&] {
        operation();
        ::SetEvent(hDone);
    });
    if (::WaitForSingleObject(hDone, dwLimitMs) != WAIT_OBJECT_0)
    {
        ADD_FAILURE() << "the operation did not end within " << dwLimitMs << " ms";
        fflush(stdout);
        ::ExitProcess(3);
    }
    runner.join();
    ::CloseHandle(hDone);
}
