#include "CMorpherUtil.h"

#include "CPresetCacheEntry.h"
#include "ISoundMapSupport.h"
#include "ScopedProcessLock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace
{
void emptyTexts(ParamProgramme& p)
{
    std::memset(p.originPath, 0, sizeof p.originPath);
    std::memset(p.programName, 0, sizeof p.programName);
}

// An image cursor goes through the X cursor and render libraries, which the GUI library loads at
// each start and unloads at each shutdown; what they keep per display stays behind, unreachable,
// once they are unloaded (about 12 KB at every start of the library that made such a cursor).
// Kept resident for the whole process, that memory is made once and stays reachable.
void keepCursorLibrariesLoaded()
{
#if defined(__linux__)
    static const bool kept = [] {
        for (const char* name : {"libXcursor.so.1", "libXrender.so.1"})
            dlopen(name, RTLD_LAZY | RTLD_NODELETE);  // the handles stay open on purpose
        return true;
    }();
    (void)kept;
#endif
}
}  // namespace

CMorpherUtil::CMorpherUtil() = default;

CMorpherUtil::~CMorpherUtil()
{
    if (m_arrows != nullptr && m_arrows->getParentComponent() != nullptr)
        m_arrows->getParentComponent()->removeChildComponent(m_arrows.get());
}

void CMorpherUtil::morphingInit(juce::Component* view, ISoundMapSupport* support)
{
    m_view = view;
    m_support = support;
    m_engine.setSupport(support);

    if (m_arrows == nullptr)
        m_arrows = std::make_unique<CMorpherArrowsComponent>();
    m_arrows->init(view, &m_positions);

    m_slots.fill(nullptr);
    for (auto& source : m_sources)
    {
        source.setToDefault();
        emptyTexts(source);
    }
    emptyTexts(m_morphed);

    if (view != nullptr)
    {
        keepCursorLibrariesLoaded();
        const juce::Image cursor = juce::ImageCache::getFromMemory(arrowMorph_png, arrowMorph_pngSize);
        if (cursor.isValid())
            view->setMouseCursor(juce::MouseCursor(cursor, 8, 8));
    }
}

void CMorpherUtil::doMorphing(int x, int y)
{
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    for (std::size_t i = 0; i < kSlots; ++i)
    {
        if (m_slots[i] == nullptr)
        {
            m_weights[i] = 0.0f;
            continue;
        }
        const float dx = px - m_positions[i].x;
        const float dy = py - m_positions[i].y;
        const float d = std::sqrt(dx * dx + dy * dy);
        m_weights[i] = 1.0f / std::max(0.000001f, d);
    }

    // What the parameter walk leaves alone comes from the first source.
    for (std::size_t i = 0; i < kSlots; ++i)
        if (m_slots[i] != nullptr)
        {
            m_morphed = m_sources[i];
            break;
        }

    const ParamProgramme* sources[kSlots] = {&m_sources[0], &m_sources[1], &m_sources[2], &m_sources[3]};
    m_engine.morph(m_morphed, sources, m_weights.data(), kSlots);
}

void CMorpherUtil::loadFullPreset()
{
    if (m_support == nullptr)
        return;
    // Released on every way out, a throwing load included.
    ScopedProcessLock hold(m_support->getProcessLock());
    // Only the sound is blended: the selectors and the origin say where the instance stands in
    // the library (a blend of the selectors would point it at an unrelated preset, the first
    // source's origin would name another than the one it stands on), and the MIDI channel is the
    // one the instance listens on, which no preset changes. They stay as the instance has them.
    const ParamProgramme live = m_support->getCurrentChunk();
    m_morphed.CANAL_MIDI = live.CANAL_MIDI;
    m_morphed.bankSelector = live.bankSelector;
    m_morphed.subBankSelector = live.subBankSelector;
    m_morphed.presetSelector = live.presetSelector;
    std::memcpy(m_morphed.originPath, live.originPath, sizeof m_morphed.originPath);
    std::memcpy(m_morphed.programName, live.programName, sizeof m_morphed.programName);
    m_support->setChunk(m_morphed);
}

void CMorpherUtil::updatePreset()
{
    if (m_support == nullptr)
        return;
    constexpr int kMaxSteps = 1 << 16;
    int steps = 0;
    for (int id = m_support->getNextParameterID(-1); id >= 0 && steps < kMaxSteps;
         id = m_support->getNextParameterID(id), ++steps)
        if (m_support->isParameterAutomated(id))
            m_support->setParameterValue(id, nullptr, m_support->getParameterValue(id, m_morphed));
}

int CMorpherUtil::getPointMask() const
{
    int mask = 0;
    for (std::size_t i = 0; i < kSlots; ++i)
        if (m_slots[i] != nullptr)
            mask |= 1 << i;
    return mask;
}

juce::Point<float> CMorpherUtil::normalizePoint(juce::Point<float> point) const
{
    if (m_view == nullptr || m_view->getWidth() <= 0 || m_view->getHeight() <= 0)
        return {};
    return {point.x / static_cast<float>(m_view->getWidth()), point.y / static_cast<float>(m_view->getHeight())};
}

void CMorpherUtil::morphingPress(juce::Point<float> point)
{
    m_trailShown = false;
    m_dragging = true;
    doMorphing(static_cast<int>(point.x), static_cast<int>(point.y));
    loadFullPreset();
    if (m_arrows != nullptr)
        m_arrows->start(point, getPointMask());
    const auto n = normalizePoint(point);
    m_trail = {n.x, n.y, n.x, n.y};
}

void CMorpherUtil::morphingMove(juce::Point<float> point)
{
    if (!m_dragging)
        return;
    doMorphing(static_cast<int>(point.x), static_cast<int>(point.y));
    updatePreset();
    if (m_arrows != nullptr)
        m_arrows->update(point);
    const auto n = normalizePoint(point);
    m_trail[2] = n.x;
    m_trail[3] = n.y;
}

void CMorpherUtil::morphingRelease()
{
    if (m_arrows != nullptr)
        m_arrows->stop();
    m_dragging = false;
    m_trailShown = true;
}

namespace
{
juce::Point<float> inView(const juce::MouseEvent& e, juce::Component* view)
{
    if (view != nullptr && e.eventComponent != view)
        return e.getEventRelativeTo(view).position;
    return e.position;
}
}  // namespace

void CMorpherUtil::morphingMouseDown(const juce::MouseEvent& e)
{
    const auto p = inView(e, m_view);
    morphingPress({std::floor(p.x), std::floor(p.y)});
}

void CMorpherUtil::morphingMouseDrag(const juce::MouseEvent& e)
{
    const auto p = inView(e, m_view);
    morphingMove({std::floor(p.x), std::floor(p.y)});
}

void CMorpherUtil::morphingMouseUp(const juce::MouseEvent&)
{
    morphingRelease();
}

void CMorpherUtil::drawMorphBackground(juce::Graphics& g)
{
    if (!m_trailShown || m_view == nullptr)
        return;
    juce::Graphics::ScopedSaveState keep(g);
    const float w = static_cast<float>(m_view->getWidth());
    const float h = static_cast<float>(m_view->getHeight());
    g.setColour(juce::Colours::cyan);
    CMorpherArrowsComponent::drawArrow(g, m_trail[0] * w, m_trail[1] * h, m_trail[2] * w, m_trail[3] * h, 3.0f);
}
