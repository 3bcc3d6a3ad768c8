// The open page's small curve view and vowel pad on a plug-in with its editor open: the span of
// the locators (and its guard), quantised curves, the shown recorder and the click that asks for
// the curve editor; the pad's points from the sound, drags on the pixel grid with the section
// notification, press priority, clamped edges, the listener turning with the formant LFO while
// the engine renders, and the registrations both withdraw.

#include "ADragableFormantGrid.h"
#include "AutomationSmallCurveView.h"
#include "ChildProcess.h"
#include "COffscreenContext.h"
#include "CurvePoints.h"
#include "GuiInterface.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVClosedControlPanel.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVOpenControlPanel.h"
#include "KleoVarnVpanel.h"
#include "PanelMouseFixture.h"
#include "ParamProgramme.h"
#include "VSTGUIJuce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace kleo::test;

namespace
{
class ViewsTest : public PanelMouseTest
{
protected:
    void open()
    {
        openEditor();
        facade = edit()->getInstrumentFacade();
        gui = facade->getGuiInterface();
    }
    void render(int blocks)
    {
        std::vector<float> left(44), right(44);
        float* outs[2] = {left.data(), right.data()};
        for (int b = 0; b < blocks; ++b)
            plugin->processReplacing(nullptr, outs, 44);
    }
    void savePng(const juce::Image& image, const char* name)
    {
        const std::filesystem::path dir = KLEO_PNG_DIR;
        std::filesystem::create_directories(dir);
        juce::File file(juce::String((dir / name).string()));
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    std::unique_ptr<ADragableFormantGrid> makePad()
    {
        return std::make_unique<ADragableFormantGrid>(
            KleoVarnVGuiInterface::getSwitchStyle(51), KleoVarnVGuiInterface::getSwitchStyle(52),
            KleoVarnVGuiInterface::getSwitchStyle(53), KleoVarnVGuiInterface::getSwitchStyle(54),
            KleoVarnVGuiInterface::getSwitchStyle(55), KleoVarnVGuiInterface::getSwitchStyle(56),
            KleoVarnVGuiInterface::getSwitchStyle(57), facade, 85);
    }

    KleoVarnVInterface* facade = nullptr;
    GuiInterface* gui = nullptr;
};
} // namespace

TEST_F(ViewsTest, TheSmallViewShowsTheSpanOfTheLocatorsOrTheWholeCurve)
{
    open();
    AutomationSmallCurveView view(facade, 136, 97);
    struct Case
    {
        const char* name;
        float starts[4], stops[4];
        float lo, hi;
    };
    const Case cases[] = {
        {"all at -0.5 and 0.5", {-0.5f, -0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, -0.5f, 0.5f},
        {"one stop at 1 widens all", {-0.5f, -0.5f, -0.5f, -0.5f}, {0.5f, 1.0f, 0.5f, 0.5f}, -0.5f, 1.0f},
        {"earliest start, latest stop", {0.2f, -0.3f, 0.0f, 0.1f}, {0.4f, 0.5f, 0.9f, 0.6f}, -0.3f, 0.9f},
        // Every start at or past every stop: no span; the whole curve, not a mirror of it.
        {"no span", {0.5f, 0.5f, 0.6f, 0.5f}, {0.5f, 0.2f, -0.5f, 0.0f}, -1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 4; ++k)
        {
            plugin->setParameter(189 + 12 * k, c.starts[k]);
            plugin->setParameter(190 + 12 * k, c.stops[k]);
        }
        float lo = 0.0f, hi = 0.0f;
        view.visibleRange(lo, hi);
        EXPECT_FLOAT_EQ(lo, c.lo);
        EXPECT_FLOAT_EQ(hi, c.hi);
        COffscreenContext context(nullptr, 136, 97, CColor{0, 0, 0, 255});
        view.paint(&context, 0, 0);  // draws without dividing by zero
    }
}

TEST_F(ViewsTest, TheSmallViewCachesQuantisedCurvesAndChoosesTheEditedRecorder)
{
    open();
    float* curve = plugin->GetCurve(1);
    for (int i = 0; i < 384; ++i)
        CurvePoints::Store(curve, i, static_cast<float>(i) / 400.0f);
    AutomationSmallCurveView view(facade, 136, 97);
    EXPECT_FLOAT_EQ(view.cachedCurve(1)[30], 30.0f / 400.0f);
    plugin->setParameter(kParamCourbe2Quant, 7.0f); // 2 divisions: steps of 24
    EXPECT_EQ(view.divisions(1), 2);
    for (int i : {0, 23, 24, 47, 383})
        EXPECT_FLOAT_EQ(view.cachedCurve(1)[static_cast<std::size_t>(i)], static_cast<float>((i / 24) * 24) / 400.0f) << i;
    // On a whole index the cached (quantised) value; between two, the live curve interpolated.
    EXPECT_FLOAT_EQ(view.ValueAt(1, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(view.ValueAt(1, 1.0f), 360.0f / 400.0f);
    EXPECT_NEAR(view.ValueAt(1, 0.0f), 191.5f / 400.0f, 1e-5);

    view.setShownCurve(6);
    EXPECT_EQ(view.getShownCurve(), 2);
    EXPECT_EQ(facade->currentCurve, 2);

    // A click asks for the curve editor whichever recorder shows; a disabled view ignores it.
    RecordingReceptor asked;
    gui->addParameterListener(237, &asked);
    EXPECT_TRUE(view.mousePressed(10, 10, 2));
    EXPECT_EQ(asked.got, std::vector<std::string>{"237=1.00"});
    view.setEnabled(false);
    EXPECT_FALSE(view.mousePressed(10, 10, 2));
    EXPECT_EQ(asked.got.size(), 1u);
    gui->removeParameterListener(&asked);

    // Its registrations go with it.
    const std::size_t before = gui->getParameterListenerCount(kParamCourbe1Recorder);
    {
        AutomationSmallCurveView another(facade, 136, 97);
        EXPECT_EQ(gui->getParameterListenerCount(kParamCourbe1Recorder), before + 1);
    }
    EXPECT_EQ(gui->getParameterListenerCount(kParamCourbe1Recorder), before);
}

TEST_F(ViewsTest, TheSmallViewDrawsTheTrailOfAPlayingVoiceOnly)
{
    open();
    float* curve = plugin->GetCurve(0);
    for (int i = 0; i < 384; ++i)
        CurvePoints::Store(curve, i, 0.6f * std::sin(static_cast<float>(i) * 0.03f));
    plugin->setParameter(kParamOnMotionRecorder, 1.0f);
    plugin->setParameter(kParamCourbe1Dest, 3.0f);
    for (int k = 0; k < 4; ++k)
    {
        plugin->setParameter(189 + 12 * k, -1.0f);
        plugin->setParameter(190 + 12 * k, -0.5f);  // the view shows indices 0..96
    }
    AutomationSmallCurveView view(facade, 136, 97);
    view.setShownCurve(0);
    auto redPixels = [&](const char* png) {
        COffscreenContext context(nullptr, 136, 97, CColor{0, 0, 0, 255});
        view.paint(&context, 0, 0);
        const juce::Image& image = vstgui_juce::imageOf(context);
        if (png != nullptr)
            savePng(image, png);
        int n = 0;
        for (int y = 0; y < 97; ++y)
            for (int x = 0; x < 136; ++x)
            {
                const auto c = image.getPixelAt(x, y);
                n += (c.getRed() > 180 && c.getGreen() < 40 && c.getBlue() < 40) ? 1 : 0;
            }
        return n;
    };
    render(10);
    EXPECT_EQ(redPixels(nullptr), 0) << "idle voices draw no trail";
    plugin->TraitEvenement(60, 100, 0);
    render(201 * 8 + 1);
    EXPECT_GT(redPixels("small-curve-view-trail.png"), 6);
    plugin->TraitEvenement(60, 0, 0);
}

TEST_F(ViewsTest, ThePadStartsWhereTheSoundHasItsPointsAndDragsOnItsPixelGrid)
{
    open();
    plugin->setParameter(kParamFormantAX, 0.5f); // A at (54, 19)
    plugin->setParameter(kParamFormantAY, 0.2f);
    plugin->setParameter(kParamFormantUX, 0.3f); // U at (32, 19)
    plugin->setParameter(kParamFormantUY, 0.2f);
    plugin->setParameter(kParamFormantListenerX, 0.8f); // the listener at (87, 76)
    plugin->setParameter(kParamFormantListenerY, 0.8f);
    auto pad = makePad();
    EXPECT_EQ(pad->getWidth(), 106);
    EXPECT_EQ(pad->getHeight(), 93);
    EXPECT_EQ(pad->getCentreX(0), 54.0f);
    EXPECT_EQ(pad->getCentreY(0), 19.0f);
    EXPECT_EQ(pad->getCentreX(4), 32.0f);
    EXPECT_EQ(pad->getCentreX(5), 87.0f);

    RecordingReceptor section;
    gui->addParameterListener(244, &section);
    struct Case
    {
        const char* name;
        int pressX, pressY;
        int dragX, dragY;
        int point;
        float u, v;  // the values stored after the drag
    };
    const Case cases[] = {
        // A click on A without moving sends its place on the grid: 0.5 comes back as 54/109.
        {"click on A", 54, 19, 54, 19, 0, 54.0f / 109.0f, 19.0f / 95.0f},
        {"drag A by its edge", 60, 24, 70, 30, 0, 64.0f / 109.0f, 25.0f / 95.0f},
        {"click on empty ground moves the listener", 10, 80, 10, 80, 5, 10.0f / 109.0f, 80.0f / 95.0f},
        {"past the edges", 12, 80, 300, -40, 5, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        section.got.clear();
        pad->mousePressed(c.pressX, c.pressY, 2);
        EXPECT_EQ(pad->getHeldPoint(), c.point);
        pad->mouseDragged(c.dragX, c.dragY);
        pad->mouseReleased(c.dragX, c.dragY);
        EXPECT_EQ(pad->getHeldPoint(), -1);
        const int xId = ADragableFormantGrid::xParameter(c.point);
        EXPECT_NEAR(plugin->getParameter(xId), c.u, 1e-6);
        EXPECT_NEAR(plugin->getParameter(xId + 1), c.v, 1e-6);
        ASSERT_FALSE(section.got.empty());
        EXPECT_EQ(section.got.back(), "244=0.00");
        // The value handed back puts the point on the pixel it was dragged to.
        EXPECT_EQ(pad->getCentreX(c.point), std::round(c.u * 109.0f));
    }
    gui->removeParameterListener(&section);

    // Overlapping boxes: the listener before the vowels, U before A.
    plugin->setParameter(kParamFormantAX, 50.0f / 109.0f);
    plugin->setParameter(kParamFormantAY, 50.0f / 95.0f);
    plugin->setParameter(kParamFormantUX, 55.0f / 109.0f);
    plugin->setParameter(kParamFormantUY, 50.0f / 95.0f);
    plugin->setParameter(kParamFormantListenerX, 61.0f / 109.0f);
    plugin->setParameter(kParamFormantListenerY, 50.0f / 95.0f);
    struct Priority
    {
        int x;
        int point;
    };
    for (const Priority& p : {Priority{52, 4}, Priority{45, 0}, Priority{58, 5}, Priority{53, 4}})
    {
        SCOPED_TRACE(p.x);
        pad->mousePressed(p.x, 50, 2);
        EXPECT_EQ(pad->getHeldPoint(), p.point);
        pad->mouseReleased(p.x, 50);
    }

    // Registrations: 186, the pad's own id, the ten vowel coordinates and the listener; withdrawn
    // when the pad goes.
    const std::size_t ticks = gui->getParameterListenerCount(kParamOpenPageTick);
    const std::size_t total = gui->getParameterListenerCount();
    pad.reset();
    EXPECT_EQ(gui->getParameterListenerCount(kParamOpenPageTick), ticks - 1);
    EXPECT_EQ(gui->getParameterListenerCount(), total - 14);
}

TEST_F(ViewsTest, WithTheFormantLfoOnTheListenerTurnsWhileTheEngineRenders)
{
    open();
    plugin->setParameter(kParamOnFormantFilter, 1.0f); // the vocal filter
    plugin->setParameter(kParamFormantListenerX, 0.8f);
    plugin->setParameter(kParamFormantListenerY, 0.5f);
    plugin->setParameter(kParamFormantLfoRate, 0.9f);
    plugin->setParameter(kParamFormantLfoOn, 1.0f); // its LFO
    auto pad = makePad();
    render(4);
    float x0 = 0, y0 = 0, r0 = 0;
    facade->GetFormantPointPos(5, &x0, &y0);
    facade->GetFormantPointRadius(&r0);
    EXPECT_NEAR(r0, 0.3f, 0.02f);

    auto paintPad = [&](const char* png) {
        COffscreenContext context(nullptr, 106, 93, CColor{0, 0, 0, 255});
        pad->paint(&context, 0, 0);
        juce::Image image = vstgui_juce::imageOf(context).createCopy();
        if (png != nullptr)
            savePng(image, png);
        return image;
    };
    auto barCentre = [](const juce::Image& image) {
        float sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt(x, y);
                if (c.getRed() > 200 && c.getGreen() < 50 && c.getBlue() < 50)
                {
                    sx += static_cast<float>(x);
                    sy += static_cast<float>(y);
                    ++n;
                }
            }
        return n > 0 ? juce::Point<float>(sx / static_cast<float>(n), sy / static_cast<float>(n)) : juce::Point<float>(-1, -1);
    };
    const juce::Point<float> before = barCentre(paintPad("vowel-pad-before.png"));
    render(300);
    float x1 = 0, y1 = 0, r1 = 0;
    facade->GetFormantPointPos(5, &x1, &y1);
    facade->GetFormantPointRadius(&r1);
    const juce::Point<float> after = barCentre(paintPad("vowel-pad-after.png"));
    EXPECT_GT(std::hypot(x1 - x0, y1 - y0), 0.02f) << "the listener moved without any parameter changing";
    EXPECT_NEAR(std::hypot(x1 - 0.5f, y1 - 0.5f), r0, 0.01f) << "at the same distance from the middle";
    EXPECT_FLOAT_EQ(r1, r0);
    ASSERT_GE(before.x, 0.0f);
    ASSERT_GE(after.x, 0.0f);
    EXPECT_GT(before.getDistanceFrom(after), 1.5f) << "the red bar moved";
    EXPECT_NEAR(after.x, 109.0f * x1, 2.5f);
    EXPECT_NEAR(after.y, 95.0f * y1, 2.5f);
}

// A host restores a session whose chunk holds curves with 1e6 between ordinary points, and 1e38,
// infinities and NaNs; the user clicks the front page's band to see the open page. The editor
// shows it at once, its small curve view drawing the curves as held to -1..1 (a point that is
// not finite as 0), pixel for pixel as a chunk of those held curves shows them. The session runs
// in a child process with a time limit that only a hung editor reaches (one idle took 202 s, or
// never ended).
TEST_F(ViewsTest, AnEditorShowsASoundWithDamagedCurvesAtOnce)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float damaged[4][4] = {{0.3f, 1e6f, 0.3f, 1e6f},
                                 {0.2f, std::numeric_limits<float>::quiet_NaN(), kInf, 1e38f},
                                 {-0.3f, -1e6f, 0.1f, -1e38f},
                                 {-kInf, 0.4f, -0.2f, 1e6f}};
    auto chunkOf = [&](bool held) {
        ParamProgramme record{};
        record.setToDefault();
        record.ON_MOTION_RECORDER = 1.0f;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < ParamMotionRecorder::kPoints; ++i)
            {
                const float v = damaged[k][i % 4];
                record.Courbe[k].curve[i] = !held ? v : (std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f);
            }
        return record;
    };
    // The open page's curve view after the session, as PNG bytes.
    auto session = [&](bool held, const char* png) {
        return runInChild(
            [&] {
                makePlugin();
                if (plugin == nullptr || !edit()->openOffscreen())
                    return std::string("no editor");
                TestClock::set(100000);
                ParamProgramme chunk = chunkOf(held);
                dispatch(effSetChunk, 0, static_cast<VstIntPtr>(sizeof chunk), &chunk);
                KleoVarnVpanel* main = edit()->getMainPanel();
                AComponent* band = main->getClosedPage();
                CPoint at(band->getAbsolutePosX(true) + 500, band->getAbsolutePosY(true) + 30);
                frame()->onMouseDown(at, kLButton);
                frame()->onMouseUp(at, kLButton);
                for (int i = 0; i < 30 && main->getAnimationFrame() != KleoVarnVpanel::kOpenFrame; ++i)
                {
                    TestClock::advance(100);
                    main->idle();
                    idle();
                }
                if (main->getAnimationFrame() != KleoVarnVpanel::kOpenFrame)
                    return std::string("the open page did not show");
                const juce::Image view = cut(PanelMouseTest::render(png), main->getOpenPage()->getCurveView()).createCopy();
                juce::MemoryOutputStream bytes;
                juce::PNGImageFormat().writeImageToStream(view, bytes);
                return bytes.toString().isEmpty() ? std::string("no picture")
                                                  : std::string(static_cast<const char*>(bytes.getData()), bytes.getDataSize());
            },
            std::chrono::seconds(120));
    };
    const auto shown = session(false, "editor-damaged-curves");
    ASSERT_TRUE(shown.has_value()) << "the editor was still drawing after two minutes";
    const auto reference = session(true, "editor-held-curves");
    ASSERT_TRUE(reference.has_value());
    ASSERT_GT(shown->size(), 100u) << *shown;
    EXPECT_TRUE(*shown == *reference) << "the view differs from the held curves'";
}
