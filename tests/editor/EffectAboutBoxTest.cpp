// The effect build's editor, built from the same editor library with the effect's own record
// compiled into this test (as the effect's shared object does): the keyboard strip's about box
// shows the effect's title and build time.

#include "EditorTestSupport.h"
#include "IUserDialogs.h"
#include "KleoVarnVKeyboardPanel.h"
#include "KleoVarnVVariant.h"
#include "UserDialogs.h"

#include <string>
#include <vector>

using namespace kleo::test;

namespace
{
struct ShownDialogs : IUserDialogs
{
    std::vector<std::string> shown;
    juce::File chooseFileToOpen(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    juce::File chooseFileToSave(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
    bool askOkCancel(const juce::String&, const juce::String&, const juce::String&, const juce::String&) override
    {
        return false;
    }
    void showWarning(const juce::String& title, const juce::String& message) override
    {
        shown.push_back(title.toStdString() + "|" + message.toStdString());
    }
};

class EffectEditor : public EditorTest
{
protected:
    EffectEditor() { previous = UserDialogs::set(&dialogs); }
    ~EffectEditor() override { UserDialogs::set(previous); }

    ShownDialogs dialogs;
    IUserDialogs* previous = nullptr;
};
} // namespace

TEST_F(EffectEditor, TheAboutBoxShowsTheEffectsTitleAndBuildTime)
{
    ASSERT_FALSE(kleoVarnVBuild().synth) << "this test carries the effect's record";
    makePlugin();
    ASSERT_TRUE(edit()->openOffscreen());
    {
        // The keyboard strip's about zone, on the open editor's facades. The strip's knobs register
        // with the editor's facade, so it goes before the editor closes.
        KleoVarnVKeyboardPanel strip(edit()->getInstrumentFacade(), edit()->getGuiFacade());
        strip.ClicInZone(0);
    }
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0],
              "Kleovarn V Trelline EFX|Version 2.5.2    64-bit\nv35204:35206P\n(Jun 18 2012 / 18:10:00)");
    dispatch(effEditClose);
}
