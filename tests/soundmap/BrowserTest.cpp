// The sound-map browser headless: history, snapshots, the morpher and its refusals, zoom, the type
// filter, the list's sorting and highlight, the navigator, the toolbar's commands, the tools menu
// (the "MDS" rebuild deleting the browser under its own handler), and the window's views rendered
// to PNG with pixel probes.

#include "CInstSelectorComponent.h"
#include "CMapLookAndFeel.h"
#include "CMorpherComponent.h"
#include "CPresetBrowser.h"
#include "CPresetCache.h"
#include "CPresetListComponent.h"
#include "CPresetMapComponent.h"
#include "FakeMapSupport.h"
#include "MapBuilderSettings.h"
#include "MessageLoop.h"
#include "PluginSpecific.h"
#include "SoundMapDialogs.h"
#include "SoundMapTestSupport.h"
#include "TempDataFolder.h"
#include "UserDialogs.h"
#include "ViewportNavigator.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

namespace
{
using namespace kleo::test;
using Bar = CPresetBrowserBar;

// Text longer than its field is cut at one character less than the field's size instead of running
// over into the next one.
CPresetCacheEntry entry(int id, int type, float x, float y, const char* name, const char* author = "tester")
{
    CPresetCacheEntry e;
    e.presetId = id;
    e.instType = type;
    e.x = x;
    e.y = y;
    std::strncpy(e.name, name, sizeof e.name - 1);
    std::strncpy(e.author, author, sizeof e.author - 1);
    return e;
}

// Scripted dialogs: each question is answered at once with the value a test has set, and what
// would have been shown is kept for the checks. No test waits for a user.
struct Dialogs : ISoundMapDialogs
{
    int menuAnswer = 0;
    int weightsAnswer = 0;
    std::vector<juce::String> menus;
    std::vector<juce::String> messages;  // "title: text"
    juce::String clipboard;
    int showMenu(const std::vector<std::pair<int, juce::String>>& items) override
    {
        // Flattens the menu into one string, "1=Compare presets;2=...", so that a single
        // comparison covers ids, texts and their order.
        juce::String all;
        for (const auto& [id, text] : items)
            all << id << "=" << text << ";";
        menus.push_back(all);
        return menuAnswer;
    }
    void showMessage(const juce::String& title, const juce::String& message, const juce::String&) override
    {
        messages.push_back(title + ": " + message);
    }
    void copyToClipboard(const juce::String& text) override { clipboard = text; }
    int editWeights(juce::Component*) override { return weightsAnswer; }
};

// Closing the sound map deletes the browser at once, as the editor's toolbar does.
struct ClosingSupport : FakeSupport
{
    std::function<void()> onClose;
    void closeSoundMap() override
    {
        // The base class comes first, so the request is already counted when onClose destroys the
        // browser that made it.
        FakeSupport::closeSoundMap();
        if (onClose)
            onClose();
    }
};

// The order of the members matters, as they are destroyed in reverse: the library goes after
// everything that uses it, and the product record and the dialogs' users are set up from members
// that already exist. A test's own browser is a local and is gone before any of them.
class BrowserTest : public TempDataFolderTest
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    CMapLookAndFeel looks;
    PluginSpecific product = PluginSpecific::makeProductRecord();
    ClosingSupport support;
    Dialogs dialogs;
    ISoundMapDialogs* previous = nullptr;

