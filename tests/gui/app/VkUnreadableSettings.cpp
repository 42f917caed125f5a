// The real "vk.exe" with the real "vke.exe" started over a settings file that cannot be read: before
// the new-set wizard, vk says in one message that the settings could not be read and where the
// engine kept the file; the kept file holds the bytes that were there.

#include "NewSetWizardDriver.h"
#include "ProductScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ProductTest;

namespace
{

class VkUnreadableSettings : public CProductScene
{
protected:
    void TearDown() override
    {
        CProductScene::TearDown();
        ForgetSettingsFilesKeptAside();
    }

    DWORD Pid() { return ::GetProcessId(m_vk.Process()); }
};

}   // namespace

TEST_F(VkUnreadableSettings, VkSaysWhereTheFileWasKeptBeforeTheWizardOffersANewSet)
{
    const std::string strDamaged = "A settings file that another program wrote over.\r\n";
    ASSERT_TRUE(WriteWholeFile(GetDataFilePath(), strDamaged));
    m_pEngine.reset(new CEngine);
    ASSERT_TRUE(m_pEngine->Start(m_installed.Path()));
    const std::vector<std::string> kept = SettingsFilesKeptAside();
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ(strDamaged, ReadWholeFile(kept[0]));

    ASSERT_TRUE(m_vk.Start(Program("vk.exe"), "", m_installed.Path()));
    const HWND hBox = NewSetWizard::WaitForDialogOf(Pid(), {}, START_TIMEOUT_MS);
    ASSERT_NE(nullptr, hBox);
    Driver::SaveScreenshot(hBox, "vk_settings_unreadable_message");
    const std::vector<std::string> texts = Driver::ReadChildTexts(hBox);
    const std::string strSaid = "The settings file '" + GetDataFilePath() + "' could not be read; it was kept as '" +
                                kept[0] + "'. The engine started with a new backup set.";
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), strSaid)) << ::testing::PrintToString(texts);
    const HWND hOk = Driver::FindChild(hBox, "Button", "OK");
    ASSERT_NE(nullptr, hOk);
    Driver::Click(hOk);

    // Then the wizard offers the new set, as at a first start.
    NewSetWizard::CDriver wizard(Pid());
    EXPECT_TRUE(wizard.WaitForWelcome());
}
