#pragma once

// A press and release of the left button at the middle (or a point) of a component, through its
// window's peer as the window system delivers them (a button's click is handled within the
// release), and a move of the pointer the same way.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace kleo::test
{
// The pointer moved (no button held) to a point of a component, through its window's peer.
inline void moveTo(juce::Component& target, juce::Point<int> point)
{
    juce::ComponentPeer* peer = target.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto at = peer->globalToLocal(target.localPointToGlobal(point).toFloat());
    using Source = juce::MouseInputSource;
    peer->handleMouseEvent(Source::InputSourceType::mouse, at, juce::ModifierKeys(), Source::defaultPressure,
                           Source::defaultOrientation, juce::Time::currentTimeMillis());
}

// A press and release of the left button at a point of a component.
inline void click(juce::Component& target, juce::Point<int> point)
{
    juce::ComponentPeer* peer = target.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto at = peer->globalToLocal(target.localPointToGlobal(point).toFloat());
    const auto now = juce::Time::currentTimeMillis();
    using Source = juce::MouseInputSource;
    peer->handleMouseEvent(Source::InputSourceType::mouse, at, juce::ModifierKeys(), Source::defaultPressure,
                           Source::defaultOrientation, now);
    peer->handleMouseEvent(Source::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                           Source::defaultPressure, Source::defaultOrientation, now + 1);
    peer->handleMouseEvent(Source::InputSourceType::mouse, at, juce::ModifierKeys(), Source::defaultPressure,
                           Source::defaultOrientation, now + 2);
}

inline void click(juce::Component& target)
{
    click(target, target.getLocalBounds().getCentre());
}
}  // namespace kleo::test
