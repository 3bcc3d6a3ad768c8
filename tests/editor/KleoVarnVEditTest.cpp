// The instrument's editor in a plug-in instance: what the host sees before and at open, the
// parameter road into the widgets, reopening in an ordinary host and under Digital Performer,
// calls during close and while closed, calls from other threads, the preset-tree refresh idles,
// and the editor drawn headless.

#include "AFrame.h"
#include "CFrame.h"
#include "ContractViolations.h"
#include "EditorTestSupport.h"
#include "KleoBitmapResources.h"
#include "KleoVarnVBar.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVpanel.h"
#include "VSTGUIJuce.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <thread>

using namespace kleo::test;
using ::testing::ElementsAre;

TEST_F(EditorTest, TheHostSeesAnEditorOf1016By605BeforeOpeningIt)
{
    makePlugin();
    EXPECT_NE(plugin->getAeffect()->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 605);
    EXPECT_EQ(rect->right, 1016);
    EXPECT_NE(plugin->getKleoEditor(), nullptr);
    EXPECT_EQ(plugin->getAudioGuiEditor(), edit());
}

TEST_F(EditorTest, AnOpenWithoutAWindowAnswersNoAndLeavesNothing)
{
    makePlugin();
    // No parent, and an id that names no window (or no display at all).
    for (VstIntPtr parent : {VstIntPtr{0}, VstIntPtr{0x7ffffff0}})
    {
        SCOPED_TRACE(parent);
        EXPECT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 0);
        EXPECT_FALSE(edit()->isEditorOpen());
        EXPECT_EQ(edit()->getCFrame(), nullptr);
        EXPECT_EQ(edit()->getWidgetFrame(), nullptr);
        EXPECT_EQ(edit()->getInstrumentFacade(), nullptr);
        EXPECT_EQ(edit()->getGuiFacade(), nullptr);
        idle(3);  // the host may go on idling
    }
}

TEST_F(EditorTest, ParameterIdsFrom100000AreHighlightsOfTheIdLess100000)
{
    makePlugin();
    ASSERT_TRUE(edit()->openOffscreen());
    RecordingReceptor zero, below, knob;
    edit()->getGuiFacade()->addParameterListener(0, &zero);
    edit()->getGuiFacade()->addParameterListener(99999, &below);
    edit()->getGuiFacade()->addParameterListener(5, &knob);
    edit()->setParameter(100000, 2.0f);
    edit()->setParameter(99999, 0.5f);
    plugin->setParameter(kParamDepthChorus, 0.25f); // the plug-in's own road into the editor
    EXPECT_THAT(zero.got, ElementsAre("light 2.0"));
    EXPECT_THAT(below.got, ElementsAre("99999=0.50"));
    EXPECT_THAT(knob.got, ElementsAre("5=0.25"));
    dispatch(effEditClose);
}

TEST_F(EditorTest, ReopeningInAnOrdinaryHostBuildsEverythingAnew)
{
    makePlugin();
    ASSERT_TRUE(edit()->openOffscreen());
    // The pages' own widgets: a new facade holds these and nothing more.
    const std::size_t widgets = edit()->getGuiFacade()->getParameterListenerCount();
    RecordingReceptor r;
    edit()->getGuiFacade()->addParameterListener(5, &r);
    ASSERT_NE(edit()->getMainPanel(), nullptr);
    EXPECT_EQ(edit()->getWidgetFrame()->getContentPanel(), static_cast<APanel*>(edit()->getMainPanel()));

    dispatch(effEditClose);
    EXPECT_FALSE(edit()->isEditorOpen());
    EXPECT_EQ(edit()->getCFrame(), nullptr);
    EXPECT_EQ(edit()->getWidgetFrame(), nullptr);
    EXPECT_EQ(edit()->getMainPanel(), nullptr);
    EXPECT_EQ(edit()->getInstrumentFacade(), nullptr);
    EXPECT_EQ(edit()->getGuiFacade(), nullptr);
    EXPECT_EQ(edit()->getSurvivingFrame(), nullptr);

    ASSERT_TRUE(edit()->openOffscreen());
    ASSERT_NE(edit()->getGuiFacade(), nullptr);
    EXPECT_EQ(edit()->getGuiFacade()->getParameterListenerCount(), widgets) << "a new facade";
    EXPECT_NE(edit()->getMainPanel(), nullptr);
    plugin->setParameter(kParamDepthChorus, 1.0f);
    EXPECT_TRUE(r.got.empty());
    dispatch(effEditClose);
}

