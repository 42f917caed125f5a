#pragma once
// The base of the engine program's tests: every case meets the engine as at a first start (no
// engine of another test still running, no settings file, log, kept-aside settings or stored
// password), has a scratch folder of its own, and leaves none of the engine's data behind.

#include "VkeOperations.h"
#include "model/StoredPassword.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace VkeTest
{

class CFirstStartTest : public ::testing::Test
{
protected:
    explicit CFirstStartTest(const char* pszScratchTag) : m_scratch(pszScratchTag) {}

    // A fixture that prepares more does so after this: ASSERT_NO_FATAL_FAILURE(CFirstStartTest::SetUp()).
    void SetUp() override
    {
        ASSERT_EQ(nullptr, FindEngineWindow()) << "an engine of another test still runs";
        ForgetEngineData();
        ForgetSettingsFilesKeptAside();
        ASSERT_TRUE(WriteStoredPassword(""));
    }
    // A fixture that ends more (its engine first) does so before this.
    void TearDown() override
    {
        WriteStoredPassword("");
        ForgetEngineData();
        ForgetSettingsFilesKeptAside();
    }

    CTestTempFolder m_scratch;
};

} // namespace VkeTest
