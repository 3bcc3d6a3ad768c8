/*
 * Draws the arrows of a running morph over the view it was given. init joins the view, start shows
 * the overlay at a press, update moves the arrow ends and stop hides it. paint reads the source
 * points through a pointer, so they must live as long as the overlay draws.
 */
#include "CMorpherArrowsComponent.h"

CMorpherArrowsComponent::CMorpherArrowsComponent()
{
    setVisible(false);
    // A drawing over the view only: the view keeps every click.
    setInterceptsMouseClicks(false, false);
}

void CMorpherArrowsComponent::init(juce::Component* view, const std::array<juce::Point<float>, 4>* positions)
{
    m_view = view;
    m_positions = positions;
    setVisible(false);
    if (view != nullptr)
        view->addChildComponent(this);
}

void CMorpherArrowsComponent::start(juce::Point<float> point, int mask)
{
    m_mask = mask;
    // Covering the whole view makes its coordinates the overlay's own.
    if (m_view != nullptr)
        setBounds(0, 0, m_view->getWidth(), m_view->getHeight());
    setVisible(true);
    m_start = point;
    m_current = point;
}

void CMorpherArrowsComponent::update(juce::Point<float> point)
{
    m_current = point;
    repaint();
}

void CMorpherArrowsComponent::stop()
{
    setVisible(false);
}

void CMorpherArrowsComponent::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::red);
    if (m_positions != nullptr)
        for (int i = 0; i < 4; ++i)
            if ((m_mask & (1 << i)) != 0)
            {
                const auto& p = (*m_positions)[static_cast<std::size_t>(i)];
                drawArrow(g, p.x, p.y, m_current.x, m_current.y, 1.0f);
            }
    g.setColour(juce::Colours::green);
    drawArrow(g, m_start.x, m_start.y, m_current.x, m_current.y, 1.0f);
}

void CMorpherArrowsComponent::drawArrow(juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness)
{
    // From x 0 to 100 the head ends at 50 and the rest starts at 49, so the halves overlap without
    // a gap.
    g.drawArrow(juce::Line<float>(x1, y1, (x1 + x2) * 0.5f, (y1 + y2) * 0.5f), thickness, 8.0f, 10.0f);
    g.drawLine(x1 + (x2 - x1) * 0.49f, y1 + (y2 - y1) * 0.49f, x2, y2, thickness);
}