    BrowserTest()
    {
        juce::LookAndFeel::setDefaultLookAndFeel(&looks);
        // The dialogs' slot is shared by the whole process. What was in it is remembered here and
        // put back by the destructor, since this object dies with the fixture.
        previous = SoundMapDialogs::set(&dialogs);
        // The cache file and the background image both go into this folder, so it must be there
        // before a test writes either.
        std::filesystem::create_directories(temp.dataFolder() / "save");
        support.product = &product;
        support.cachePath = "save/presetCache.dat";
        support.imagePath = (temp.dataFolder() / "save" / "mapBackground.png").string();
    }
    ~BrowserTest() override
    {
        SoundMapDialogs::set(previous);
        // Runs before the members are destroyed, so the default look is withdrawn while the object
        // still exists.
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

    // Goes through the real cache writer, so a browser reads these entries as it would a built
    // map. The tests call it before they construct the browser.
    void write(const std::vector<CPresetCacheEntry>& entries)
    {
        CPresetCache cache;
        cache.getEntries() = entries;
        ASSERT_TRUE(cache.saveCache(support.cachePath.c_str(), &product));
    }
    // Five presets A..E, spread over the map.
    void writeFive()
    {
        // A to D are the corners of a square of 300 units around (250, 250), with E far outside,
        // so a press at that centre has A to D as its nearest four. The types all differ, so a
        // filter on one type picks out one preset.
        write({entry(1001001, 1, 100, 100, "A"), entry(1001002, 2, 400, 100, "B"), entry(1001003, 3, 100, 400, "C"),
               entry(1001004, 5, 400, 400, "D"), entry(1001005, 7, 700, 700, "E")});
    }
    // The result points into the browser's own cache. That allows comparing entries by address,
    // and it is valid only as long as that browser lives. An unknown name gives null.
    static const CPresetCacheEntry* byName(CPresetBrowser& b, const char* name)
    {
        for (const auto& e : b.getMapView().getPresetCache().getEntries())
            if (std::strcmp(e.name, name) == 0)
                return &e;
        return nullptr;
    }
    static void save(const juce::Image& image, const char* name)
    {
        const juce::File out((outputFolder() / name).string());
        // JUCE opens an existing file for writing at its end, so an old picture has to go first or
        // the new one would be appended to it.
        out.deleteFile();
        juce::FileOutputStream stream(out);
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }
};

// Walks the two histories step by step. The current preset is in neither: going back moves it to
// the forward list, going forward moves it to the back list, and a new choice adds it to the back
// list and empties the forward one.
TEST_F(BrowserTest, HistoryBackForwardAndANewChoice)
{
    writeFive();
    CPresetBrowser browser(&support);
    auto* A = byName(browser, "A");
    auto* B = byName(browser, "B");
    auto* C = byName(browser, "C");
    auto* D = byName(browser, "D");
    auto& bar = browser.getBrowserBar();
    EXPECT_FALSE(bar.prevButton->isEnabled());
    EXPECT_FALSE(bar.nextButton->isEnabled());

    browser.actionListenerCallback(Bar::kCmdPrev);  // nothing to go back to
    EXPECT_EQ(browser.getCurrentPreset(), nullptr);
    EXPECT_FALSE(bar.prevButton->isEnabled());

    browser.selectPreset(A);
    browser.selectPreset(B);
    browser.selectPreset(C);
    browser.selectPreset(C);  // already current: no history, no load
    EXPECT_EQ(support.loaded, (std::vector<int>{1001001, 1001002, 1001003}));
    // Oldest first and without the current preset C, so the last element is where the next step
    // back leads.
    EXPECT_EQ(browser.getBackHistory(), (std::vector<const CPresetCacheEntry*>{A, B}));

    browser.actionListenerCallback(Bar::kCmdPrev);
    EXPECT_EQ(browser.getCurrentPreset(), B);
    EXPECT_EQ(browser.getForwardHistory(), (std::vector<const CPresetCacheEntry*>{C}));
    browser.actionListenerCallback(Bar::kCmdPrev);
    EXPECT_EQ(browser.getCurrentPreset(), A);
    EXPECT_FALSE(bar.prevButton->isEnabled());
    EXPECT_TRUE(bar.nextButton->isEnabled());
    browser.actionListenerCallback(Bar::kCmdNext);
    EXPECT_EQ(browser.getCurrentPreset(), B);
    // A step through the history loads its preset in the plug-in like a direct choice does.
    EXPECT_EQ(support.loaded.back(), 1001002);

    // At this point B is current, with A behind it and C ahead. Choosing D puts B behind A and
    // drops C.
    browser.selectPreset(D);
    EXPECT_TRUE(browser.getForwardHistory().empty());
    EXPECT_FALSE(bar.nextButton->isEnabled());
    EXPECT_TRUE(bar.prevButton->isEnabled());
    EXPECT_EQ(browser.getBackHistory(), (std::vector<const CPresetCacheEntry*>{A, B}));

    // Every load told the plug-in and reached the map, the list, the navigator and the name.
    EXPECT_EQ(support.programChanges, 7);
    // The markers stand in cache order, so index 3 is D and index 1 is B, the preset left last.
    // The seven program changes above are A, B, C, back to B, back to A, forward to B, and D.
    EXPECT_TRUE(browser.getMapView().getMarkers()[3].getToggleState());
    EXPECT_FALSE(browser.getMapView().getMarkers()[1].getToggleState());
    EXPECT_EQ(browser.getPresetList().getHighlightedPreset(), D);
    EXPECT_TRUE(browser.getMapNavigator().getMarker().isVisible());
    EXPECT_EQ(bar.presetNameEditor->getText(), "D");
}

TEST_F(BrowserTest, ExternalChangesAreShownAndRecordedNotReloaded)
{
    writeFive();
    CPresetBrowser browser(&support);
    // An id the map does not hold leaves the browser without a current preset and must not leave a
    // history entry.
    browser.externalLoadPreset(9009009, false);  // not in the cache
    EXPECT_EQ(browser.getCurrentPreset(), nullptr);
    browser.externalLoadPreset(1001002, false);
    browser.externalLoadPreset(1001004, false);
    browser.externalLoadPreset(1001004, false);
    EXPECT_TRUE(support.loaded.empty()) << "the plug-in already has it";
    EXPECT_EQ(browser.getCurrentPreset(), byName(browser, "D"));
    // B is the one step: there was nothing current before B itself, and the repeated report of D
    // is no change.
    EXPECT_EQ(browser.getBackHistory(), (std::vector<const CPresetCacheEntry*>{byName(browser, "B")}));
}

// The preset the user chose, chosen again after a morph (the instance marks the blend "*"): loaded
// again, highlighted alone, its name without the mark, no history step. Unmarked, choosing it again
// loads nothing, whether the choice comes from the map, a click on its list row or the browser.
TEST_F(BrowserTest, TheCurrentPresetChosenAgainIsLoadedOnlyWhenMarked)
{
    writeFive();
    CPresetBrowser browser(&support);
    auto* A = byName(browser, "A");
    auto* B = byName(browser, "B");
    auto& list = browser.getPresetList();
    auto& map = browser.getMapView();
    auto& bar = browser.getBrowserBar();
    // The row depends on the sorting and the type filter, so it is looked up at the time of the
    // click.
    const auto rowOf = [&](const CPresetCacheEntry* e) {
        const auto& rows = list.getRows();
        return static_cast<int>(std::find(rows.begin(), rows.end(), e) - rows.begin());
    };
    const auto highlighted = [&] {
        std::vector<std::string> out;
        for (const auto& m : map.getMarkers())
            if (m.getToggleState())
                out.emplace_back(m.getEntry()->name);
        return out;
    };
    // The table's report of a click on a row that was already selected (a click that selects
    // another row reports the selection first).
    const auto clickRow = [&](const CPresetCacheEntry* e) {
        // Calls the list's click handler directly, without a change of selection. A real click on
        // a row already selected gives no such change either, so this handler is the one way to
        // choose the current preset again from the list.
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, &list.getTable(), &list.getTable(), now, {}, now, 1, false);
        list.cellClicked(rowOf(e), CPresetListComponent::kName, event);
    };

