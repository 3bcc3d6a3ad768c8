#pragma once

#include "PresetMapButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class CPresetCache;
class IPresetSelector;
class ISoundMapSupport;
struct CPresetCacheEntry;
class CPresetListComponent;

// Orders the list's rows by one column: names and authors byte by byte, types and snapshot
// numbers as numbers.
class PresetSorter
{
public:
    PresetSorter(const CPresetListComponent* list, int column, bool descending)
        : m_list(list), m_column(column), m_descending(descending)
    {
    }
    bool operator()(const CPresetCacheEntry* a, const CPresetCacheEntry* b) const;
    // Below 0 when a goes first in ascending order, 0 when equal.
    int compare(const CPresetCacheEntry* a, const CPresetCacheEntry* b) const;

private:
    const CPresetListComponent* m_list;
    int m_column;
    bool m_descending;
};

// The list view: the cache's presets whose type passes the filter, with their name (and type
// icon), instrument, author and snapshot memory; sortable by any column, the current preset's row
// drawn as a light band. A click on a row chooses its preset; a click on the current preset's row
// (one click or a double-click) chooses it again, which the browser takes as the way back to the
// stored preset after an edit or a blend.
class CPresetListComponent : public juce::Component, public juce::TableListBoxModel
{
public:
    enum Column
    {
        kName = 1,
        kInstrument,
        kAuthor,
        kSnap
    };
    static const std::array<const char*, PresetMapButton::kTypes> kTypeNames;

    explicit CPresetListComponent(ISoundMapSupport* support);
    ~CPresetListComponent() override;

    void setPresetSelector(IPresetSelector* selector) { m_selector = selector; }
    // The browser's four snapshot pointers (north, east, south, west).
    void setSnapshotSlots(const std::array<const CPresetCacheEntry*, 4>* slots) { m_snapshots = slots; }
    void setPresetCache(const CPresetCache* cache);
    void updateInstVisibility(int mask);
    void highlightPreset(const CPresetCacheEntry* entry);
    // 1 to 4 for the snapshot memory holding the entry (north 2, east 4, south 3, west 1), else 0.
    int getSnapPresetIndex(const CPresetCacheEntry* entry) const;
    bool isRowHilited(int row) const;

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool selected) override;
    void sortOrderChanged(int column, bool forwards) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void cellClicked(int row, int column, const juce::MouseEvent& e) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    const std::vector<const CPresetCacheEntry*>& getRows() const { return m_rows; }
    int getSortKey() const { return m_sortKey; }
    int getInstMask() const { return m_instMask; }
    const CPresetCacheEntry* getHighlightedPreset() const { return m_highlighted; }
    juce::TableListBox& getTable() { return *m_table; }

private:
    void rebuildList();

    IPresetSelector* m_selector = nullptr;
    int m_instMask = 4095;
    int m_sortKey = 0;
    const CPresetCache* m_cache = nullptr;
    std::vector<const CPresetCacheEntry*> m_rows;
    const CPresetCacheEntry* m_highlighted = nullptr;
    std::unique_ptr<PresetMapButton> m_icon;
    const std::array<const CPresetCacheEntry*, 4>* m_snapshots = nullptr;
    std::unique_ptr<juce::TableListBox> m_table;
};
