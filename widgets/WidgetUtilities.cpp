/*
 * Helpers for colours, titles and rectangles, plus a clock and pointer control. HSL2RGB gets each
 * channel from Hue_2_RGB, shifting the hue by a third for red and blue. The one piece of shared
 * state is an atomic function pointer: setMillisClock stores it, and getTimeMillis calls it or,
 * when it is null, reads the steady clock.
 */
#include "WidgetUtilities.h"

#include "CDrawContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>

CColor MakeCColor(int r, int g, int b, int a)
{
    return CColor{static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b),
                  static_cast<unsigned char>(a)};
}

void drawWindowTitle(CDrawContext* context, const char* title, const CRect& box, double maxRight)
{
    const CCoord width = context->getStringWidth(title);
    if (width <= box.width())
    {
        context->drawString(title, box, false, kCenterText);
        return;
    }
    // Never left of box.right: for a box from 10 to 60, width 80 and maxRight 85, min(85, 92)
    // gives 85; a maxRight of 40 leaves 60.
    const CCoord right = std::max(box.right, std::min(static_cast<CCoord>(maxRight), box.left + width + 2));
    context->drawString(title, CRect(box.left, box.top, right, box.bottom), false, kLeftText);
}

float Hue_2_RGB(float m1, float m2, float h)
{
    // One wrap is enough, since HSL2RGB moves a hue in 0..1 by a third at most.
    if (h < 0.0f)
        h += 1.0f;
    if (h > 1.0f)
        h -= 1.0f;
    if (6.0f * h < 1.0f)
        return m1 + (m2 - m1) * 6.0f * h;
    if (2.0f * h < 1.0f)
        return m2;
    if (3.0f * h < 2.0f)
        return m1 + (m2 - m1) * (0.6666667f - h) * 6.0f;
    return m1;
}

CColor HSL2RGB(float h, float s, float l)
{
    // Whole part, low eight bits: what a byte keeps of the value.
    auto byte = [](float v) { return static_cast<unsigned char>(static_cast<int>(v)); };
    if (s == 0.0f)
    {
        const unsigned char grey = byte(l * 255.0f);
        return CColor{grey, grey, grey, 0};
    }
    // m2 is the highest channel level and m1 the lowest: h 0, s 1, l 0.5 gives 1 and 0, hence red
    // (255, 0, 0).
    const float m2 = l < 0.5f ? l * (1.0f + s) : (l + s) - s * l;
    const float m1 = 2.0f * l - m2;
    return CColor{byte(255.0f * Hue_2_RGB(m1, m2, h + 0.33333334f)), byte(255.0f * Hue_2_RGB(m1, m2, h)),
                  byte(255.0f * Hue_2_RGB(m1, m2, h - 0.33333334f)), 0};
}

void unionRect(CRect& a, CRect b)
{
    // Tested before the min and max, which would stretch the box to an empty rectangle's position.
    if (a.isEmpty())
    {
        a = b;
        return;
    }
    if (b.isEmpty())
        return;
    a.left = std::min(a.left, b.left);
    a.top = std::min(a.top, b.top);
    a.right = std::max(a.right, b.right);
    a.bottom = std::max(a.bottom, b.bottom);
}

CRect operator&(CRect a, CRect b)
{
    if (a.isEmpty() || b.isEmpty())
        return CRect(-1, -1, -1, -1);
    // Spans 0..10 and 20..30 give left 20 and right 10, so callers must check for emptiness.
    return CRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom));
}

namespace
{
std::atomic<MillisClock> testClock{nullptr};
}

void setMillisClock(MillisClock clock)
{
    testClock.store(clock);
}

extern "C" long getTimeMillis()
{
    // Loaded once, so a concurrent reset to null cannot fall between test and call.
    if (MillisClock clock = testClock.load(std::memory_order_relaxed))
        return clock();
    using namespace std::chrono;
    return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

extern "C" void showMousePointer()
{
    juce::Desktop::getInstance().getMainMouseSource().revealCursor();
}

extern "C" void hideMousePointer()
{
    juce::Desktop::getInstance().getMainMouseSource().hideCursor();
}