TEST_F(EditorTest, UnderDigitalPerformerTheFacadesSurviveWithoutTheReleasedWidgets)
{
    host.vendor = "DigitalPerformer";
    makePlugin();
    ASSERT_TRUE(plugin->isRunningMAS());
    ASSERT_TRUE(edit()->openOffscreen());
    KleoVarnVInterface* instrument = edit()->getInstrumentFacade();
    KleoVarnVGuiInterface* gui = edit()->getGuiFacade();
    RecordingReceptor r;
    gui->addParameterListener(5, &r);

    dispatch(effEditClose);
    EXPECT_EQ(edit()->getInstrumentFacade(), instrument);
    EXPECT_EQ(edit()->getGuiFacade(), gui);
    EXPECT_EQ(gui->getParameterListenerCount(), 0u) << "nothing reaches the released widgets";
    EXPECT_EQ(edit()->getWidgetFrame(), nullptr);
    ASSERT_NE(edit()->getSurvivingFrame(), nullptr) << "the old frame waits to be freed";
    EXPECT_FALSE(edit()->getSurvivingFrame()->isOpen()) << "out of the host's window";
    EXPECT_EQ(edit()->getEditorFrame(), nullptr) << "and no longer idled";
    plugin->setParameter(kParamDepthChorus, 0.5f);
    edit()->sendNoteOn(60);
    idle(2);
    EXPECT_TRUE(r.got.empty());

    ASSERT_TRUE(edit()->openOffscreen());
    EXPECT_EQ(edit()->getInstrumentFacade(), instrument) << "the facades are reused";
    EXPECT_EQ(edit()->getGuiFacade(), gui);
    EXPECT_EQ(edit()->getSurvivingFrame(), nullptr) << "freed at the next opening";
    EXPECT_NE(edit()->getWidgetFrame(), nullptr) << "new content in a new frame";
    EXPECT_EQ(edit()->getWidgetFrame()->getFrame(), edit()->getCFrame());
    EXPECT_EQ(instrument->getGuiInterface(), gui);

    dispatch(effEditClose);
    ASSERT_NE(edit()->getSurvivingFrame(), nullptr);
    plugin.reset();  // the editor's end frees the surviving frame and the facades (the leak check sees it)
}

namespace
{
// A widget of the main panel that calls back when close hides the tree: the moment the plug-in
// may still play a note or the host send a key.
struct CloseProbe : AComponent
{
    std::function<void()> onHide;
    void paint(CDrawContext*, int, int) override {}
    void setVisible(bool v) override
    {
        AComponent::setVisible(v);
        if (!v && onHide)
            onHide();
    }
};

class RefreshCountingEdit : public KleoVarnVEdit
{
public:
    using KleoVarnVEdit::KleoVarnVEdit;
    std::vector<int> refreshedAt;
    int idles = 0;
    void idle() override
    {
        ++idles;
        KleoVarnVEdit::idle();
    }

protected:
    void updateSessionTree() override { refreshedAt.push_back(idles); }
};
} // namespace

