#pragma once

#include "CMorphEngine.h"
#include "CMorpherArrowsComponent.h"
#include "ParamProgramme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

struct CPresetCacheEntry;

// The morphing half of the map view and the morpher view: four sources with their points and
// programmes (held by value, so a press or a move allocates nothing), weights from the pointer's
// distances, the blended programme loaded whole at the press and its automatable parameters sent
// live on every move, and the trail of the last gesture.
class CMorpherUtil
{
public:
    static const char* const arrowMorph_png;
    static const int arrowMorph_pngSize;
    static constexpr int kSlots = 4;

    CMorpherUtil();
    virtual ~CMorpherUtil();

    void morphingInit(juce::Component* view, ISoundMapSupport* support);

    void doMorphing(int x, int y);
    void loadFullPreset();
    void updatePreset();
    int getPointMask() const;
    juce::Point<float> normalizePoint(juce::Point<float> point) const;

    void morphingMouseDown(const juce::MouseEvent& e);
    void morphingMouseDrag(const juce::MouseEvent& e);
    void morphingMouseUp(const juce::MouseEvent& e);
    void drawMorphBackground(juce::Graphics& g);

    // The same three steps from a point of the view (the mouse handlers call these).
    void morphingPress(juce::Point<float> point);
    void morphingMove(juce::Point<float> point);
    void morphingRelease();

    bool isDragging() const { return m_dragging; }
    bool isTrailShown() const { return m_trailShown; }
    void hideTrail() { m_trailShown = false; }
    const ParamProgramme& getMorphedProgramme() const { return m_morphed; }
    const CPresetCacheEntry* getSlot(int i) const { return m_slots[static_cast<std::size_t>(i & 3)]; }
    juce::Point<float> getSourcePosition(int i) const { return m_positions[static_cast<std::size_t>(i & 3)]; }
    const std::array<float, 4>& getWeights() const { return m_weights; }
    const std::array<float, 4>& getTrail() const { return m_trail; }
    CMorpherArrowsComponent* getArrows() const { return m_arrows.get(); }

protected:
    std::array<const CPresetCacheEntry*, kSlots> m_slots{};
    std::unique_ptr<CMorpherArrowsComponent> m_arrows;
    ISoundMapSupport* m_support = nullptr;
    std::array<juce::Point<float>, kSlots> m_positions{};
    std::array<ParamProgramme, kSlots> m_sources{};
    ParamProgramme m_morphed{};
    CMorphEngine m_engine;
    bool m_dragging = false;
    bool m_trailShown = false;
    std::array<float, 4> m_trail{};  // start x, start y, end x, end y as fractions of the view
    juce::Component* m_view = nullptr;

private:
    std::array<float, 4> m_weights{};
};