    browser.selectPreset(B);
    browser.selectPreset(A);
    // Holds B, as A was chosen after it. With a history that is not empty, both a step added by
    // mistake and one removed would show.
    const auto back = browser.getBackHistory();
    struct Case
    {
        const char* name;
        std::function<void()> chooseAgain;
    };
    const Case cases[] = {
        {"the map or the browser", [&] { browser.selectPreset(A); }},
        {"a click on its list row", [&] { clickRow(A); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Counted anew for each case, since the case before has added a load of its own.
        const auto loads = support.loaded.size();
        c.chooseAgain();
        EXPECT_EQ(support.loaded.size(), loads) << "unmarked: nothing to go back to";

        ASSERT_TRUE(map.pressAt(250, 250));  // between the four nearest
        ASSERT_TRUE(support.modified);
        // The morph itself changes neither the current preset nor the history; this report brings
        // the mark into the name field. It names the preset already current, so nothing is loaded.
        browser.externalLoadPreset(A->presetId, true);  // the toolbar's report at its idle
        EXPECT_EQ(bar.presetNameEditor->getText(), "* A");
        EXPECT_EQ(highlighted().size(), 4u) << "the sources";

        c.chooseAgain();
        ASSERT_EQ(support.loaded.size(), loads + 1);
        EXPECT_EQ(support.loaded.back(), A->presetId);
        EXPECT_FALSE(support.modified);
        EXPECT_EQ(browser.getCurrentPreset(), A);
        EXPECT_EQ(highlighted(), std::vector<std::string>{"A"});
        EXPECT_FALSE(map.isTrailShown());
        EXPECT_EQ(list.getHighlightedPreset(), A);
        EXPECT_EQ(bar.presetNameEditor->getText(), "A");
        EXPECT_EQ(browser.getBackHistory(), back) << "no history step";
        EXPECT_TRUE(browser.getForwardHistory().empty());
        // The toolbar's next report, now unmarked, agrees with what the browser has just done and
        // must not cause a second load.
        browser.externalLoadPreset(A->presetId, false);
        EXPECT_EQ(support.loaded.size(), loads + 1);
    }

    // A click on another row than the current one is the selection's business: it chose that
    // row's preset already.
    const auto loads = support.loaded.size();
    // Were the click handler to load this row too, a real click on another row would load its
    // preset twice, once for the selection and once for the click.
    clickRow(B);
    EXPECT_EQ(support.loaded.size(), loads);
}

// The window's name field shows the mark the toolbar reports, on the preset the instance stands
// on only, and the start of a name longer than the field, as the toolbar's own field does.
TEST_F(BrowserTest, TheNameFieldShowsTheMarkAndTheStartOfALongName)
{
    write({entry(1001001, 1, 100, 100, "A"), entry(1001002, 2, 400, 100, "Slow_Resonance_Pad_Long"),
           entry(1001003, 3, 100, 400, "C")});
    CPresetBrowser browser(&support);
    browser.setBounds(0, 0, CPresetBrowser::kWidth, CPresetBrowser::kHeight);
    auto& bar = browser.getBrowserBar();
    auto& field = *bar.presetNameEditor;

    struct Report
    {
        int presetId;
        bool marked;
        const char* shown;
    };
    // The reports run in this order on one browser, so each row starts from the state the one
    // before left. The unknown preset follows "* C" and is expected to show "C": the mark goes,
    // the name stays.
    const Report reports[] = {
        {1001001, false, "A"},
        {1001001, true, "* A"},
        {1001003, true, "* C"},
        {1001003, false, "C"},
        {1001003, true, "* C"},
        {9009009, true, "C"},  // a preset the map does not hold: the field stays on the last one known
        {1001003, false, "C"},
    };
    for (const auto& r : reports)
    {
        browser.externalLoadPreset(r.presetId, r.marked);
        EXPECT_EQ(field.getText(), r.shown) << r.presetId << (r.marked ? " marked" : "");
    }

    // The long name, marked: the field begins with the mark and cuts the name's end. Drawn, its
    // left part is the picture of the longest start of the text that fits the field alone.
    browser.externalLoadPreset(1001002, true);
    const juce::String text = "* Slow_Resonance_Pad_Long";
    ASSERT_EQ(field.getText(), text);
    // A field that had scrolled to the end of its text would have a later character here.
    EXPECT_EQ(field.getTextIndexAt(2, field.getHeight() / 2), 0) << "the first character at the left edge";
    const auto shown = browser.createComponentSnapshot(browser.getLocalBounds());
    save(shown, "browser-name-long-marked.png");
    const auto area = field.getBounds();
    const auto room = static_cast<float>(area.getWidth() - field.getLeftIndent() - 4);
    ASSERT_GT(field.getFont().getStringWidthFloat(text), room) << "longer than the field";
    // Grows the text a character at a time until the next one would pass the room left. The
    // assertion above, that the whole text is wider than the room, guarantees that the loop ends
    // before the text does.
    juce::String fits;
    while (field.getFont().getStringWidthFloat(fits + text[fits.length()]) <= room)
        fits += text[fits.length()];
    ASSERT_GT(fits.length(), 5);
    // Puts the short text in the same field, so that font, colour and position are equal and the
    // two pictures can be compared pixel by pixel.
    bar.setPresetName(fits);
    const auto start = browser.createComponentSnapshot(browser.getLocalBounds());
    save(start, "browser-name-long-start.png");
    // Stops 2 pixels before the end of the short text: from there on the long name may already
    // show part of its next character.
    const int compared = area.getX() + field.getLeftIndent() + static_cast<int>(field.getFont().getStringWidthFloat(fits)) - 2;
    // Equal pictures alone would also come from two empty fields, so the bright green pixels of
    // the text are counted as well. A difference of up to 8 in a colour channel is let through.
    int differing = 0, lime = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < compared; ++x)
        {
            const auto c = shown.getPixelAt(x, y);
            const auto d = start.getPixelAt(x, y);
            differing += std::abs(c.getRed() - d.getRed()) > 8 || std::abs(c.getGreen() - d.getGreen()) > 8
                         || std::abs(c.getBlue() - d.getBlue()) > 8;
            lime += c.getGreen() > 180 && c.getRed() < 100 && c.getBlue() < 100;
        }
    EXPECT_EQ(differing, 0) << "the long name's start is drawn where the short text's is";
    EXPECT_GT(lime, 40) << "in the name's colour";
}

// Takes one point through its states: the plain command stores when the point is empty and recalls
// when it is taken, while the shifted one stores in either case. The morphing view opens from two
// snapshots on.
TEST_F(BrowserTest, SnapshotsStoreRecallOverwriteAndTheMorpherRefusal)
{
    writeFive();
    CPresetBrowser browser(&support);
    auto* A = byName(browser, "A");
    auto* B = byName(browser, "B");
    auto* C = byName(browser, "C");
    auto& bar = browser.getBrowserBar();
    auto& morpher = browser.getMorpher();
    // The points run clockwise in the morpher and in the snapshot array alike: 0 north, 1 east, 2
    // south, 3 west.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(morpher.getLabel(i).getText(), "<no preset loaded>");
        EXPECT_FALSE(morpher.getMarker(i).isVisible());
    }

    browser.actionListenerCallback(Bar::kCmdSnapNorth);  // no current preset: nothing
    EXPECT_EQ(browser.getSnapshotCount(), 0);

    browser.selectPreset(A);
    browser.actionListenerCallback(Bar::kCmdSnapNorth);  // empty: stores A
    EXPECT_EQ(browser.getSnapshots()[0], A);
    EXPECT_TRUE(bar.snapNorthOnButton->isVisible());
    EXPECT_EQ(morpher.getLabel(0).getText(), "A");
    EXPECT_TRUE(morpher.getMarker(0).isVisible());
    // The fake plug-in's programmes carry their preset's id in word 0, so this shows that storing
    // the snapshot left A's programme live.
    EXPECT_EQ(FakeSupport::word(const_cast<ParamProgramme&>(support.live), 0), 1001001.0f);

