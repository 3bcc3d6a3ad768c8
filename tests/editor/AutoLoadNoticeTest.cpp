// An auto-load bank that the disk refused is told to the user when the editor next opens: once,
// in a box of its own on the screen, which the user's click on its button closes. An open that
// fails (no window) keeps the message for the next one. The instance is in-process with the fake
// host; its editor opens in a window of a private X server, as a Linux host opens it.
#include "BankFileBytes.h"
#include "FakeVstHost.h"
#include "FileSizeLimit.h"
#include "KleoVarnV.h"
#include "KleoVarnVEdit.h"
#include "KleoVarnVPresets.h"
#include "PrivateXServer.h"
#include "TempDataFolder.h"
#include "UserDialogs.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// After the GUI library: the X headers define names the library uses.
#include "WindowSystem.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace kleo::test;

int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// What a command prints, or empty when it fails.
std::string commandOutput(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string out;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
        out += chunk;
    return pclose(pipe) == 0 ? out : std::string();
}

// Every warning the plug-in shows, noted and handed on to the window system's own dialogs.
class NotedDialogs : public IUserDialogs
{
public:
    explicit NotedDialogs(IUserDialogs& shown) : shown_(shown) { previous_ = UserDialogs::set(this); }
    ~NotedDialogs() override { UserDialogs::set(previous_); }
    juce::File chooseFileToOpen(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    juce::File chooseFileToSave(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    bool askOkCancel(const juce::String&, const juce::String&, const juce::String&, const juce::String&) override
    {
        return false;
    }
    void showWarning(const juce::String& title, const juce::String& message) override
    {
        warnings.push_back((title + ": " + message).toStdString());
        shown_.showWarning(title, message);
    }
    std::vector<std::string> warnings;

private:
    IUserDialogs& shown_;
    IUserDialogs* previous_ = nullptr;
};

// "Trelline": 20 presets whose parameter files each hold about 23 KB.
std::string bankFile()
{
    std::string out;
    appendBankRecord(out, "KLEO", "0000");
    appendBankRecord(out, "BANK", "Trelline");
    appendBankRecord(out, "NBSB", "01");
    appendBankRecord(out, "SBNK", "Pads");
    appendBankRecord(out, "NBPR", "20");
    for (int k = 0; k < 20; ++k)
    {
        appendBankRecord(out, "PRST", "Pad_" + std::to_string(k));
        appendBankRecord(out, "NBPA", "1000");
        for (int n = 0; n < 1000; ++n)
        {
            appendBankRecord(out, "PARA", "CURVE_" + std::to_string(n));
            appendBankRecord(out, "PARV", "2.500000e-01");
        }
    }
    return out;
}

class AutoLoadNoticeTest : public TempDataFolderTest
{
protected:
    AutoLoadNoticeTest()
    {
        host.vendor = "Test Host";
        KleoVarnV::setEditorFactory(&createKleoVarnVEdit);
    }
    ~AutoLoadNoticeTest() override
    {
        plugin.reset();
        KleoVarnV::setEditorFactory(nullptr);
    }
    VstIntPtr dispatch(VstInt32 opcode, void* ptr = nullptr)
    {
        AEffect* fx = plugin->getAeffect();
        return fx->dispatcher(fx, opcode, 0, 0, ptr, 0.0f);
    }
    bool holdsTrelline()
    {
        KleoVarnVPresets& p = *plugin->getPresets();
        for (long i = 0; i < p.GetNbrFichiers() - 1; ++i)
            if (p.LectureNomFichier(i) == "Trelline")
                return true;
        return false;
    }
    // The box the plug-in shows, once the message loop has put it on the screen.
    static juce::AlertWindow* shownBox()
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* box = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
                if (box->getName() == "Import failed" && box->isShowing())
                    return box;
        return nullptr;
    }

    // Clicks the box's button as the user does (a real X event) and lets the box go; false when
    // the box stays.
    bool clickAway(juce::AlertWindow* box)
    {
        const std::string id = std::to_string(reinterpret_cast<std::uintptr_t>(box->getWindowHandle()));
        juce::Button* ok = nullptr;
        for (auto* child : box->getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child))
                ok = button;
        if (ok == nullptr)
            return false;
        const auto middle = ok->getBounds().getCentre();
        if (std::system(("xdotool mousemove --window " + id + " " + std::to_string(middle.x) + " "
                         + std::to_string(middle.y) + " click 1")
                            .c_str())
            != 0)
            return false;
        for (int i = 0; i < 600 && shownBox() != nullptr; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
            dispatch(effEditIdle);
        }
        return shownBox() == nullptr;
    }

    FakeVstHost host;
    std::unique_ptr<KleoVarnV> plugin;
};
} // namespace

