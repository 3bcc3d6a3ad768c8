#pragma once

#include "PresetMapButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

struct CPresetCacheEntry;

// What a viewport tells its navigator: it scrolled, or it got other content.
class ViewportListener
{
public:
    virtual void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) = 0;
    virtual void viewedComponentChanged(juce::Component* newComponent) = 0;

protected:
    ~ViewportListener() = default;
};

// A viewport that reports its scrolling and its content changes to ViewportListeners.
class ListeningViewport : public juce::Viewport
{
public:
    using juce::Viewport::Viewport;
    void addViewportListener(ViewportListener* listener) { m_listeners.add(listener); }
    void removeViewportListener(ViewportListener* listener) { m_listeners.remove(listener); }

    void visibleAreaChanged(const juce::Rectangle<int>& area) override;
    void viewedComponentChanged(juce::Component* component) override;

private:
    juce::ListenerList<ViewportListener> m_listeners;
};

// An overview of a viewport's content: a thumbnail (the content's own painting, children left
// out, taken once 500 ms after the last size change) with a red frame around the part the viewport
// shows. Dragging the frame scrolls the viewport.
class ViewportNavigator : public juce::Component,
                          public ViewportListener,
                          public juce::ComponentListener,
                          public juce::Timer
{
public:
    static constexpr int kRefreshMs = 500;

    explicit ViewportNavigator(juce::Viewport* viewport);
    ~ViewportNavigator() override;

    void setViewedViewport(juce::Viewport* viewport);
    juce::Viewport* getViewedViewport() const { return m_viewport; }
    bool isPointInsideCurrentViewArea(float x, float y) const;
    void updateViewPosition();
    void updateSnapshot();

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void viewedComponentChanged(juce::Component* newComponent) override;
    void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;
    void timerCallback() override;

    // Fractions of the content's width and height.
    juce::Rectangle<float> getVisibleArea() const { return m_area; }
    const juce::Image& getThumbnail() const { return m_thumbnail; }
    bool isDragging() const { return m_dragStart.x >= 0.0f; }

private:
    void detach();
    void updateCursor(juce::Point<float> p);

    juce::Viewport* m_viewport = nullptr;
    juce::Component* m_content = nullptr;  // the content we listen to
    juce::Image m_thumbnail;
    juce::Rectangle<float> m_area;
    juce::Point<float> m_dragStart{-1.0f, -1.0f};
};

// The map's overview, with a red-outlined marker where the current preset lies.
class CMapNavigator : public ViewportNavigator
{
public:
    static constexpr int kMarkerSize = 9;

    explicit CMapNavigator(juce::Viewport* viewport);
    ~CMapNavigator() override;

    void highlightPreset(const CPresetCacheEntry* entry);
    PresetMapButton& getMarker() { return *m_marker; }

private:
    std::unique_ptr<PresetMapButton> m_marker;
};