    browser.actionListenerCallback(Bar::kCmdShowMorpher);  // one snapshot: refused
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              "Not Enough Snapshots: You have to take at least two snapshots before entering the morphing view");
    EXPECT_TRUE(browser.getMapViewport().isVisible());
    EXPECT_FALSE(morpher.isVisible());

    browser.selectPreset(B);
    browser.selectPreset(C);
    // Holds A and B while C is current. A recall that counted as a choice would add C, and the
    // step back below would then end on C instead of B.
    const auto backBefore = browser.getBackHistory();
    browser.actionListenerCallback(Bar::kCmdSnapNorth);  // taken: recalls A, no history
    EXPECT_EQ(browser.getCurrentPreset(), A);
    EXPECT_EQ(support.loaded.back(), 1001001);
    EXPECT_EQ(browser.getBackHistory(), backBefore);
    browser.actionListenerCallback(Bar::kCmdPrev);  // skips C, the preset before the recall
    EXPECT_EQ(browser.getCurrentPreset(), B);

    browser.actionListenerCallback(Bar::kCmdSnapNorthAlt);  // shift-click overwrites with B
    EXPECT_EQ(browser.getSnapshots()[0], B);
    EXPECT_EQ(morpher.getLabel(0).getText(), "B");

    // A type-5 preset stored at South: a bar-shaped marker and its name there.
    browser.selectPreset(byName(browser, "D"));
    browser.actionListenerCallback(Bar::kCmdSnapSouth);
    EXPECT_EQ(morpher.getMarker(2).getType(), 5);
    EXPECT_EQ(morpher.getLabel(2).getText(), "D");
    // The numbers shown to the user go from left to right across the toolbar and not by array
    // index: west is 1, north 2, south 3 and east 4. So array index 2 reads as 3, and index 0 as
    // 2.
    EXPECT_EQ(browser.getPresetList().getSnapPresetIndex(byName(browser, "D")), 3);
    EXPECT_EQ(browser.getPresetList().getSnapPresetIndex(B), 2);

    // North and south are taken now, which is enough: the morpher takes the place of both the map
    // and the list.
    browser.actionListenerCallback(Bar::kCmdShowMorpher);
    EXPECT_TRUE(morpher.isVisible());
    EXPECT_FALSE(browser.getMapViewport().isVisible());
    EXPECT_FALSE(browser.getPresetList().isVisible());
}

// The distances are plain straight lines between the map positions, written with six significant
// digits. N and S differ by 300 in y alone, N and E by 123.4567 in x alone, which is written
// 123.457; E to S is the root of 123.4567² + 300², written 324.41.
TEST_F(BrowserTest, ComparePresetsPutsTheMapDistancesOnTheClipboard)
{
    write({entry(1, 1, 100, 100, "N"), entry(2, 2, 100, 400, "S"), entry(3, 3, 223.4567f, 100, "E")});
    CPresetBrowser browser(&support);
    // The scripted menu keeps giving this answer, so each tools command below runs the comparison.
    dialogs.menuAnswer = CPresetBrowser::kComparePresets;
    browser.selectPreset(byName(browser, "N"));
    browser.saveSnap(0);
    browser.actionListenerCallback(Bar::kCmdTools);
    EXPECT_EQ(dialogs.messages.back(),
              "Not Enough Snapshots: You have to take at least two snapshots before comparing presets");
    EXPECT_TRUE(dialogs.clipboard.isEmpty());

    browser.selectPreset(byName(browser, "S"));
    browser.saveSnap(2);
    // The number is written the same under any locale.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the text its earlier
    // result points to.
    const std::string restore = saved != nullptr ? saved : "C";
    // German writes a decimal comma, which would break the comma-separated lines. Where that
    // locale is not installed the call changes nothing, and the comparison runs under the locale
    // already set.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    browser.actionListenerCallback(Bar::kCmdTools);
    EXPECT_EQ(dialogs.clipboard, "\n\n\nCouple, Dist. carte\nNorth-South, 300\n");
    browser.selectPreset(byName(browser, "E"));
    browser.saveSnap(1);
    browser.actionListenerCallback(Bar::kCmdTools);
    std::setlocale(LC_NUMERIC, restore.c_str());
    // The pairs come in the order of the points, with the earlier one named first, and the empty
    // west point appears in none. East was stored last but still stands before south.
    EXPECT_EQ(dialogs.clipboard,
              "\n\n\nCouple, Dist. carte\nNorth-East, 123.457\nNorth-South, 300\nEast-South, 324.41\n");
    EXPECT_EQ(dialogs.menus.back(), "1=Compare presets;2=Build preset data for MDS;3=Insert coordinates and save;"
                                    "4=Build background image;5=MDS;6=Show infos;");
}

// Covers the two ways to use a point: clicking its marker sends the toolbar's load command, and
// pressing on its place blends with nearly all the weight on that snapshot.
TEST_F(BrowserTest, MorpherPressOnAPointLoadsThatSnapshot)
{
    writeFive();
    CPresetBrowser browser(&support);
    auto& morpher = browser.getMorpher();
    // Markers send the load command of their point.
    std::vector<juce::String> sent;
    struct Catch : juce::ActionListener
    {
        std::vector<juce::String>& out;
        explicit Catch(std::vector<juce::String>& o) : out(o) {}
        void actionListenerCallback(const juce::String& m) override { out.push_back(m); }
    } catcher(sent);
    morpher.addActionListener(&catcher);
    morpher.buttonClicked(&morpher.getMarker(3));
    morpher.buttonClicked(&morpher.getMarker(0));
    // The broadcaster delivers its messages through the message queue and not within the click, so
    // the queue has to be run before anything arrives.
    ASSERT_TRUE(pumpMessagesUntil([&] { return sent.size() >= 2; }));
    // The catcher is destroyed before the browser that owns the morpher, so it must not stay
    // registered.
    morpher.removeActionListener(&catcher);
    EXPECT_EQ(sent, (std::vector<juce::String>{"FW", "FN"}));

    browser.selectPreset(byName(browser, "A"));
    browser.saveSnap(0);
    browser.selectPreset(byName(browser, "B"));
    browser.saveSnap(1);
    morpher.morphingPress({256.0f, 32.0f});
    // The press is exactly on north's place. A weight of one over the distance would divide by
    // zero there, so it stops at 1000000. East's place is 224 away in x and in y, about 316.8 in
    // all, which gives it a weight of about 0.0032.
    EXPECT_NEAR(morpher.getWeights()[0], 1000000.0f, 1.0f);
    EXPECT_NEAR(morpher.getWeights()[1], 1.0f / std::hypot(224.0f, 224.0f), 1e-6f);
    // The press sends one complete blended programme; a drag afterwards changes the live one
    // instead of loading another.
    EXPECT_EQ(support.chunkLoads, 1);
    EXPECT_NEAR(FakeSupport::word(support.live, 0), 1001001.0f, 1.0f) << "North's programme";
    EXPECT_TRUE(morpher.getArrows()->isVisible());
    // This is east's place, so the weights change roles: east now has the large one and north next
    // to nothing.
    morpher.morphingMove({480.0f, 256.0f});
    EXPECT_NEAR(FakeSupport::word(support.live, 0), 1001002.0f, 1.0f) << "East's automatable value, live";
    // The release takes away the arrows but leaves the trail of the finished drag to be seen.
    morpher.morphingRelease();
    EXPECT_FALSE(morpher.getArrows()->isVisible());
    EXPECT_TRUE(morpher.isTrailShown());
    // A new load from the browser ends the map view's trail, not the morpher's.
    browser.selectPreset(byName(browser, "C"));
    EXPECT_TRUE(morpher.isTrailShown());
}

