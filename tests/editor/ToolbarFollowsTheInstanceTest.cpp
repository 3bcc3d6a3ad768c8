// The toolbar shows the instance as it is, whatever changed it: the page button after the
// panels' bands turned the page, the voice menus after every kind of preset load, the modified
// mark across a re-created editor and a re-opened sound map, and names longer than their field.
// Each is checked on the toolbar's state and on the editor as it is drawn, headless, against the
// same editor drawn afresh where that shows the fault.

#include "BitmapManager.h"
#include "CKickButton.h"
#include "COptionMenu.h"
#include "CPresetBrowser.h"
#include "CPresetCache.h"
#include "CTextEdit.h"
#include "KleoBitmapResources.h"
#include "KleoVarnVBar.h"
#include "KleoVarnVBarLayout.h"
#include "KleoVarnVClosedControlPanel.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVOpenControlPanel.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVTestSupport.h"
#include "KleoVarnVpanel.h"
#include "PanelMouseFixture.h"
#include "SoundMapSupportImpl.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace kleo::test;
using namespace kleo::editor;

namespace
{
RecordEdit voices(float polyphony, float mode, float cutoff = 0.5f)
{
    return [=](ParamProgramme& r) {
        r.NBR_VOIES = polyphony;
        r.MODE_ZONE = mode;
        r.CUT_OFF = cutoff;
    };
}

juce::Rectangle<int> barRect(long tag)
{
    for (const auto& c : kBarControls)
        if (c.tag == tag)
            return {c.left, c.top, c.right - c.left, c.bottom - c.top};
    return {};
}

juce::Image compiledBitmap(int number)
{
    const auto* r = kleo::resources::findCompiledBitmap(number);
    return r != nullptr ? juce::ImageFileFormat::loadFrom(r->data, r->size) : juce::Image();
}

bool sameArea(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

class ToolbarFollowsTheInstance : public PanelMouseTest
{
protected:
    // One user bank: a sub-bank of three sounds that differ in their voice settings, and one
    // whose sound has a name longer than the preset field.
    void openLibrary()
    {
        writeBank(temp.dataFolder(), 0, "Mine",
                  {{"Leads", {{"Six_Last", voices(5.0f, 2.0f, 0.3f)}, {"One_Low", voices(0.0f, 0.0f, 0.4f)},
                              {"Two_High", voices(1.0f, 1.0f, 0.6f)}}},
                   {"Pads", {{"Slow_Resonance", voices(1.0f, 0.0f, 0.7f)}, {"Dim", voices(1.0f, 0.0f)}}}});
        openEditor();
        refresh();
    }
    void refresh()
    {
        bar = edit()->getToolbar();
        facade = edit()->getInstrumentFacade();
    }
    // The bank "Mine", whatever its place in the list.
    long mine()
    {
        char text[32] = {};
        for (long i = 0; i < facade->GetNbrFichier(); ++i)
        {
            facade->GetNomFichier(text, i);
            if (std::string(text) == "Mine")
                return i;
        }
        return -1;
    }
    // A preset chosen in the lists of the toolbar's bank menu as a user does it: a click pops the
    // lists up, and the choice comes back inside the frame's next idle, as a real list's does.
    void chooseInMenu(long subBank, long preset)
    {
        COptionMenu* presets = bar->getPresetMenu(static_cast<int>(mine()), static_cast<int>(subBank));
        ASSERT_NE(presets, nullptr);
        COptionMenu::setResponder([&](COptionMenu&) { return COptionMenu::Choice{presets, preset}; });
        CPoint arrow((kBankMenu.left + kBankMenu.right) / 2, (kBankMenu.top + kBankMenu.bottom) / 2);
        edit()->getCFrame()->onMouseDown(arrow, kLButton);
        idle(3);
        COptionMenu::setResponder(nullptr);
    }
    std::string shown(long tag)
    {
        auto* menu = dynamic_cast<COptionMenu*>(bar->getControl(tag));
        char text[256] = {};
        if (menu != nullptr)
            menu->getCurrent(text);
        return text;
    }
    std::string presetField() { return dynamic_cast<CTextEdit*>(bar->getControl(kTagPresetName))->getText(); }
    // The whole editor as drawn now, and as an editor opened afresh on the same instance draws it.
    juce::Image drawn(const std::string& name) { return render(name).createCopy(); }
    juce::Image drawnAfresh(const std::string& name)
    {
        dispatch(effEditClose);
        EXPECT_TRUE(edit()->openOffscreen());
        refresh();
        idle(3);
        return render(name).createCopy();
    }

    // The page's transition, played out: its first idle takes the start time.
    void turnThePage()
    {
        idle();
        clock.advance(2000);
        idle();
    }

    KleoVarnVBar* bar = nullptr;
    KleoVarnVInterface* facade = nullptr;
};

// The front page's band opens the open page and the open page's band closes it: the toolbar's
// button says CLOSE and OPEN as the page is, as it does when it turns the page itself.
TEST_F(ToolbarFollowsTheInstance, ThePageButtonFollowsThePageTheBandsTurn)
{
    openLibrary();
    auto* button = dynamic_cast<CKickButton*>(bar->getControl(kTagPage));
    ASSERT_NE(button, nullptr);
    const juce::Rectangle<int> face = barRect(kTagPage);
    const juce::Image openFace = compiledBitmap(kOpenPanelBitmap), closeFace = compiledBitmap(kClosePanelBitmap);
    auto showsFace = [&](const juce::Image& shot, const juce::Image& bitmap) {
        for (int y = 0; y < face.getHeight(); ++y)
            for (int x = 0; x < face.getWidth(); ++x)
                if (shot.getPixelAt(face.getX() + x, face.getY() + y).withAlpha(1.0f)
                    != bitmap.getPixelAt(x, y).withAlpha(1.0f))
                    return false;
        return true;
    };
    ASSERT_TRUE(showsFace(drawn("page-band-front"), openFace));

    AButton* frontBand = edit()->getMainPanel()->getClosedPage()->getPageButton();
    press(frontBand, 500, 20);
    release(frontBand, 500, 20);
    ASSERT_EQ(plugin->getGuiPage(), 1);
    EXPECT_EQ(button->getBackground(), BitmapManager::getBitmap(kClosePanelBitmap));
    turnThePage();
    EXPECT_TRUE(showsFace(drawn("page-band-open"), closeFace)) << "the button reads CLOSE on the open page";

    AButton* openBand = edit()->getMainPanel()->getOpenPage()->getPageButton();
    press(openBand, 500, 20);
    release(openBand, 500, 20);
    ASSERT_EQ(plugin->getGuiPage(), 0);
    turnThePage();
    EXPECT_TRUE(showsFace(drawn("page-band-closed-again"), openFace));
}
// After a load, whatever made it, the voice menus show the loaded record: their texts, and the
// toolbar as drawn is the toolbar a fresh editor draws on the same instance.
TEST_F(ToolbarFollowsTheInstance, TheVoiceMenusShowEveryLoadedRecord)
{
    openLibrary();
    struct Case
    {
        const char* road;
        std::function<void()> load;
        const char* polyphony;
        const char* mode;
    };
    const Case cases[] = {
        {"the toolbar's preset menu", [&] { chooseInMenu(0, 0); }, "6", "Last"},
        {"the next button",
         [&] {
             auto* next = dynamic_cast<CControl*>(bar->getControl(kTagNext));
             next->setValue(1.0f);
             bar->valueChanged(next);
             idle(3);
         },
         "1", "Low"},
        {"the sound map",
         [&] {
             plugin->loadPreset(SoundMapSupportImpl::encodeID(static_cast<int>(mine()), 0, 2));
             plugin->programChanged();
             idle(3);
         },
         "2", "High"},
        {"the toolbar's preset menu again", [&] { chooseInMenu(0, 0); }, "6", "Last"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.road);
        c.load();
        EXPECT_EQ(shown(kTagPolyphony), c.polyphony);
        EXPECT_EQ(shown(kTagMode), c.mode);
        const juce::Image now = drawn("voices-after-load");
        const juce::Image fresh = drawnAfresh("voices-fresh");
        EXPECT_TRUE(sameArea(now, fresh, barRect(kTagPolyphony))) << "the polyphony menu as drawn";
        EXPECT_TRUE(sameArea(now, fresh, barRect(kTagMode))) << "the mode menu as drawn";
    }
}
// The mark belongs to the instance: a new editor shows it after edits made in the old one or
// without any (a host's generic controls), and a sound map opened on the instance's own preset
// keeps it; a load and a store clear it.
TEST_F(ToolbarFollowsTheInstance, TheModifiedMarkIsTheInstancesInEveryEditor)
{
    openLibrary();
    chooseInMenu(0, 1);
    ASSERT_EQ(presetField(), "One_Low");

    facade->setParameter(kParamCutOff, 0.77f);  // a knob of the editor
    ASSERT_EQ(presetField(), "* One_Low");
    drawnAfresh("mark-reopened");
    EXPECT_TRUE(bar->isModified());
    EXPECT_EQ(presetField(), "* One_Low") << "the host re-created the editor";

    chooseInMenu(0, 2);
    EXPECT_EQ(presetField(), "Two_High");
    dispatch(effEditClose);
    // The host's own controls, the editor closed.
    plugin->setParameterAutomated(kParamEmphasis, 0.9f);
    ASSERT_TRUE(edit()->openOffscreen());
    refresh();
    idle(2);
    EXPECT_EQ(presetField(), "* Two_High") << "edits made without the editor";

    // The sound map's window, opened anew (as after a rebuild), names the instance's own preset.
    CPresetCache cache;
    CPresetCacheEntry two;
    two.presetId = SoundMapSupportImpl::encodeID(static_cast<int>(mine()), 0, 2);
    two.x = two.y = 100.0f;
    std::strcpy(two.name, "Two_High");
    cache.getEntries() = {two};
    ASSERT_TRUE(cache.saveCache(plugin->getDefPresetCacheFName().c_str(), plugin->getPluginSpecific()));
    CPresetBrowser browser(plugin.get());
    browser.externalLoadPreset(two.presetId, false);
    ASSERT_NE(browser.getCurrentPreset(), nullptr) << "the map knows the preset";
    idle(2);
    EXPECT_EQ(presetField(), "* Two_High") << "a window naming the preset loaded nothing";

    auto* save = dynamic_cast<CControl*>(bar->getControl(kTagSave));
    save->setValue(1.0f);
    bar->valueChanged(save);
    EXPECT_EQ(presetField(), "Two_High");
    drawnAfresh("mark-after-save");
    EXPECT_EQ(presetField(), "Two_High") << "a store cleans the instance's mark";
}
// A load through the facade (the sound map's road, and the toolbar's own steps) re-sends values it
// has just put in place, which mark nothing: the toolbar showed the previous name until something
// else refreshed it, and the sound map, which follows the name the toolbar last showed, stayed on
// the previous preset.
TEST_F(ToolbarFollowsTheInstance, EveryLoadThroughTheFacadeShowsItsName)
{
    openLibrary();
    chooseInMenu(0, 0);
    ASSERT_EQ(presetField(), "Six_Last");
    struct Case
    {
        const char* load;
        std::function<void()> make;
        const char* name;
    };
    const Case cases[] = {
        {"a chosen preset", [&] { facade->SetIndicePreset(mine(), 0, 2); }, "Two_High"},
        {"the previous one", [&] { facade->decrementPreset(); }, "One_Low"},
        {"the next one", [&] { facade->incrementPreset(); }, "Two_High"},
        {"another sub-bank's", [&] { facade->SetIndicePreset(mine(), 1, 1); }, "Dim"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.load);
        c.make();
        idle(2);
        EXPECT_EQ(presetField(), c.name);
        EXPECT_FALSE(bar->isModified());
    }
}

// A host opening its session with the editor open sends the chunk and every control again, the
// controls first or last (Ardour 7.3 sends them first, from threads other than the editor's too):
// the toolbar showed "* " before the name of a sound nobody touched. The values reach the
// widgets; the mark comes only with an edit.
TEST_F(ToolbarFollowsTheInstance, ASessionRestoreShowsNoMark)
{
    openLibrary();
    chooseInMenu(0, 1);
    ASSERT_EQ(presetField(), "One_Low");
    AEffect* fx = plugin->getAeffect();
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    std::vector<char> chunk(static_cast<char*>(data), static_cast<char*>(data) + size);
    std::vector<float> values;
    for (int i = 0; i < fx->numParams; ++i)
        values.push_back(fx->getParameter(fx, i));
    struct Case
    {
        const char* host;
        bool editorsThread;
        bool chunkFirst;
    };
    const Case cases[] = {{"the chunk first, on the editor's thread", true, true},
                          {"the chunk first, on another thread of the host", false, true},
                          {"the controls first (Ardour 7.3), on another thread", false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.host);
        // The instance on another sound, as a fresh one may be when the controls come.
        chooseInMenu(0, 2);
        ASSERT_EQ(presetField(), "Two_High");
        auto restore = [&] {
            auto controls = [&] {
                for (int i = 0; i < fx->numParams; ++i)
                    fx->setParameter(fx, i, values[static_cast<std::size_t>(i)]);
            };
            if (!c.chunkFirst)
                controls();
            dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
            if (c.chunkFirst)
                controls();
        };
        if (c.editorsThread)
            restore();
        else
            std::thread(restore).join();
        idle(3);
        EXPECT_FALSE(bar->isModified());
        EXPECT_EQ(presetField(), "One_Low");
    }
    const juce::Image shown = drawn("session-restored");
    EXPECT_TRUE(sameArea(shown, drawnAfresh("session-restored-afresh"), barRect(kTagPresetName)));

    // The host's generic control moved by the user, from the host's thread: the mark.
    std::thread([&] { fx->setParameter(fx, kParamCutOff, 0.9f); }).join();
    idle(3);
    EXPECT_TRUE(bar->isModified());
    EXPECT_EQ(presetField(), "* One_Low");
}

// A name wider than its field shows its start, and the modified mark before it; a name that fits
// stays centred.
TEST_F(ToolbarFollowsTheInstance, ALongNameShowsItsStartAndTheMark)
{
    openLibrary();
    chooseInMenu(1, 0);
    ASSERT_EQ(presetField(), "Slow_Resonance");
    facade->setParameter(kParamCutOff, 0.2f);
    ASSERT_EQ(presetField(), "* Slow_Resonance");
    const juce::Image image = drawn("long-name");
    const juce::Rectangle<int> field = barRect(kTagPresetName);
    const juce::Image strip = compiledBitmap(kBarBackground);
    // The text's pixels: light ones over the dark field.
    auto lit = [&](int x, int y) { return image.getPixelAt(x, y).getBrightness() > 0.6f; };
    int first = -1;
    for (int x = field.getX(); x < field.getRight() && first < 0; ++x)
        for (int y = field.getY() + 2; y < field.getBottom() - 2; ++y)
            if (lit(x, y))
            {
                first = x;
                break;
            }
    ASSERT_GE(first, 0) << "the field shows text";
    EXPECT_LE(first, field.getX() + 5) << "the text starts at the field's left edge";
    // Its first glyph is the mark: an asterisk, all above the line's middle, where the letters of
    // the name reach down to the baseline.
    int upper = 0, lower = 0;
    const int middle = field.getY() + field.getHeight() / 2;
    for (int x = first; x < first + 5; ++x)
        for (int y = field.getY() + 2; y < field.getBottom() - 2; ++y)
            if (lit(x, y))
                ++(y < middle ? upper : lower);
    EXPECT_GT(upper, 3) << "the mark shows";
    EXPECT_EQ(lower, 0) << "no letter of the name stands where the mark belongs";
    // The three name fields, redrawn alone as the names changed, over their fields' artwork as a
    // fresh editor draws them.
    const juce::Image fresh = drawnAfresh("long-name-fresh");
    for (long tag : {kTagBankName, kTagSubBankName, kTagPresetName})
        EXPECT_TRUE(sameArea(image, fresh, barRect(tag))) << "field " << tag;

    // A short name is centred: as much room on either side.
    chooseInMenu(1, 1);
    ASSERT_EQ(presetField(), "Dim");
    const juce::Image shortName = drawn("short-name");
    int left = -1, right = -1;
    for (int x = field.getX(); x < field.getRight(); ++x)
        for (int y = field.getY() + 2; y < field.getBottom() - 2; ++y)
            if (shortName.getPixelAt(x, y).getBrightness() > 0.6f)
            {
                if (left < 0)
                    left = x;
                right = x;
            }
    ASSERT_GE(left, 0);
    EXPECT_NEAR(left - field.getX(), field.getRight() - 1 - right, 3);
}
}  // namespace