TEST_F(AutoLoadNoticeTest, ABankTheDiskRefusedIsToldOnceAtTheEditorsNextOpen)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    WindowSystem windows;
    ASSERT_TRUE(windows.open());
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    struct Release
    {
        std::unique_ptr<KleoVarnV>& instance;
        ~Release() { instance.reset(); }
    } release{plugin};

    std::filesystem::create_directories(temp.dataFolder() / "autoload");
    TempDataFolder::writeFile(temp.dataFolder() / "autoload/Trelline.kleobank", bankFile());
    {
        // Each parameter file is larger than this; every other file the instance writes is smaller.
        FileSizeLimit limit(16384);
        ASSERT_TRUE(limit.set());
        plugin.reset(static_cast<KleoVarnV*>(createEffectInstance(FakeVstHost::callback)));
    }
    ASSERT_NE(plugin, nullptr);
    EXPECT_FALSE(holdsTrelline());
    NotedDialogs dialogs(UserDialogs::get());
    const std::string told = "Import failed: The bank file \"Trelline.kleobank\" of the auto-load folder could not be "
                             "added to the library: the library could not be written (File too large). It will be "
                             "imported at the next start.";

    EXPECT_EQ(dispatch(effEditOpen), 0);
    EXPECT_TRUE(dialogs.warnings.empty()) << "kept for an open that shows the editor";

    Display* display = windows.connection();
    const Window hostWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, KleoVarnVEdit::kWidth,
                                                  KleoVarnVEdit::kHeight, 0, 0, 0);
    XMapWindow(display, hostWindow);
    XSync(display, False);
    ASSERT_EQ(dispatch(effEditOpen, reinterpret_cast<void*>(hostWindow)), 1);
    EXPECT_EQ(dialogs.warnings, std::vector<std::string>{told});

    // On the screen, until the user clicks its button; the limit only ends a hung run.
    juce::AlertWindow* box = nullptr;
    for (int i = 0; i < 600 && box == nullptr; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        dispatch(effEditIdle);
        box = shownBox();
    }
    ASSERT_NE(box, nullptr) << "no box on the screen";
    const std::string id = std::to_string(reinterpret_cast<std::uintptr_t>(box->getWindowHandle()));
    EXPECT_NE(commandOutput("xdotool search --name '^Import failed$'").find(id), std::string::npos);
    EXPECT_TRUE(clickAway(box)) << "the click closes the box";

    // Told once: the next open says nothing more.
    dispatch(effEditClose);
    ASSERT_EQ(dispatch(effEditOpen, reinterpret_cast<void*>(hostWindow)), 1);
    EXPECT_EQ(dialogs.warnings.size(), 1u);
    dispatch(effEditClose);

    // With room, the next instance imports the bank.
    plugin.reset(static_cast<KleoVarnV*>(createEffectInstance(FakeVstHost::callback)));
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(holdsTrelline());
}

// An editor that is open when an auto-load import is refused (here by the next instance the host
// builds) shows the box at its next idle, without being closed and opened again; once.
TEST_F(AutoLoadNoticeTest, AnEditorOpenAlreadyTellsARefusalAtItsNextIdle)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    WindowSystem windows;
    ASSERT_TRUE(windows.open());
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KleoVarnV> next;
    struct Release
    {
        std::unique_ptr<KleoVarnV>& instance;
        std::unique_ptr<KleoVarnV>& other;
        ~Release()
        {
            other.reset();
            instance.reset();
        }
    } release{plugin, next};

    plugin.reset(static_cast<KleoVarnV*>(createEffectInstance(FakeVstHost::callback)));
    ASSERT_NE(plugin, nullptr);
    NotedDialogs dialogs(UserDialogs::get());
    Display* display = windows.connection();
    const Window hostWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, KleoVarnVEdit::kWidth,
                                                  KleoVarnVEdit::kHeight, 0, 0, 0);
    XMapWindow(display, hostWindow);
    XSync(display, False);
    ASSERT_EQ(dispatch(effEditOpen, reinterpret_cast<void*>(hostWindow)), 1);
    for (int i = 0; i < 5; ++i)
        dispatch(effEditIdle);
    EXPECT_TRUE(dialogs.warnings.empty());

    std::filesystem::create_directories(temp.dataFolder() / "autoload");
    TempDataFolder::writeFile(temp.dataFolder() / "autoload/Trelline.kleobank", bankFile());
    {
        FileSizeLimit limit(16384);
        ASSERT_TRUE(limit.set());
        next.reset(static_cast<KleoVarnV*>(createEffectInstance(FakeVstHost::callback)));
    }
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(dialogs.warnings.empty()) << "nothing shown outside an idle";

    dispatch(effEditIdle);
    EXPECT_EQ(dialogs.warnings, std::vector<std::string>{
                                    "Import failed: The bank file \"Trelline.kleobank\" of the auto-load folder could not "
                                    "be added to the library: the library could not be written (File too large). It "
                                    "will be imported at the next start."});
    juce::AlertWindow* box = nullptr;
    for (int i = 0; i < 600 && box == nullptr; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        dispatch(effEditIdle);
        box = shownBox();
    }
    ASSERT_NE(box, nullptr) << "no box on the screen";
    EXPECT_TRUE(clickAway(box));
    for (int i = 0; i < 5; ++i)
        dispatch(effEditIdle);
    EXPECT_EQ(dialogs.warnings.size(), 1u) << "told once";
    dispatch(effEditClose);
}