TEST_F(BrowserTest, ZoomStepsLimitsAndKeepsTheCentre)
{
    writeFive();
    CPresetBrowser browser(&support);
    browser.setBounds(0, 0, 640, 542);
    auto& slider = browser.getZoomSlider();
    auto& view = browser.getMapView();
    auto& port = browser.getMapViewport();
    EXPECT_EQ(slider.getTextFromValue(slider.getValue()), "1.00");
    EXPECT_EQ(slider.getTextFromValue(2.5), "2.50");

    struct Case
    {
        double before;
        const juce::String* command;
        double after;
    };
    // The start values lie near the limits. A step in is one whole unit, from 2.0 to 3.0, but from
    // 4.5 it stops at 5.0; a step out from 1.0 ends at 0.5. Fill and actual size go to 0.5 and 1.0
    // wherever the slider was.
    for (const Case c : {Case{4.5, &Bar::kCmdZoomIn, 5.0}, Case{1.0, &Bar::kCmdZoomOut, 0.5},
                         Case{3.0, &Bar::kCmdZoomFill, 0.5}, Case{3.0, &Bar::kCmdZoomActual, 1.0},
                         Case{2.0, &Bar::kCmdZoomIn, 3.0}})
    {
        // Notifies synchronously, so the map has taken the start value over before the command is
        // given.
        slider.setValue(c.before, juce::sendNotificationSync);
        browser.actionListenerCallback(*c.command);
        EXPECT_DOUBLE_EQ(slider.getValue(), c.after) << c.command->toStdString() << " at " << c.before;
        EXPECT_FLOAT_EQ(view.getZoomFactor(), static_cast<float>(c.after));
    }

    // The map point in the middle of the view stays there.
    slider.setValue(1.0, juce::sendNotificationSync);
    // A place off the map's centre: a zoom that always went to the middle or to the corner would
    // fail the checks below.
    port.setViewPosition(300, 200);
    const auto area = port.getViewArea();
    // The centre is kept as a fraction of the map's side, 1024 pixels at zoom 1 and 2048 at zoom
    // 2, so the two can be compared. The tolerance of 1/1024 is two pixels at zoom 2, room for
    // rounding the view's position.
    const double cx = (area.getX() + area.getWidth() * 0.5) / 1024.0;
    const double cy = (area.getY() + area.getHeight() * 0.5) / 1024.0;
    browser.buttonClicked(&browser.getZoomInButton());
    EXPECT_EQ(view.getWidth(), 2048);
    const auto zoomed = port.getViewArea();
    EXPECT_NEAR((zoomed.getX() + zoomed.getWidth() * 0.5) / 2048.0, cx, 1.0 / 1024);
    EXPECT_NEAR((zoomed.getY() + zoomed.getHeight() * 0.5) / 2048.0, cy, 1.0 / 1024);
    // Zooming out past the edge keeps the view inside the map.
    browser.buttonClicked(&browser.getZoomFitButton());
    // At 0.5 the map is 512 pixels wide, no larger than its view, so the only place left is the
    // origin.
    EXPECT_EQ(port.getViewPosition(), juce::Point<int>(0, 0));
}

TEST_F(BrowserTest, TheTypeFilterReachesMapAndList)
{
    writeFive();  // types 1, 2, 3, 5, 7
    CPresetBrowser browser(&support);
    auto& selector = browser.getInstSelector();
    auto& list = browser.getPresetList();
    auto& markers = browser.getMapView().getMarkers();
    // One bit for each of the twelve types, and all twelve set: 2 to the 12th less 1.
    EXPECT_EQ(selector.instMask, 4095);
    EXPECT_TRUE(selector.getSelectNoneButton().isVisible());
    EXPECT_EQ(list.getNumRows(), 5);

    auto& pad = selector.getTypeButton(1);
    // The state is set by hand because a direct call of the handler skips the flip that a real
    // click makes first.
    pad.setToggleState(false, juce::dontSendNotification);
    selector.buttonClicked(&pad);
    // Type 1 is bit 1, worth 2, so 4095 becomes 4093. Preset A has that type: its marker goes and
    // the list loses one row.
    EXPECT_EQ(selector.instMask, 4093);
    EXPECT_FALSE(markers[0].isVisible());
    EXPECT_EQ(list.getNumRows(), 4);
    pad.setToggleState(true, juce::dontSendNotification);
    selector.buttonClicked(&pad);
    EXPECT_EQ(selector.instMask, 4095);

    // JUCE keeps the current modifier keys in one global. It is set for this one call and cleared
    // right after, or the clicks that follow would count as shift-clicks too.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    selector.buttonClicked(&selector.getTypeButton(2));  // shift: bass alone
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_EQ(selector.instMask, 4);
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ(selector.getTypeButton(t).getToggleState(), t == 2) << t;
    EXPECT_EQ(list.getNumRows(), 1);
    EXPECT_TRUE(markers[1].isVisible());
    EXPECT_FALSE(markers[2].isVisible());

    // Select-none hides itself once the mask is empty and so lets select-all be reached; choosing
    // all brings it back on top.
    selector.buttonClicked(&selector.getSelectNoneButton());
    EXPECT_EQ(selector.instMask, 0);
    EXPECT_FALSE(selector.getSelectNoneButton().isVisible());
    EXPECT_EQ(list.getNumRows(), 0);
    for (const auto& m : markers)
        EXPECT_FALSE(m.isVisible());
    // Single types build the mask up again while select-all stays uncovered.
    auto& lead = selector.getTypeButton(3);
    lead.setToggleState(true, juce::dontSendNotification);
    selector.buttonClicked(&lead);
    // Bit 3 alone. A mask that is not full keeps select-all within reach.
    EXPECT_EQ(selector.instMask, 8);
    EXPECT_FALSE(selector.getSelectNoneButton().isVisible());
    selector.buttonClicked(&selector.getSelectAllButton());
    EXPECT_EQ(selector.instMask, 4095);
    EXPECT_TRUE(selector.getSelectNoneButton().isVisible());
    EXPECT_EQ(list.getNumRows(), 5);
}

