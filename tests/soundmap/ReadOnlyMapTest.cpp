// "Rebuild map..." on a data folder that cannot be written: the build runs, its files are refused
// by the disk, and the user is told so before the window closes (a completed rebuild says it is
// complete); the old map stays as it was.
#include "CMapLookAndFeel.h"
#include "CPresetMapComponent.h"
#include "IPresetSelector.h"
#include "MapBuildJob.h"
#include "MapRig.h"
#include "MessageLoop.h"
#include "PrivateXServer.h"
#include "ReadOnlyFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

extern "C" {
using XErrorHandlerFunction = int (*)(void*, void*);
// Declared by hand with untyped pointers, so Xlib's header is not needed; C linkage binds it to
// the library's function.
XErrorHandlerFunction XSetErrorHandler(XErrorHandlerFunction);
}

namespace
{
using namespace kleo::test;

// Xlib's default handler prints the error and ends the process; with this one installed a protocol
// error is dropped and the test goes on.
int ignoreXError(void*, void*)
{
    return 0;
}

class Quiet : public MapBuildJob::Progress
{
public:
    bool shouldStop() override { return false; }
    void showStep(double, const std::string&) override {}
};

// Answers OK to the rebuild's question and records every box.
struct Answers : IUserDialogs
{
    // Installs itself for its own lifetime and puts the previous dialogs back at the end, so it is
    // declared before the view whose boxes it records.
    Answers() { previous = UserDialogs::set(this); }
    ~Answers() override { UserDialogs::set(previous); }
    juce::File chooseFileToOpen(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    juce::File chooseFileToSave(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    bool askOkCancel(const juce::String& title, const juce::String&, const juce::String&, const juce::String&) override
    {
        shown.push_back("ask|" + title.toStdString());
        return true;
    }
    void showWarning(const juce::String& title, const juce::String& message) override
    {
        shown.push_back("warning|" + title.toStdString() + "|" + message.toStdString());
    }
    std::vector<std::string> shown;
    IUserDialogs* previous = nullptr;
};

struct Closer : IPresetSelector
{
    int closes = 0;
    void selectPreset(const CPresetCacheEntry*) override {}
    void forceReloading() override { ++closes; }
};

using ReadOnlyMapTest = MapLibraryTest;
}  // namespace

TEST_F(ReadOnlyMapTest, ARebuildThatCannotBeStoredSaysSo)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    XSetErrorHandler(ignoreXError);
    juce::ScopedJuceInitialiser_GUI gui;
    CMapLookAndFeel looks;
    juce::LookAndFeel::setDefaultLookAndFeel(&looks);
    PresetRig& r = startWith({.presets = 12, .types = 3});
    {
        // A first build while the folder can still be written, so that there is an old map to
        // compare with; Quiet never asks it to stop.
        Quiet quiet;
        MapBuildJob job(&r.soundMap, quiet);
        ASSERT_TRUE(job.run().bothFilesWritten());
    }
    const std::string cache = cacheFile(), image = imageFile();

    Answers answers;
    Closer closer;
    {
        CPresetMapComponent view(&r.soundMap);
        view.setPresetSelector(&closer);
        ReadOnlyFolder readOnly(data());
        // If save still took files, the rebuild would store its map and no refusal would be
        // tested.
        ASSERT_FALSE(ReadOnlyFolder::writable(data() / "save"));
        view.rebuildChosen();
        // Messages are pumped until the first forceReloading; the exact count is checked after the
        // view is gone.
        ASSERT_TRUE(pumpMessagesUntil([&] { return closer.closes > 0; }));
    }
    // One comparison of the whole list checks the order, question before warning, and fails on a
    // further box.
    EXPECT_EQ(answers.shown, (std::vector<std::string>{"ask|Rebuild Preset Map",
                                                       "warning|Unable to rebuild|The preset map could not be stored."}));
    EXPECT_EQ(closer.closes, 1) << "the window closes all the same";
    EXPECT_EQ(cacheFile(), cache);
    EXPECT_EQ(imageFile(), image);
    // looks is a local destroyed before gui, so the default must stop pointing at it first.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
