/*
 * Serves the preset cache to a JUCE table through a vector of pointers to the cache's entries,
 * filtered by a type mask and then sorted. A new cache, a new mask or a changed sort order ends in
 * rebuildList, which refills that vector; painting and selection look rows up in it by number.
 * User choices go out to the preset selector, while highlightPreset brings the current preset in.
 * The entries must stay in place as long as the rows point to them.
 */
#include "CPresetListComponent.h"

#include "CPresetCache.h"
#include "CPresetCacheEntry.h"
#include "IPresetSelector.h"

#include <algorithm>
#include <cstring>

// Indexed by an entry's instType, so the order must follow the type numbers.
const std::array<const char*, PresetMapButton::kTypes> CPresetListComponent::kTypeNames = {
    "Other", "Pad", "Bass", "Lead", "Efx", "FM", "Brass", "Perc.", "Sequence", "Strings", "Guitar", "Keyboard"};

namespace
{
// The user's snapshot number of the memory at each index (north, east, south, west).
constexpr int kSnapNumber[4] = {2, 4, 3, 1};

// The modulo keeps the shift within 0 to 31 whatever the type. With the default mask 4095, types 0
// to 11 pass and 12 does not.
bool inMask(int mask, int type)
{
    return (mask & (1 << (static_cast<unsigned>(type) % 32u))) != 0;
}
}  // namespace

int PresetSorter::compare(const CPresetCacheEntry* a, const CPresetCacheEntry* b) const
{
    switch (m_column)
    {
        case CPresetListComponent::kName:
            // The bound lets a name fill its whole field without a terminator.
            return std::strncmp(a->name, b->name, sizeof a->name);
        case CPresetListComponent::kInstrument:
            return (a->instType > b->instType) - (a->instType < b->instType);
        case CPresetListComponent::kAuthor:
            return std::strncmp(a->author, b->author, sizeof a->author);
        case CPresetListComponent::kSnap:
        {
            // Presets in no memory count as 0, so ascending order puts them before 1 to 4.
            const int sa = m_list->getSnapPresetIndex(a);
            const int sb = m_list->getSnapPresetIndex(b);
            return (sa > sb) - (sa < sb);
        }
        default:
            return 0;
    }
}

bool PresetSorter::operator()(const CPresetCacheEntry* a, const CPresetCacheEntry* b) const
{
    // Equal entries must give false in both directions, as std::sort requires; negating the
    // ascending answer would break that.
    const int value = compare(a, b);
    return m_descending ? value > 0 : value < 0;
}

CPresetListComponent::CPresetListComponent(ISoundMapSupport*)
{
    m_table = std::make_unique<juce::TableListBox>("preset list", this);
    addAndMakeVisible(*m_table);
    m_table->setName("presets");
    m_table->setColour(juce::ListBox::outlineColourId, juce::Colours::grey);
    m_table->setOutlineThickness(1);
    auto& header = m_table->getHeader();
    header.addColumn("Name", kName, 235, 30, -1);
    header.addColumn("Instrument", kInstrument, 80, 30, -1);
    header.addColumn("Author", kAuthor, 125, 30, -1);
    header.addColumn("Snap", kSnap, 60, 30, -1);
    // Never added as a child: paintCell uses this one button as a stamp for the icon of every row.
    m_icon = std::make_unique<PresetMapButton>(nullptr, 0);
    m_icon->setSize(12, 12);
    // Comes last because setting the size calls resized, which needs the table.
    setSize(512, 512);
}

CPresetListComponent::~CPresetListComponent()
{
    m_table->setModel(nullptr);
}

void CPresetListComponent::setPresetCache(const CPresetCache* cache)
{
    m_cache = cache;
    rebuildList();
}

void CPresetListComponent::updateInstVisibility(int mask)
{
    m_instMask = mask;
    rebuildList();
}

void CPresetListComponent::rebuildList()
{
    // Without a sort key the rows keep the cache's order. The key's sign is the direction: -2
    // sorts by instrument, descending.
    m_rows.clear();
    if (m_cache != nullptr)
        for (const auto& entry : m_cache->getEntries())
            if (inMask(m_instMask, entry.instType))
                m_rows.push_back(&entry);
    if (m_sortKey != 0)
        std::sort(m_rows.begin(), m_rows.end(), PresetSorter(this, std::abs(m_sortKey), m_sortKey < 0));
    m_table->updateContent();
    m_table->repaint();
}

void CPresetListComponent::highlightPreset(const CPresetCacheEntry* entry)
{
    // Set before selectRow, whose callback selectedRowsChanged then sees the entry as current and
    // does not choose it again. An entry the filter hides leaves the selection alone but is still
    // remembered.
    m_highlighted = entry;
    const auto it = std::find(m_rows.begin(), m_rows.end(), entry);
    if (entry != nullptr && it != m_rows.end())
        m_table->selectRow(static_cast<int>(it - m_rows.begin()), false, true);
    m_table->repaint();
}

