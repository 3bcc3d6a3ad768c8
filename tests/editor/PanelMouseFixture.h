#pragma once

// Mouse through the frame host of an opened editor, and the host's view of the gestures.

#include "AFrame.h"
#include "ASwitch.h"
#include "ASwitchStyle.h"
#include "CFrame.h"
#include "EditorTestSupport.h"
#include "KleoVarnVGuiInterface.h"
#include "PanelLayout.h"
#include "VSTGUIDefs.h"
#include "VSTGUIJuce.h"
#include "WidgetTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kleo::test
{
struct Gesture
{
    VstInt32 opcode;
    VstInt32 index;
    bool operator==(const Gesture&) const = default;
};

class PanelMouseTest : public EditorTest
{
protected:
    void openEditor()
    {
        makePlugin();
        ASSERT_TRUE(edit()->openOffscreen());
        TestClock::set(100000);
        host.calls.clear();
    }
    AFrame* frame() { return edit()->getWidgetFrame(); }
    // Mouse calls at (x, y) within a component, through the frame host.
    CPoint at(AComponent* c, int x, int y) { return CPoint(c->getAbsolutePosX(true) + x, c->getAbsolutePosY(true) + y); }
    void press(AComponent* c, int x, int y, long buttons = kLButton)
    {
        CPoint p = at(c, x, y);
        frame()->onMouseDown(p, buttons);
        held = buttons;
    }
    void drag(AComponent* c, int x, int y)
    {
        CPoint p = at(c, x, y);
        frame()->onMouseMoved(p, held);
    }
    void release(AComponent* c, int x, int y)
    {
        CPoint p = at(c, x, y);
        frame()->onMouseUp(p, held);
    }
    // Press in the middle, drag 40 pixels up, release.
    void dragUp(AComponent* c, long buttons = kLButton)
    {
        const int cx = c->getWidth() / 2;
        const int cy = c->getHeight() / 2;
        press(c, cx, cy, buttons);
        drag(c, cx, cy - 20);
        drag(c, cx, cy - 40);
        release(c, cx, cy - 40);
    }
    // The host's gesture and automation calls, in order.
    std::vector<Gesture> gestures()
    {
        std::vector<Gesture> out;
        for (const auto& c : host.calls)
            if (c.opcode == audioMasterBeginEdit || c.opcode == audioMasterEndEdit || c.opcode == audioMasterAutomate)
                if (out.empty() || c.opcode != audioMasterAutomate || !(out.back() == Gesture{c.opcode, c.index}))
                    out.push_back({c.opcode, c.index});
        host.calls.clear();
        return out;
    }
    // A knob's linear drag, whatever the host.
    void linearKnobs() { dispatch(effSetEditKnobMode, 0, 2); }

    // The editor as a host shows it, after the idles that draw what changed; kept as a PNG when
    // named.
    juce::Image render(const std::string& name = {})
    {
        APanel* root = frame()->getContentPanel();
        for (int i = 0; i < 3 || (i < 12 && !root->isUpToDate()); ++i)
        {
            frame()->idle(0, 0);
            edit()->getCFrame()->updateBackingImage();
        }
        juce::Image image = vstgui_juce::renderFrame(*edit()->getCFrame());
        if (!name.empty())
        {
            const std::filesystem::path dir = KLEO_PNG_DIR;
            std::filesystem::create_directories(dir);
            juce::File file(juce::String((dir / (name + ".png")).string()));
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        return image;
    }
    // The pixels of a component in an editor image.
    static juce::Image cut(const juce::Image& image, AComponent* c)
    {
        return image.getClippedImage(
            {c->getAbsolutePosX(true), c->getAbsolutePosY(true), c->getWidth(), c->getHeight()});
    }
    static bool samePixels(const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    }

    // A switch of a panel's layout row: placed, styled and bound as the row says; each value of
    // its parameter shows its position's frame, each position looks different on screen, and a
    // click through the frame host advances one position (the last wraps to the first) without
    // a gesture for the host.
    void checkSwitchRow(ASwitch* sw, const kleo::editor::PanelControl& row)
    {
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->getX(), row.x);
        EXPECT_EQ(sw->getY(), row.y);
        EXPECT_EQ(sw->getParameterIndex(), row.param);
        ASSERT_EQ(sw->getStyle(), KleoVarnVGuiInterface::getSwitchStyle(row.style));
        EXPECT_EQ(sw->getWidth(), sw->getStyle()->width);
        EXPECT_EQ(sw->getHeight(), sw->getStyle()->height);
        EXPECT_TRUE(sw->isAssignable());
        const int n = sw->getStyle()->positions;
        ASSERT_GE(n, 2);
        const bool reversed = sw->getStyle()->reversed;
        std::vector<juce::Image> looks;
        for (int p = 0; p < n; ++p)
        {
            plugin->setParameter(row.param, (static_cast<float>(p) + 0.5f) / static_cast<float>(n));
            idle();
            EXPECT_EQ(sw->getDrawnFrame(), reversed ? n - 1 - p : p) << "position " << p;
            looks.push_back(cut(render(), sw).createCopy());
            for (int q = 0; q < p; ++q)
                EXPECT_FALSE(samePixels(looks[static_cast<std::size_t>(q)], looks.back()))
                    << "positions " << q << " and " << p << " look the same";
        }
        host.calls.clear();
        for (int click = 0; click < n; ++click)
        {
            const int before = ASwitch::positionFrame(plugin->getParameter(row.param), n, false);
            press(sw, sw->getWidth() / 2, sw->getHeight() / 2);
            release(sw, sw->getWidth() / 2, sw->getHeight() / 2);
            EXPECT_EQ(ASwitch::positionFrame(plugin->getParameter(row.param), n, false), (before + 1) % n)
                << "click " << click;
        }
        EXPECT_TRUE(gestures().empty()) << "switch " << row.param << " brackets no host gesture";
    }

    TestClock clock;
    long held = 0;
};

} // namespace kleo::test