TEST_F(BrowserTest, TheListSortsByteWiseAndLoadsOncePerRow)
{
    write({entry(1, 3, 0, 0, "alpha", "zed"), entry(2, 1, 0, 0, "Zulu", "Abe"), entry(3, 11, 0, 0, "beta", "mid"),
           entry(4, 2, 0, 0, "Alpha", "mid")});
    CPresetBrowser browser(&support);
    auto& list = browser.getPresetList();
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto* e : list.getRows())
            out.emplace_back(e->name);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "Zulu", "beta", "Alpha"})) << "cache order";
    list.sortOrderChanged(CPresetListComponent::kName, true);
    // Capitals come before small letters in byte order, so "Zulu" stands before "alpha". A sort
    // that ignored case would put the two alphas side by side.
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Zulu", "alpha", "beta"}));
    list.sortOrderChanged(CPresetListComponent::kInstrument, false);
    // Follows the type numbers downwards: 11, 3, 2, 1.
    EXPECT_EQ(names(), (std::vector<std::string>{"beta", "alpha", "Alpha", "Zulu"}));
    // The key is the column's number, negative for a descending order.
    EXPECT_EQ(list.getSortKey(), -2);

    // Snap ascending: none first, then #1 (west) to #4 (east).
    browser.selectPreset(byName(browser, "beta"));
    browser.saveSnap(1);  // east: #4
    browser.selectPreset(byName(browser, "Zulu"));
    browser.saveSnap(3);  // west: #1
    list.sortOrderChanged(CPresetListComponent::kSnap, true);
    // The two presets without a snapshot fill rows 0 and 1. Zulu at west counts as 1 and beta at
    // east as 4, although their array indices are 3 and 1 and would give the opposite order.
    EXPECT_EQ(list.getRows()[2]->name, std::string("Zulu"));
    EXPECT_EQ(list.getRows()[3]->name, std::string("beta"));

    // The highlighted row again loads nothing; another row once.
    const auto loads = support.loaded.size();
    list.selectedRowsChanged(2);  // Zulu, current
    EXPECT_EQ(support.loaded.size(), loads);
    list.selectedRowsChanged(3);
    EXPECT_EQ(support.loaded.size(), loads + 1);
    EXPECT_EQ(browser.getCurrentPreset(), byName(browser, "beta"));
    // A row past the end and the -1 the table gives for no selection must neither load nor read
    // outside the rows.
    list.selectedRowsChanged(99);
    list.selectedRowsChanged(-1);
    EXPECT_EQ(support.loaded.size(), loads + 1);

    // A filtered-out highlight stays highlighted and comes back so.
    browser.getInstSelector().updateInstButtons(0);
    // Clears bit 11, the type of "beta", so the highlighted preset loses its row. The highlight
    // belongs to the preset and not to a row number, which is why it survives.
    list.updateInstVisibility(4095 & ~(1 << 11));
    EXPECT_EQ(list.getHighlightedPreset(), byName(browser, "beta"));
    list.updateInstVisibility(4095);
    bool shown = false;
    // Looks through the rows instead of naming one, as the place of the returning row depends on
    // the sorting in force.
    for (int r = 0; r < list.getNumRows(); ++r)
        shown |= list.isRowHilited(r);
    EXPECT_TRUE(shown);
}

TEST_F(BrowserTest, NavigatorFrameDragAndMarker)
{
    // Without a viewport there is nothing to show, and painting must still work and give a plain
    // black area.
    ViewportNavigator lonely(nullptr);
    lonely.setSize(64, 64);
    const auto black = lonely.createComponentSnapshot(lonely.getLocalBounds());
    EXPECT_EQ(black.getPixelAt(32, 32), juce::Colour(juce::Colours::black));
    EXPECT_FALSE(lonely.isPointInsideCurrentViewArea(10, 10) && lonely.isDragging());

    ListeningViewport port;
    juce::Component content;
    content.setSize(2048, 2048);
    port.setViewedComponent(&content, false);
    // Scroll bars would take their width from the 512 pixels, and the visible part would no longer
    // be exactly a quarter of 2048.
    port.setScrollBarsShown(false, false);
    port.setSize(512, 512);
    CMapNavigator nav(&port);
    nav.setSize(128, 128);
    nav.updateViewPosition();
    EXPECT_FLOAT_EQ(nav.getVisibleArea().getWidth(), 0.25f);
    port.setViewPosition(1024, 0);
    // Nobody calls updateViewPosition here: the viewport reports its move to the navigator by
    // itself, and 1024 of 2048 is 0.5.
    EXPECT_FLOAT_EQ(nav.getVisibleArea().getX(), 0.5f) << "follows the scrolling";

    // A press outside the frame starts nothing; inside, a drag past the edge stops at it.
    const auto src = juce::Desktop::getInstance().getMainMouseSource();
    // Builds an event for a press at (x, y) with the pointer now dx and dy further on. A drag
    // needs both places, as its distance is taken from the press.
    auto event = [&](float x, float y, float dx, float dy) {
        return juce::MouseEvent(src, {x + dx, y + dy}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &nav, &nav, juce::Time(), {x, y}, juce::Time(), 1, false);
    };
    // In the navigator's 128 pixels the frame now spans x from 64 to 96 and y from 0 to 32, so (5,
    // 5) is outside it and (70, 10) inside.
    nav.mouseDown(event(5, 5, 0, 0));
    EXPECT_FALSE(nav.isDragging());
    nav.mouseDrag(event(5, 5, 40, 0));
    EXPECT_EQ(port.getViewPosition().x, 1024);
    nav.mouseDown(event(70, 10, 0, 0));
    EXPECT_TRUE(nav.isDragging());
    // One navigator pixel stands for 16 of the content's, so 500 pixels ask for 8000 more. The
    // view stops at 2048 - 512 = 1536, which puts the frame's left edge at 0.75.
    nav.mouseDrag(event(70, 10, 500, 0));
    EXPECT_EQ(port.getViewPosition().x, 2048 - 512);
    EXPECT_FLOAT_EQ(nav.getVisibleArea().getX(), 0.75f);
    nav.mouseUp(event(70, 10, 500, 0));
    EXPECT_FALSE(nav.isDragging());

    // Empty content leaves the frame as it was.
    const auto before = nav.getVisibleArea();
    // The frame is a share of the content's size, which cannot be worked out for a size of zero;
    // the last frame has to remain instead.
    content.setSize(0, 0);
    nav.updateViewPosition();
    EXPECT_EQ(nav.getVisibleArea(), before);
    nav.updateSnapshot();

    // The marker: hidden without entry, corner at (W x / 1024, H y / 1024).
    const auto corner = entry(1, 4, 1023, 0, "x");
    nav.highlightPreset(&corner);
    EXPECT_TRUE(nav.getMarker().isVisible());
    // 128 x 1023 / 1024 is 127.875, cut to 127: even a preset at the map's far edge has its corner
    // on the navigator's last pixel.
    EXPECT_EQ(nav.getMarker().getPosition(), juce::Point<int>(127, 0));
    EXPECT_EQ(nav.getMarker().getType(), 4);
    nav.highlightPreset(nullptr);
    EXPECT_FALSE(nav.getMarker().isVisible());

    // A navigator of 0 by 0 never takes a snapshot.
    content.setSize(1024, 1024);
    CMapNavigator none(&port);
    none.updateSnapshot();
    EXPECT_FALSE(none.getThumbnail().isValid());
    // The content was declared after the viewport and so is destroyed before it; it is detached
    // while both still exist.
    port.setViewedComponent(nullptr, false);
}