int CPresetListComponent::getSnapPresetIndex(const CPresetCacheEntry* entry) const
{
    if (m_snapshots == nullptr || entry == nullptr)
        return 0;
    // The first match wins: a preset held in both east and west shows 4, not 1.
    for (std::size_t i = 0; i < 4; ++i)
        if ((*m_snapshots)[i] == entry)
            return kSnapNumber[i];
    return 0;
}

bool CPresetListComponent::isRowHilited(int row) const
{
    return m_highlighted != nullptr && row >= 0 && row < static_cast<int>(m_rows.size()) &&
           m_rows[static_cast<std::size_t>(row)] == m_highlighted;
}

int CPresetListComponent::getNumRows()
{
    return static_cast<int>(m_rows.size());
}

void CPresetListComponent::paintRowBackground(juce::Graphics& g, int row, int, int, bool)
{
    // The band follows the current preset, not the table's own selection flag; paintCell swaps the
    // text colour to match.
    if (isRowHilited(row))
        g.fillAll(getLookAndFeel().findColour(juce::ListBox::textColourId));
}

void CPresetListComponent::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool)
{
    // Stays as the text when the row or column is unknown.
    juce::String text("xxx");
    int offset = 0;
    if (row >= 0 && row < static_cast<int>(m_rows.size()))
    {
        const CPresetCacheEntry* entry = m_rows[static_cast<std::size_t>(row)];
        switch (column)
        {
            case kName:
                m_icon->setType(entry->instType);
                m_icon->setToggleState(isRowHilited(row), juce::dontSendNotification);
                // setOrigin adds to the current origin, so the opposite shift below restores it
                // for the text.
                g.setOrigin(2, 4);
                m_icon->paintButton(g, false, false);
                g.setOrigin(-2, -4);
                text = juce::String::fromUTF8(entry->name, static_cast<int>(strnlen(entry->name, sizeof entry->name)));
                offset = 16;
                break;
            case kInstrument:
                // The cache reader keeps types within 0..11; anything else reads as none.
                text = entry->instType >= 0 && entry->instType < PresetMapButton::kTypes
                           ? kTypeNames[static_cast<std::size_t>(entry->instType)]
                           : "";
                break;
            case kAuthor:
                text = juce::String::fromUTF8(entry->author,
                                              static_cast<int>(strnlen(entry->author, sizeof entry->author)));
                break;
            case kSnap:
            {
                const int snap = getSnapPresetIndex(entry);
                text = snap > 0 ? "*" + juce::String(snap) : juce::String("  ");
                break;
            }
            default:
                break;
        }
    }
    auto& lf = getLookAndFeel();
    g.setColour(isRowHilited(row) ? lf.findColour(juce::ListBox::backgroundColourId)
                                  : lf.findColour(juce::ListBox::textColourId));
    // In a name cell 235 wide, the text starts at 18, clear of the 12-pixel icon, and is 215 wide.
    g.drawText(text, offset + 2, 0, width - offset - 4, height, juce::Justification::centredLeft, true);
    g.setColour(juce::Colours::black.withAlpha(0.2f));
    g.fillRect(width - 1, 0, 1, height);
}

void CPresetListComponent::sortOrderChanged(int column, bool forwards)
{
    // Column ids start at 1, which leaves 0 to mean unsorted.
    m_sortKey = forwards ? column : -column;
    rebuildList();
}

void CPresetListComponent::selectedRowsChanged(int lastRowSelected)
{
    // A cleared selection arrives here as a negative row.
    if (lastRowSelected < 0 || lastRowSelected >= static_cast<int>(m_rows.size()))
        return;
    const CPresetCacheEntry* entry = m_rows[static_cast<std::size_t>(lastRowSelected)];
    if (entry == m_highlighted)
        return;
    if (m_selector != nullptr)
        m_selector->selectPreset(entry);
    // Tested after the selector's call, so a mark made during it counts. Moving the selection back
    // calls this method again, where the checks above end it.
    if (entry->presetId == CPresetCache::kGonePreset)
    {
        // Its preset left the library: nothing was chosen, and the row can be clicked again.
        const auto it = std::find(m_rows.begin(), m_rows.end(), m_highlighted);
        if (m_highlighted != nullptr && it != m_rows.end())
            m_table->selectRow(static_cast<int>(it - m_rows.begin()), true, true);
        else
            m_table->deselectAllRows();
        return;
    }
    m_highlighted = entry;
}

void CPresetListComponent::cellClicked(int row, int, const juce::MouseEvent&)
{
    // The table tells a click on the selected row with no selection change; a click that moved
    // the selection has chosen its preset already (selectedRowsChanged), and its entry is now the
    // highlighted one, which the browser does not load twice.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_selector == nullptr)
        return;
    const CPresetCacheEntry* entry = m_rows[static_cast<std::size_t>(row)];
    // A gone preset refused by selectedRowsChanged never became the highlighted one, so the same
    // click does not send it twice.
    if (entry == m_highlighted)
        m_selector->selectPreset(entry);
}

void CPresetListComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff292b2a));
}

void CPresetListComponent::resized()
{
    m_table->setBounds(0, 0, 512, 512);
}
