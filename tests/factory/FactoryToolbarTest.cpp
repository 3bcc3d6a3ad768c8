// The factory bank as the instrument's toolbar shows it: installed and imported as a user's first
// start imports it, then browsed. The sounds that play the host's audio input (silent without one,
// as an instrument track mostly is) come under a sub-bank whose name says so, in the sub-bank
// menu and in the sub-bank field once one of them is chosen; the field shows the whole name
// (about a dozen letters fit).
#include "CFrame.h"
#include "COptionMenu.h"
#include "CMenuItem.h"
#include "CTextEdit.h"
#include "EditorTestSupport.h"
#include "FactoryLibrary.h"
#include "KleoVarnVBar.h"
#include "KleoVarnVBarLayout.h"
#include "KleoVarnVInterface.h"
#include "VSTGUIJuce.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace kleo::test;
namespace fs = std::filesystem;

class FactoryToolbarTest : public EditorTest
{
protected:
    void install()
    {
        const std::string command =
            std::string("\"") + KLEO_FACTORY_INSTALL + "\" \"" + KLEO_FACTORY_BANK + "\" > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
};

TEST_F(FactoryToolbarTest, TheSoundsThatPlayTheInputSayItInTheSubBankMenuAndField)
{
    install();
    makePlugin();
    ASSERT_TRUE(edit()->openOffscreen());
    KleoVarnVBar* bar = edit()->getToolbar();
    KleoVarnVInterface* facade = edit()->getInstrumentFacade();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(facade, nullptr);

    // The factory bank and, in it, the sub-bank of the sounds that take the input.
    char text[64] = {};
    long bank = -1;
    for (long i = 0; i < facade->GetNbrFichier() && bank < 0; ++i)
    {
        facade->GetNomFichier(text, i);
        if (std::string(text) == kleo::factory::kBankName)
            bank = i;
    }
    ASSERT_GE(bank, 0);
    facade->SetIndicePreset(bank, 0, 0);
    bar->buildMenuBanks();
    bar->updatePresetDisplay();
    const COptionMenu* menu = bar->getShownSubBankMenu();
    ASSERT_NE(menu, nullptr);
    long subBank = -1;
    for (long i = 0; i < menu->getNbEntries(); ++i)
        if (std::string(menu->getItem(i)->getTitle()) == kleo::factory::kInputSubBank)
            subBank = i;
    ASSERT_GE(subBank, 0) << "the sub-bank menu lists it by its name";
    const std::string name = kleo::factory::kInputSubBank;
    EXPECT_NE(name.find("Audio_Input"), std::string::npos) << "the name says what the sounds play";

    facade->SetIndicePreset(bank, subBank, 0);
    bar->buildMenuBanks();
    bar->updatePresetDisplay();
    idle(2);
    const auto* field = dynamic_cast<CTextEdit*>(bar->getControl(kleo::editor::kTagSubBankName));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(std::string(field->getText()), name);
    EXPECT_EQ(std::string(bar->getShownSubBankMenu()->getItem(subBank)->getTitle()), name);
    EXPECT_TRUE(bar->getShownSubBankMenu()->isCheckEntry(subBank));

    // Drawn: the whole name lies inside the field (from x 179 to 261), its last letter clear of
    // the field's end, where a longer name is cut off.
    const juce::Image image = vstgui_juce::renderFrame(*edit()->getCFrame());
    const fs::path dir = KLEO_PNG_DIR;
    fs::create_directories(dir);
    {
        juce::File file(juce::String((dir / "factory-input-sub-bank.png").string()));
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image.getClippedImage({0, 0, image.getWidth(), 31}), out);
    }
    int first = -1, last = -1;
    for (int x = 179; x < 261; ++x)
        for (int y = 4; y < 20; ++y)
            if (image.getPixelAt(x, y).getBrightness() > 0.6f)
            {
                first = first < 0 ? x : first;
                last = x;
            }
    ASSERT_GE(first, 0) << "the name is written in the field";
    EXPECT_LE(last, 261 - 4) << "the name runs to the field's end: it is cut off";
}
}  // namespace
