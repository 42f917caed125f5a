/*
 * Checks when a held handle is closed: on destruction, on attaching another one and on an explicit
 * close, but not after detaching. Ownership is observed from outside through named events, whose
 * names vanish with their last open handle.
 */
#include "foundation/AutoHandle.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A named event exists only while some handle to it is open, which tells whether a holder closed.
std::string EventName(const char* pszTag)
{
    // The process id keeps test programs running at the same time from seeing each other's events.
    return "vk_AutoHandleTest_" + std::string(pszTag) + "_" + std::to_string(::GetCurrentProcessId());
}

bool EventExists(const std::string& strName)
{
    // The probe opens a handle of its own and must close it again, or it would itself keep the
    // event alive and spoil later checks.
    HANDLE hEvent = ::OpenEventA(SYNCHRONIZE, FALSE, strName.c_str());
    if (hEvent == nullptr)
        return false;
    ::CloseHandle(hEvent);
    return true;
}
}

TEST(AutoHandle, DestructionClosesTheHandle)
{
    std::string strName = EventName("destroy");
    {
        CAutoHandle event;
        ASSERT_TRUE(event.CreateEvent(nullptr, TRUE, FALSE, strName.c_str()));
        EXPECT_TRUE(EventExists(strName));
    }
    EXPECT_FALSE(EventExists(strName));
}

TEST(AutoHandle, AttachingAnotherHandleClosesTheOldOne)
{
    std::string strFirst = EventName("first"), strSecond = EventName("second");
    CAutoHandle event;
    ASSERT_TRUE(event.CreateEvent(nullptr, TRUE, FALSE, strFirst.c_str()));
    event.Attach(::CreateEventA(nullptr, TRUE, FALSE, strSecond.c_str()));
    EXPECT_FALSE(EventExists(strFirst));
    EXPECT_TRUE(EventExists(strSecond));

    // The same handle again must not be closed under the holder's feet.
    event.Attach(event.Get());
    EXPECT_TRUE(EventExists(strSecond));
    // An unsignalled event gives WAIT_TIMEOUT here; WAIT_FAILED would mean that the handle had
    // been closed.
    EXPECT_NE(WAIT_FAILED, ::WaitForSingleObject(event, 0));

    event.Close();
    EXPECT_FALSE(event.IsValid());
    EXPECT_FALSE(EventExists(strSecond));
    event.Close();   // closing twice is harmless
}

TEST(AutoHandle, CreateEventOpensAnExistingNamedEvent)
{
    std::string strName = EventName("shared");
    CAutoHandle creator, opener;
    ASSERT_TRUE(creator.CreateEvent(nullptr, TRUE, FALSE, strName.c_str()));
    ASSERT_TRUE(opener.CreateEvent(nullptr, TRUE, FALSE, strName.c_str()));
    // Callers tell a new event from an existing one by this code, so the holder must not disturb
    // the last error after creating.
    EXPECT_EQ(ERROR_ALREADY_EXISTS, ::GetLastError());

    ::SetEvent(creator);
    // Signalling through one holder and seeing it through the other proves that both refer to one
    // event.
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(opener, 0));
}

TEST(AutoHandle, FailedCreationHoldsNothing)
{
    CAutoHandle event;
    // A name with a backslash outside a namespace prefix is refused.
    EXPECT_FALSE(event.CreateEvent(nullptr, TRUE, FALSE, "no\\such\\namespace"));
    EXPECT_FALSE(event.IsValid());

    // Some Windows calls report failure with this value instead of null, so the holder has to
    // treat both as empty.
    event.Attach(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(event.IsValid());
}

TEST(AutoHandle, DetachGivesUpOwnership)
{
    std::string strName = EventName("detach");
    // Declared outside the block so that the raw handle outlives its holder; from Detach on, the
    // test has to close it.
    HANDLE hEvent;
    {
        CAutoHandle event;
        ASSERT_TRUE(event.CreateEvent(nullptr, TRUE, FALSE, strName.c_str()));
        hEvent = event.Detach();
    }
    EXPECT_TRUE(EventExists(strName));
    ::CloseHandle(hEvent);
}
