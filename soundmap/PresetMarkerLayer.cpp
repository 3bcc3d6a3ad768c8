/*
 * Draws the map's markers in one component and turns mouse events into hover, press and click. The
 * constructor makes one marker per cache entry; zoom, type filter and highlighting then change
 * only its bounds and flags. paint copies cached sprites in vector order, and markerAt searches
 * the other way round, so the marker found is the one seen on top. The mouse handlers share
 * m_hovered and m_pressed, indices into m_markers with -1 for none. Markers point into the entries
 * vector, which must outlive the layer and not reallocate.
 */
#include "PresetMarkerLayer.h"

#include "CPresetCacheEntry.h"
#include "PresetMapButton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Bits that add up to a look from 0 to 7, the last index of a sprite's slot; kLooks must cover
// every combination.
constexpr int kOver = 1;
constexpr int kDown = 2;
constexpr int kHighlighted = 4;

juce::Rectangle<int> placed(const CPresetCacheEntry& e, float zoom, int side)
{
    // The casts drop the fraction: at zoom 1.5 an entry at x = 33 lands on 49.
    return {static_cast<int>(zoom * e.x), static_cast<int>(zoom * e.y), side, side};
}
}  // namespace

int MapMarker::getType() const
{
    const int type = entry != nullptr ? entry->instType : 0;
    return type >= 0 && type < PresetMapButton::kTypes ? type : 0;
}

juce::String MapMarker::getTooltip() const
{
    if (entry == nullptr)
        return {};
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    return juce::String::fromUTF8(entry->name, static_cast<int>(strnlen(entry->name, sizeof entry->name)));
}

PresetMarkerLayer::PresetMarkerLayer(const std::vector<CPresetCacheEntry>& entries)
    : m_sprites(static_cast<std::size_t>(PresetMapButton::kTypes * (kMaxSide + 1) * kLooks))
{
    m_markers.reserve(entries.size());
    for (const auto& entry : entries)
        m_markers.push_back({&entry, placed(entry, 1.0f, PresetMapButton::kSize), true, false});
    setOpaque(false);
    setPaintingIsUnclipped(false);
}

void PresetMarkerLayer::setZoomFactor(float zoom)
{
    // A zoom that is zero, negative or not finite leaves the last placement as it was.
    if (!std::isfinite(zoom) || zoom <= 0.0f)
        return;
    // Zoom 0.5 gives 8 pixels, 1.5 gives 24, and 2 or more stays at 32, the largest side the
    // sprite table has room for. Below 1/16 the side is 0 and the marker is neither drawn nor hit.
    const int side = std::max(0, std::min(static_cast<int>(zoom * 16.0f), kMaxSide));
    for (auto& marker : m_markers)
        marker.bounds = placed(*marker.entry, zoom, side);
    repaint();
}

void PresetMarkerLayer::updateInstVisibility(int mask)
{
    // Bit n stands for type n, so a mask of 5 shows types 0 and 2.
    for (auto& marker : m_markers)
        marker.visible = (mask & (1 << marker.getType())) != 0;
    // A marker that has just been hidden must not go on supplying the tooltip.
    if (m_hovered >= 0 && !m_markers[static_cast<std::size_t>(m_hovered)].visible)
        m_hovered = -1;
    repaint();
}

void PresetMarkerLayer::highlightPresets(const CPresetCacheEntry* const* entries, int count, bool show)
{
    for (auto& marker : m_markers)
    {
        // Starting from false makes each call replace the previous highlighting; a null list or a
        // count of 0 clears it. Entries are matched by address, not by content.
        bool on = false;
        for (int i = 0; i < count && entries != nullptr; ++i)
            if (entries[i] != nullptr && entries[i] == marker.entry)
                on = true;
        marker.highlighted = on;
        // Overrides the type filter for this marker until updateInstVisibility next runs.
        if (on && show)
            marker.visible = true;
    }
    repaint();
}

int PresetMarkerLayer::markerAt(juce::Point<int> point) const
{
    // Backwards, because paint draws later markers over earlier ones. The whole square counts as a
    // hit, including the corners its shape leaves empty.
    for (std::size_t i = m_markers.size(); i-- > 0;)
        if (m_markers[i].visible && m_markers[i].bounds.contains(point))
            return static_cast<int>(i);
    return -1;
}

