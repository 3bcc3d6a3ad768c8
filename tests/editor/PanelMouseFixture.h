#pragma once

// Mouse through the frame host of an opened editor, and the host's view of the gestures.

#include "AFrame.h"
#include "EditorTestSupport.h"
#include "VSTGUIDefs.h"
#include "WidgetTestSupport.h"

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

    TestClock clock;
    long held = 0;
};

} // namespace kleo::test
