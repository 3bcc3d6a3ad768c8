// The GUI library's boxes, as they come up on a screen of the test's own: each call of the
// dialogs shows the icon it names (warning, information, question, or none for the sound map's
// boxes) and its buttons. Which call each alert of the product makes is checked where the alert
// is raised (the toolbar's, the learn menu's and the map's tests record the call).

#include "CMapLookAndFeel.h"
#include "JuceUserDialogs.h"
#include "PrivateXServer.h"
#include "WindowSystem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace
{
using namespace kleo::test;
using Icon = juce::MessageBoxIconType;

// Looks among the library's windows for the box of a title, on the message thread: from the loop
// a question runs itself, or from the test's. It notes what the box shows, keeps a picture of it
// and dismisses it.
class BoxWatcher : public juce::Timer
{
public:
    explicit BoxWatcher(juce::String boxTitle) : title(std::move(boxTitle)) { startTimer(20); }
    ~BoxWatcher() override { stopTimer(); }

    void timerCallback() override
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        {
            auto* box = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i));
            if (box == nullptr || box->getName() != title || !box->isShowing())
                continue;
            stopTimer();
            found = true;
            icon = box->getAlertType();
            buttons = box->getNumButtons();
            picture = box->createComponentSnapshot(box->getLocalBounds());
            box->exitModalState(0);
            return;
        }
    }

    juce::String title;
    bool found = false;
    Icon icon = Icon::NoIcon;
    int buttons = 0;
    juce::Image picture;
};

TEST(AlertIconsTest, EachCallShowsTheIconItNamesWithItsButtons)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    WindowSystem windows;
    ASSERT_TRUE(windows.open());
    juce::ScopedJuceInitialiser_GUI gui;
    // The product's look, which draws the icon each box names (and none for NoIcon).
    CMapLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    JuceUserDialogs dialogs;
    ASSERT_TRUE(JuceUserDialogs::canShowWindows());
    juce::String typed;

    struct Case
    {
        const char* title;
        std::function<void()> raise;
        Icon icon;
        int buttons;
    };
    const Case cases[] = {
        {"Unable to rename", [&] { dialogs.showWarning("Unable to rename", "This name contains invalid characters"); },
         Icon::WarningIcon, 1},
        {"Error", [&] { dialogs.showInfo("Error", "could not add configuration, already exists"); }, Icon::InfoIcon, 1},
        {"Rebuild complete",
         [&] {
             dialogs.showMessageWithoutIcon("Rebuild complete",
                                            "The Preset Map window will close now, and the updated map will be "
                                            "available next time you open the Preset Map.",
                                            "OK");
         },
         Icon::NoIcon, 1},
        {"Rebuild Preset Map",
         [&] { EXPECT_FALSE(dialogs.askOkCancelWithoutIcon("Rebuild Preset Map", "This will recalculate ...", "OK", "Cancel")); },
         Icon::NoIcon, 2},
        {"Remove Default?",
         [&] { EXPECT_FALSE(dialogs.askOkCancelInfo("Remove Default?", "Are you sure you want to remove Default?", "Yes", "No")); },
         Icon::InfoIcon, 2},
        {"Mine.kleobank already exists. Do you want to replace it ?",
         [&] {
             EXPECT_FALSE(dialogs.askOkCancel("Mine.kleobank already exists. Do you want to replace it ?",
                                              "A file or folder with the same name already exists. Replacing it will "
                                              "overwrite its contents.",
                                              "Replace", "Cancel"));
         },
         Icon::QuestionIcon, 2},
        {"New configuration name",
         [&] {
             EXPECT_FALSE(dialogs.askText("New configuration name", "Please enter the name of the configuration being saved",
                                          "Configuration name:", "New Config", "Save", "Cancel", typed));
         },
         Icon::QuestionIcon, 2},
    };
    const std::filesystem::path pictures = std::filesystem::path(KLEO_PNG_DIR) / "alerts";
    std::filesystem::create_directories(pictures);
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        BoxWatcher watcher(c.title);
        // A question returns once the watcher answered it; a message at once, its box left up.
        c.raise();
        for (int i = 0; i < 3000 && !watcher.found; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        ASSERT_TRUE(watcher.found) << "no box came up";
        EXPECT_EQ(static_cast<int>(watcher.icon), static_cast<int>(c.icon));
        EXPECT_EQ(watcher.buttons, c.buttons);
        juce::File file((pictures / ("box-" + std::to_string(++n) + ".png")).string());
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(watcher.picture, out);
    }
    // The dismissed boxes go with the loop's next turns.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
} // namespace