bool PresetMarkerLayer::hitTest(int x, int y)
{
    return markerAt({x, y}) >= 0;
}

const juce::Image& PresetMarkerLayer::sprite(int type, int side, int look)
{
    // Type 2, side 16, look 5 gives (2 * 33 + 16) * 8 + 5 = 661. The vector is never resized after
    // construction, so the returned reference stays valid.
    const std::size_t slot = static_cast<std::size_t>((type * (kMaxSide + 1) + side) * kLooks + look);
    juce::Image& image = m_sprites[slot];
    if (!image.isValid())
    {
        image = juce::Image(juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        PresetMapButton::paintMarker(g, static_cast<float>(side), static_cast<float>(side), type, (look & kOver) != 0,
                                     (look & kDown) != 0, (look & kHighlighted) != 0);
    }
    return image;
}

void PresetMarkerLayer::paint(juce::Graphics& g)
{
    const juce::Rectangle<int> clip = g.getClipBounds();
    for (std::size_t i = 0; i < m_markers.size(); ++i)
    {
        const MapMarker& marker = m_markers[i];
        const auto& r = marker.bounds;
        // Also keeps a side of 0 away from sprite, which could not make a valid image of it.
        if (!marker.visible || r.getWidth() <= 0 || !r.intersects(clip))
            continue;
        const int index = static_cast<int>(i);
        int look = marker.highlighted ? kHighlighted : 0;
        if (index == m_hovered)
            look |= kOver;
        if (index == m_pressed && m_pressedLook)
            look |= kDown;
        g.drawImageAt(sprite(marker.getType(), r.getWidth(), look), r.getX(), r.getY());
    }
}

void PresetMarkerLayer::repaintMarker(int index)
{
    if (index >= 0 && index < static_cast<int>(m_markers.size()))
        repaint(m_markers[static_cast<std::size_t>(index)].bounds);
}

void PresetMarkerLayer::setHovered(int index)
{
    if (index == m_hovered)
        return;
    // Both the marker being left and the one being entered change their look, and only these two
    // areas are redrawn.
    repaintMarker(m_hovered);
    m_hovered = index;
    repaintMarker(m_hovered);
}

void PresetMarkerLayer::setPressedLook(bool down)
{
    if (down == m_pressedLook)
        return;
    m_pressedLook = down;
    // Redraws through m_pressed, so callers must have that index in place when they call.
    repaintMarker(m_pressed);
}

void PresetMarkerLayer::mouseEnter(const juce::MouseEvent& e)
{
    setHovered(markerAt(e.getPosition()));
}

void PresetMarkerLayer::mouseMove(const juce::MouseEvent& e)
{
    setHovered(markerAt(e.getPosition()));
}

void PresetMarkerLayer::mouseExit(const juce::MouseEvent&)
{
    setHovered(-1);
}

void PresetMarkerLayer::mouseDown(const juce::MouseEvent& e)
{
    m_pressed = markerAt(e.getPosition());
    setHovered(m_pressed);
    // Reset first, so that the next call sees a change and repaints the newly pressed marker.
    m_pressedLook = false;
    setPressedLook(m_pressed >= 0);
}

void PresetMarkerLayer::mouseDrag(const juce::MouseEvent& e)
{
    // As a button: pressed-looking only while the pointer is still over the pressed marker.
    const bool over = m_pressed >= 0 && markerAt(e.getPosition()) == m_pressed;
    setHovered(over ? m_pressed : -1);
    setPressedLook(over);
}

void PresetMarkerLayer::mouseUp(const juce::MouseEvent& e)
{
    const int pressed = m_pressed;
    // Has to come before m_pressed is cleared, or the released marker would not be repainted.
    setPressedLook(false);
    m_pressed = -1;
    const int now = markerAt(e.getPosition());
    setHovered(now);
    if (pressed >= 0 && now == pressed && onClick)
        onClick(m_markers[static_cast<std::size_t>(pressed)].entry);  // may delete the map: nothing after
}

juce::String PresetMarkerLayer::getTooltip()
{
    // The marker the pointer's last event was over.
    const int index = m_hovered;
    return index >= 0 && index < static_cast<int>(m_markers.size()) ? m_markers[static_cast<std::size_t>(index)].getTooltip() : juce::String();
}
