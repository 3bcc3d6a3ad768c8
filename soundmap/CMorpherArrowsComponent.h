#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The transparent overlay of a morph: while the mouse is held, red arrows from every source
// to the pointer and a green one from the press to the pointer.
class CMorpherArrowsComponent : public juce::Component
{
public:
    CMorpherArrowsComponent();

    // Joins `view` as a hidden child; `positions` are the four source points of the view.
    void init(juce::Component* view, const std::array<juce::Point<float>, 4>* positions);
    void start(juce::Point<float> point, int mask);
    void update(juce::Point<float> point);
    void stop();

    void paint(juce::Graphics& g) override;

    // An arrow whose head sits halfway and points to (x2, y2), the line running on to the end.
    static void drawArrow(juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness);

    juce::Point<float> getStartPoint() const { return m_start; }
    juce::Point<float> getCurrentPoint() const { return m_current; }
    int getMask() const { return m_mask; }

private:
    juce::Component* m_view = nullptr;
    const std::array<juce::Point<float>, 4>* m_positions = nullptr;
    juce::Point<float> m_start;
    juce::Point<float> m_current;
    int m_mask = 0;
};