TEST_F(BrowserTest, ToolbarCommandsShiftClicksAndTheirIgnoredCases)
{
    CPresetBrowserBar bar;
    struct Case
    {
        juce::Button* button;
        const char* plain;
        const char* shifted;
    };
    // Snapshot buttons give the capital code to load and the small one to store; the other buttons
    // give the same code with shift or without. The lit "On" buttons are mixed in with the plain
    // ones, since either can be the one on view.
    for (const Case c : {Case{bar.snapWestButton, "FW", "fw"}, Case{bar.snapNorthOnButton, "FN", "fn"},
                         Case{bar.snapSouthButton, "FS", "fs"}, Case{bar.snapEastOnButton, "FE", "fe"},
                         Case{bar.prevButton, "<", "<"}, Case{bar.nextButton, ">", ">"},
                         Case{bar.showMapButton, "SM", "SM"}, Case{bar.showListButton, "SL", "SL"},
                         Case{bar.showMorpherButton, "SMo", "SMo"}, Case{bar.toolsButton, "T", "T"}})
    {
        EXPECT_EQ(bar.commandFor(c.button, false), c.plain) << c.button->getName();
        EXPECT_EQ(bar.commandFor(c.button, true), c.shifted) << c.button->getName();
    }
    EXPECT_FALSE(bar.toolsButton->isVisible());
    EXPECT_FALSE(bar.snapNorthOnButton->isVisible());
    // The number is the one the list's Snap column uses: north is 2, although its array index is
    // 0.
    EXPECT_EQ(bar.snapNorthOnButton->getTooltip(), "Load preset from snapshot memory #2 (press \"Shift\" key to save)");
    EXPECT_EQ(bar.presetNameEditor->getText(), "<preset>");

    // A click broadcasts its command; a shift-click the store command.
    std::vector<juce::String> sent;
    struct Catch : juce::ActionListener
    {
        std::vector<juce::String>& out;
        explicit Catch(std::vector<juce::String>& o) : out(o) {}
        void actionListenerCallback(const juce::String& m) override { out.push_back(m); }
    } catcher(sent);
    bar.addActionListener(&catcher);
    bar.buttonClicked(bar.snapSouthButton);
    // The bar reads the shift state when the click is handled and not when the message is
    // delivered, so the global can be cleared before the queue runs.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    bar.buttonClicked(bar.snapSouthButton);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    ASSERT_TRUE(pumpMessagesUntil([&] { return sent.size() >= 2; }));
    EXPECT_EQ(sent, (std::vector<juce::String>{"FS", "fs"}));
    bar.removeActionListener(&catcher);

    // "SM" has no lit button to show and "XX" names no button at all; both calls must pass without
    // touching the rest of the bar.
    bar.toggleAction("SM", true);
    bar.enableAction("XX", false);
    EXPECT_FALSE(bar.snapWestOnButton->isVisible());
    EXPECT_TRUE(bar.showMapButton->isEnabled());
    bar.toggleAction("FE", true);
    EXPECT_TRUE(bar.snapEastOnButton->isVisible());
    bar.enableAction("SL", false);
    EXPECT_FALSE(bar.showListButton->isEnabled());
}

TEST_F(BrowserTest, TheMdsToolRebuildsAndTheBrowserGoesUnderItsOwnHandler)
{
    writeFive();
    auto browser = std::make_unique<CPresetBrowser>(&support);
    // The browser is destroyed while its own command handler is still on the stack. Once the
    // handler has asked for the close it must not use any member of the browser again.
    support.onClose = [&] { browser.reset(); };
    dialogs.menuAnswer = CPresetBrowser::kMds;

    dialogs.weightsAnswer = 0;  // dialog not accepted: nothing happens
    const auto weights = CPresetCache::sWeights;
    browser->actionListenerCallback(Bar::kCmdTools);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(support.closeRequests, 0);

    // The same command as before with one difference, the accepted dialog, so the close request
    // can be put down to that answer.
    dialogs.weightsAnswer = MapBuilderSettings::kOkResult;
    browser->actionListenerCallback(Bar::kCmdTools);  // deletes the browser inside: ASan watches
    EXPECT_EQ(browser, nullptr);
    EXPECT_EQ(support.closeRequests, 1);
    // The weights are static and outlive the browser. The scripted dialog edited none, so the
    // rebuild must leave them as they were.
    EXPECT_EQ(CPresetCache::sWeights, weights);
}