TEST_F(EditorTest, NotesAndKeysDuringCloseDoNotReachTheEditor)
{
    makePlugin();
    ASSERT_TRUE(edit()->openOffscreen());
    KleoVarnVpanel* panel = edit()->getMainPanel();
    CloseProbe probe;
    int noteSeen = 0;
    bool keyAnswer = true;
    probe.onHide = [&] {
        edit()->sendNoteOn(60);
        edit()->sendNoteOff(61);
        VstKeyCode key{'a', 0, 0};
        keyAnswer = edit()->onKeyDown(key);
        noteSeen = panel->getLastNote();
    };
    panel->addComponent(&probe);
    dispatch(effEditClose);
    EXPECT_EQ(noteSeen, -1) << "the keyboard heard nothing";
    EXPECT_FALSE(keyAnswer);
}

TEST_F(EditorTest, TheSharedPresetTreeIsRefreshedAtThe2nd44thAnd86thIdle)
{
    makePlugin();
    auto* counting = new RefreshCountingEdit(plugin.get());
    plugin->setEditor(counting);  // replaces (and deletes) the one the factory made
    ASSERT_TRUE(counting->openOffscreen());
    for (int i = 0; i < 130; ++i)
        dispatch(effEditIdle);
    EXPECT_THAT(counting->refreshedAt, ElementsAre(2, 44, 86, 128));
    dispatch(effEditClose);
}

TEST_F(EditorTest, CallsFromAnotherThreadApplyAtTheNextIdleAndOnTheEditorsThreadAtOnce)
{
    makePlugin();
    ASSERT_TRUE(edit()->openOffscreen());
    RecordingReceptor r, lit;
    edit()->getGuiFacade()->addParameterListener(20, &r);
    edit()->getGuiFacade()->addParameterListener(7, &lit);
    KleoVarnVpanel* panel = edit()->getMainPanel();

    std::thread other([this] {
        plugin->setParameter(kParamLevelOsc3, 0.7f); // as automation does, through the plug-in
        edit()->setParameter(100007, 3.0f);
        edit()->sendNoteOn(61);
        edit()->skinChanged();
        edit()->programChanged();
        edit()->closeSoundMap();
    });
    other.join();
    EXPECT_TRUE(r.got.empty()) << "nothing touched a widget off the editor's thread";
    EXPECT_TRUE(lit.got.empty());
    EXPECT_EQ(panel->getLastNote(), -1);
    EXPECT_EQ(panel->getSkinChanges(), 0);

    idle();
    EXPECT_THAT(r.got, ElementsAre("20=0.70"));
    EXPECT_THAT(lit.got, ElementsAre("light 3.0"));
    EXPECT_EQ(panel->getLastNote(), 61);
    EXPECT_TRUE(panel->isLastNoteOn());
    EXPECT_EQ(panel->getSkinChanges(), 1);

    // On the editor's thread a call acts at once, after whatever still waits.
    std::thread([this] { plugin->setParameter(kParamLevelOsc3, 0.1f); }).join();
    plugin->setParameter(kParamLevelOsc3, 0.3f);
    EXPECT_THAT(r.got, ElementsAre("20=0.70", "20=0.10", "20=0.30"));
    idle();
    EXPECT_EQ(r.got.size(), 3u) << "nothing applied twice";
    dispatch(effEditClose);
}

TEST_F(EditorTest, AClosedEditorTakesNothingAndAnOpeningSeesNothingStale)
{
    makePlugin();
    // Closed: from this thread and from another, every call does nothing.
    edit()->setParameter(kParamLevelOsc3, 0.5f);
    EXPECT_EQ(edit()->sendNoteOn(60), 0);
    std::thread([this] {
        edit()->setParameter(kParamLevelOsc3, 0.9f);
        edit()->sendNoteOn(62);
        edit()->skinChanged();
    }).join();
    ASSERT_TRUE(edit()->openOffscreen());
    RecordingReceptor r;
    edit()->getGuiFacade()->addParameterListener(20, &r);
    idle(2);
    EXPECT_TRUE(r.got.empty());
    EXPECT_EQ(edit()->getMainPanel()->getLastNote(), -1);
    EXPECT_EQ(edit()->getMainPanel()->getSkinChanges(), 0);
    dispatch(effEditClose);
}

