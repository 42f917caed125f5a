// The info message: shown unless the user ticked "Do not show this again" for its caption and
// pressed OK; only that stores the choice.

#include "gui/app/InfoMessageDlg.h"
#include "gui/app/InfoMessageDlgIds.h"

#include "support/UiThread.h"
#include "support/WindowDriver.h"
#include "tests/support/SavedRegistryValue.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
typedef CWindowDriver Driver;
const char kInfoKey[] = "SOFTWARE\\Halvorix\\Vaultkeep\\Settings\\Info";

// What the registry holds before the dialog is created. Text and ShortBinary are values that are
// not a DWORD; they have to count as no choice.
enum class Stored
{
    None,
    Zero,
    Five,
    Text,
    ShortBinary,
};
enum class Answer
{
    NotShown,
    Ok,
    TickAndOk,
    TickAndEscape,
};

// Puts the value into the wanted state whatever the row before left there; None deletes it.
void Store(const char* pszName, Stored stored)
{
    HKEY hKey = nullptr;
    ::RegCreateKeyExA(HKEY_CURRENT_USER, kInfoKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
    const DWORD dwZero = 0, dwFive = 5;
    const BYTE twoBytes[2] = {1, 1};
    switch (stored)
    {
    case Stored::None: ::RegDeleteValueA(hKey, pszName); break;
    case Stored::Zero: ::RegSetValueExA(hKey, pszName, 0, REG_DWORD, (const BYTE*)&dwZero, 4); break;
    case Stored::Five: ::RegSetValueExA(hKey, pszName, 0, REG_DWORD, (const BYTE*)&dwFive, 4); break;
    case Stored::Text: ::RegSetValueExA(hKey, pszName, 0, REG_SZ, (const BYTE*)"1", 2); break;
    case Stored::ShortBinary: ::RegSetValueExA(hKey, pszName, 0, REG_BINARY, twoBytes, 2); break;
    }
    ::RegCloseKey(hKey);
}

// The stored DWORD, or -1 when there is none.
long long ReadStored(const char* pszName)
{
    DWORD dwValue = 0, nSize = sizeof(dwValue);
    // The flag accepts a DWORD only, so a text or short binary value that is still there also
    // reads as -1. The wider return type keeps -1 apart from every DWORD.
    if (::RegGetValueA(HKEY_CURRENT_USER, kInfoKey, pszName, RRF_RT_REG_DWORD, nullptr, &dwValue, &nSize) !=
        ERROR_SUCCESS)
        return -1;
    return dwValue;
}
}   // namespace

TEST(InfoMessageWindow, ShownUntilTheUserAsksNotToAndOnlyOkStoresIt)
{
    // Any stored number but zero hides the message: 5 does so and stays 5. OK without the tick
    // writes nothing, so a stored 0 stays 0 and a missing value stays missing.
    const struct
    {
        Stored stored;
        Answer answer;
        long long nAfter;
    } cases[] = {
        {Stored::None, Answer::TickAndOk, 1},      {Stored::None, Answer::Ok, -1},      {Stored::Zero, Answer::Ok, 0},
        {Stored::None, Answer::TickAndEscape, -1}, {Stored::Five, Answer::NotShown, 5}, {Stored::Text, Answer::Ok, -1},
        {Stored::ShortBinary, Answer::Ok, -1},
    };
    CSavedRegistryValue saved(HKEY_CURRENT_USER, kInfoKey, "61207");
    CSavedRegistryValue other(HKEY_CURRENT_USER, kInfoKey, "61206");
    Store("61206", Stored::Five);   // another caption's choice does not matter
    for (const auto& c : cases)
    {
        // The row's index from its address, which works only while c is a reference into the
        // array.
        const int nCase = (int)(&c - cases);
        Store("61207", c.stored);
        // The constructor shows the dialog and returns once it is closed, so it runs in a thread
        // of its own while this one plays the user.
        CUiThread thread([]() { CInfoMessageDlg dialog(IDS_LOG_DETAIL_MEDIUM_CAPTION, IDS_LOG_DETAIL_MEDIUM_TEXT); });
        if (c.answer == Answer::NotShown)
        {
            // With no dialog to answer, the thread has to end by itself.
            EXPECT_TRUE(thread.WaitDone()) << nCase;
            EXPECT_EQ(nullptr, Driver::FindTopWindow("#32770", "Log Detail: Medium")) << nCase;
        }
        else
        {
            HWND hDialog = Driver::WaitForShownWindow("#32770", "Log Detail: Medium");
            ASSERT_NE(nullptr, hDialog) << nCase;
            EXPECT_EQ("Shows operation processing information without details.",
                      Driver::ReadText(::GetDlgItem(hDialog, IDC_INFO_TEXT)));
            EXPECT_EQ("&Do not show this again", Driver::ReadText(::GetDlgItem(hDialog, IDC_INFO_DO_NOT_SHOW)));
            if (c.answer != Answer::Ok)
            {
                Driver::Click(::GetDlgItem(hDialog, IDC_INFO_DO_NOT_SHOW));
                // The click is handled in the dialog's thread, so the tick must be seen before the
                // dialog is closed.
                EXPECT_TRUE(Driver::WaitFor(
                    [&]() { return Driver::ReadCheck(::GetDlgItem(hDialog, IDC_INFO_DO_NOT_SHOW)) == BST_CHECKED; }));
            }
            if (nCase == 0)
                Driver::SaveScreenshot(hDialog, "info_message");
            // The command that a dialog receives when Escape is pressed.
            if (c.answer == Answer::TickAndEscape)
                ::PostMessageA(hDialog, WM_COMMAND, IDCANCEL, 0);
            else
                Driver::Click(::GetDlgItem(hDialog, IDOK));
            // Waits for the dialog's thread to finish, so that the registry is read after any
            // store.
            EXPECT_TRUE(thread.WaitDone()) << nCase;
        }
        EXPECT_EQ(c.nAfter, ReadStored("61207")) << nCase;
        EXPECT_EQ(5, ReadStored("61206"));
    }
}