TEST_F(BrowserTest, ARebuildEndingAfterTheWindowWentReachesNothingOfIt)
{
    writeFive();
    // Says yes to each question, so a confirmation cannot end the rebuild before it starts.
    struct Yes : IUserDialogs
    {
        juce::File chooseFileToOpen(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
        juce::File chooseFileToSave(const juce::String&, const juce::File&, const juce::String&) override { return {}; }
        bool askOkCancel(const juce::String&, const juce::String&, const juce::String&, const juce::String&) override
        {
            return true;
        }
        bool askOkCancelWithoutIcon(const juce::String&, const juce::String&, const juce::String&,
                                    const juce::String&) override
        {
            return true;
        }
        void showWarning(const juce::String&, const juce::String&) override {}
    } yes;
    IUserDialogs* before = UserDialogs::set(&yes);
    auto browser = std::make_unique<CPresetBrowser>(&support);
    // Refers to a part of the browser and is dead once the browser is reset, so after
    // rebuildChosen the checks turn to the pointer and the fake plug-in alone.
    auto& map = browser->getMapView();
    // The editor closes (window and browser go) while the build runs; then the build ends.
    map.startRebuild = [&](std::function<void(CPresetMapComponent::RebuildEnd)> finished) {
        // The order is the point of the test: the browser goes first and the completion is
        // reported afterwards. The callback has to notice that its map is gone before it does
        // anything with it.
        browser.reset();
        finished(CPresetMapComponent::RebuildEnd::completed);
    };
    map.rebuildChosen();
    EXPECT_EQ(browser, nullptr);
    EXPECT_EQ(support.closeRequests, 0) << "the window that went is not closed again";
    // Put back before the local dialogs object goes out of scope, as the slot is shared by the
    // process.
    UserDialogs::set(before);
}

// Renders the browser's views and reads single pixels at places known from the layout. The
// pictures are saved for looking at; the checks use the images in memory.
TEST_F(BrowserTest, RendersWithPixelProbes)
{
    // A fixed seed, so the thousand places are the same in every run and a failing probe can be
    // repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0.0f, 1000.0f);
    std::vector<CPresetCacheEntry> entries;
    for (int i = 0; i < 1000; ++i)
    {
        char name[24];
        std::snprintf(name, sizeof name, "Preset %03d", i);
        entries.push_back(entry(1001001 + i, i % 12, place(random), place(random), name, i % 2 ? "Factory" : "User"));
    }
    write(entries);
    {
        // One flat colour for the whole background, so that any probe of the thumbnail has a known
        // right answer. The block closes the stream, and with it the file, before the browser
        // reads the image.
        juce::Image back(juce::Image::RGB, 1024, 1024, true);
        back.clear(back.getBounds(), juce::Colour(40, 60, 90));
        juce::FileOutputStream out(juce::File(support.imagePath));
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(back, out));
    }
    CPresetBrowser browser(&support);
    browser.setBounds(0, 0, 640, 542);
    auto& list = browser.getPresetList();
    browser.selectPreset(&browser.getMapView().getPresetCache().getEntries()[3]);
    browser.saveSnap(0);
    browser.selectPreset(&browser.getMapView().getPresetCache().getEntries()[4]);
    browser.saveSnap(2);
    browser.getMapNavigator().timerCallback();  // the thumbnail, without waiting for its timer

    // Whole browser on the map.
    const auto whole = browser.createComponentSnapshot(browser.getLocalBounds());
    save(whole, "browser-map.png");
    // Taken snapshot #2 (north) and #3 (south) lit green, #1 not.
    const auto north = whole.getPixelAt(299 + 6, 5 + 4);
    // Compares channels with each other instead of asking for an exact colour, so shading on the
    // button does not matter: lit, green leads red by more than 40.
    EXPECT_GT(north.getGreen(), north.getRed() + 40);
    const auto west = whole.getPixelAt(262 + 6, 5 + 4);
    EXPECT_LT(west.getGreen(), west.getRed() + 20);
    // The navigator's red frame around the visible quarter... at zoom 1 the whole map: its edge.
    const auto frame = whole.getPixelAt(512 + 1, 30 + 30);
    EXPECT_GT(frame.getRed(), frame.getBlue() + 40);
    // The thumbnail is the map's own painting: no marker in it, only the background.
    const auto& thumb = browser.getMapNavigator().getThumbnail();
    ASSERT_TRUE(thumb.isValid());
    for (const auto& e : browser.getMapView().getPresetCache().getEntries())
    {
        // Reads the spot 8 map units in from each entry's corner, where its marker would be, at
        // the thumbnail's scale of 1 to 8. An entry at (400, 240) is read at (51, 31).
        const auto c = thumb.getPixelAt(static_cast<int>((e.x + 8) / 8), static_cast<int>((e.y + 8) / 8));
        EXPECT_EQ(c, juce::Colour(40, 60, 90)) << e.name;
        // Stops at the first wrong pixel; a thumbnail with markers in it would otherwise report up
        // to a thousand failures.
        if (c != juce::Colour(40, 60, 90))
            break;
    }
    // The zoom buttons' row shows four whole plates on the dark panel: no white of the
    // browser's own background at their corners, and the last plate's right rim inside the
    // window (the fit button reaches 2 pixels past its edge).
    int white = 0;
    for (int y = 182; y < 205; ++y)
        for (int x = 512; x < 640; ++x)
            white += whole.getPixelAt(x, y).getBrightness() > 0.95f ? 1 : 0;
    EXPECT_EQ(white, 0) << "white around the zoom buttons";
    // The last column of the window against one 3 pixels further in. If the button were cut off at
    // the edge, its dark rim would be missing and the two would be about equally bright.
    const auto rim = whole.getPixelAt(639, 182 + 11);
    const auto inside = whole.getPixelAt(636, 182 + 11);
    EXPECT_LT(rim.getBrightness(), inside.getBrightness() - 0.1f) << "the fit button's right rim";

    // The type selector's background and the name field's lime text somewhere in its box.
    EXPECT_EQ(whole.getPixelAt(512 + 2, 205 + 300), juce::Colour(0xff292b2a));
    // Where the letters fall depends on the font, so the box is searched until one lime pixel
    // turns up instead of probing a fixed place.
    bool lime = false;
    for (int x = 87; x < 224 && !lime; ++x)
        for (int y = 7; y < 26 && !lime; ++y)
        {
            const auto c = whole.getPixelAt(x, y);
            lime = c.getGreen() > 180 && c.getRed() < 100 && c.getBlue() < 100;
        }
    EXPECT_TRUE(lime) << "the preset's name";

    // The list, sorted by name, the current preset's row a light band with the Snap column.
    browser.actionListenerCallback(Bar::kCmdShowList);
    list.sortOrderChanged(CPresetListComponent::kName, true);
    list.highlightPreset(browser.getCurrentPreset());
    const auto listImage = browser.createComponentSnapshot(browser.getLocalBounds());
    save(listImage, "browser-list.png");
    int bandRow = -1;
    for (int r = 0; r < list.getNumRows(); ++r)
        if (list.isRowHilited(r))
            bandRow = r;
    ASSERT_GE(bandRow, 0);
    const auto rowBox = list.getTable().getRowPosition(bandRow, true);
    // Rows further down are scrolled out of the 512 pixels of the list's view and have no pixels
    // to probe.
    if (rowBox.getBottom() < 512)
    {
        const auto band = listImage.getPixelAt(100, 30 + rowBox.getY() + rowBox.getHeight() / 2);
        // The comparison row is the first one, or the second when the band is itself the first, so
        // the two probes are never on the same row.
        const auto other = listImage.getPixelAt(
            100, 30 + list.getTable().getRowPosition(bandRow == 0 ? 1 : 0, true).getCentreY());
        EXPECT_GT(band.getBrightness(), 0.7f);
        EXPECT_LT(other.getBrightness(), 0.3f);
    }

    // The morpher with its two snapshots and a trail.
    browser.actionListenerCallback(Bar::kCmdShowMorpher);
    auto& morpher = browser.getMorpher();
    // The drag runs straight from (100, 100) to (400, 400), so its trail passes through (250,
    // 250). The probe below adds 30 to y because the view starts that far down in the browser.
    morpher.morphingPress({100.0f, 100.0f});
    morpher.morphingMove({400.0f, 400.0f});
    morpher.morphingRelease();
    const auto morphImage = browser.createComponentSnapshot(browser.getLocalBounds());
    save(morphImage, "browser-morpher.png");
    const auto trail = morphImage.getPixelAt(250, 30 + 250);
    EXPECT_GT(trail.getGreen(), 180);
    EXPECT_GT(trail.getBlue(), 180);
    EXPECT_LT(trail.getRed(), 80) << "the cyan trail";
    EXPECT_EQ(morpher.getLabel(0).getText(), "Preset 003");

    // Zoom 2 with the highlight.
    browser.actionListenerCallback(Bar::kCmdShowMap);
    // Goes from zoom 1 to 2: the map is then 2048 pixels wide in a view of 512, so the frame's
    // width is about 0.25.
    browser.actionListenerCallback(Bar::kCmdZoomIn);
    // Called directly, as above, so the picture does not depend on when the navigator's timer
    // would have fired.
    browser.getMapNavigator().timerCallback();
    const auto zoomed = browser.createComponentSnapshot(browser.getLocalBounds());
    save(zoomed, "browser-map-zoom2.png");
    // The frame now covers a quarter of the overview or less.
    EXPECT_LT(browser.getMapNavigator().getVisibleArea().getWidth(), 0.3f);
}
}  // namespace