#if KLEO_THREAD_CHECKS
// An open editor's host calls belong to the message thread: one from another thread stops the
// process in debug builds, naming the call, before it touches a widget. The plug-in's own calls
// above may come from any thread, and so may a host's idle, keys and close to a closed editor
// (hosts idle it from their GUI thread, a bridge closes it before letting the plug-in go): none
// of those is reported.
TEST_F(EditorTest, AnOpenEditorsHostCallsFromAnotherThreadAreCaught)
{
    makePlugin();
    {
        ContractViolations broken;
        ASSERT_TRUE(edit()->openOffscreen());
        idle(2);
        std::thread([this] {
            plugin->setParameter(20, 0.7f);
            edit()->programChanged();
        }).join();
        idle();
        dispatch(effEditClose);
        std::thread([this] {
            edit()->idle();
            VstKeyCode key{};
            edit()->onKeyDown(key);
            edit()->close();
        }).join();
        EXPECT_THAT(broken.seen(), ::testing::IsEmpty());
    }

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([this] { edit()->openOffscreen(); }).join(),
                 "KleoVarnVEdit::open is for the GUI library's message thread only");
    ASSERT_TRUE(edit()->openOffscreen());
    EXPECT_DEATH(std::thread([this] { edit()->idle(); }).join(),
                 "KleoVarnVEdit::idle is for the GUI library's message thread only");
    EXPECT_DEATH(std::thread([this] { edit()->getToolbar()->idle(); }).join(),
                 "KleoVarnVBar::idle is for the GUI library's message thread only");
    dispatch(effEditClose);
}
#endif

TEST_F(EditorTest, DestroyingThePluginWithItsEditorOpenClosesItFirst)
{
    makePlugin();
    ASSERT_TRUE(edit()->openOffscreen());
    idle(3);
    plugin.reset();  // sanitizers and the leak check see the rest
}

TEST_F(EditorTest, TheEditorDrawsTheFrontPageBelowTheToolbarStrip)
{
    makePlugin();
    ASSERT_TRUE(edit()->openOffscreen());
    idle(5);
    const juce::Image image = vstgui_juce::renderFrame(*edit()->getCFrame());
    ASSERT_EQ(image.getWidth(), 1016);
    ASSERT_EQ(image.getHeight(), 605);
    const std::filesystem::path dir = KLEO_PNG_DIR;
    std::filesystem::create_directories(dir);
    {
        juce::File file(juce::String((dir / "editor.png").string()));
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }

    // The main panel starts 5 rows above the frame host, and its background is drawn from the
    // editor's rows: editor row y shows background row y - 5 wherever no widget lies.
    const auto* bytes = kleo::resources::findCompiledBitmap(1000);
    ASSERT_NE(bytes, nullptr);
    const juce::Image back = juce::ImageFileFormat::loadFrom(bytes->data, bytes->size);
    for (auto p : {juce::Point<int>(600, 31 + 250), juce::Point<int>(20, 31 + 150), juce::Point<int>(600, 31 + 330)})
        EXPECT_EQ(image.getPixelAt(p.x, p.y), back.getPixelAt(p.x, p.y - 5)) << p.toString();
    // The toolbar draws its strip: below its controls, the strip's own artwork.
    const auto* barBytes = kleo::resources::findCompiledBitmap(164);
    ASSERT_NE(barBytes, nullptr);
    const juce::Image bar = juce::ImageFileFormat::loadFrom(barBytes->data, barBytes->size);
    for (int x : {20, 500, 1000})
        EXPECT_EQ(image.getPixelAt(x, 28), bar.getPixelAt(x, 28)) << x;
    EXPECT_NE(image.getPixelAt(20, 30), image.getPixelAt(20, 31));
    dispatch(effEditClose);
}
