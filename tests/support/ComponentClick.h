#pragma once

// A press and release of the left button at the middle of a component, through its window's peer
// as the window system delivers them (a button's click is handled within the release).
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace kleo::test
{
inline void click(juce::Component& target)
{
    juce::ComponentPeer* peer = target.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto at = peer->globalToLocal(target.localPointToGlobal(target.getLocalBounds().getCentre()).toFloat());
    const auto now = juce::Time::currentTimeMillis();
    using Source = juce::MouseInputSource;
    peer->handleMouseEvent(Source::InputSourceType::mouse, at, juce::ModifierKeys(), Source::defaultPressure,
                           Source::defaultOrientation, now);
    peer->handleMouseEvent(Source::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                           Source::defaultPressure, Source::defaultOrientation, now + 1);
    peer->handleMouseEvent(Source::InputSourceType::mouse, at, juce::ModifierKeys(), Source::defaultPressure,
                           Source::defaultOrientation, now + 2);
}
}  // namespace kleo::test
