#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

struct CPresetCacheEntry;

// One preset's marker: the shape of its instrument type (six shapes, types 6 to 11 repeat them in
// their own colours) filled with a glow of the type's colour, outlined red while highlighted.
// Also the type icon of the list, the instrument selector, the navigator and the morpher.
class PresetMapButton : public juce::ShapeButton
{
public:
    static constexpr int kTypes = 12;
    static constexpr int kShapes = 6;
    static constexpr int kSize = 16;

    PresetMapButton(const CPresetCacheEntry* entry, int type);
    explicit PresetMapButton(const juce::String& name);

    void init(const CPresetCacheEntry* entry);

    static const juce::Path& getShape(int type);
    static juce::Colour markerColour(int type);
    static juce::Colour glowColour(int type);

    // A type outside 0..11 draws as type 0.
    int getType() const;
    void setType(int type);
    const CPresetCacheEntry* getEntry() const { return m_entry; }

    // Moves and sizes the marker; negative sizes become 0.
    void setBoundsFast(int x, int y, int w, int h);

    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;
    // The marker's look in a w by h box: white while the pointer is over it, shrunk while held
    // down, outlined red while highlighted. The map's marker layer draws with it too.
    static void paintMarker(juce::Graphics& g, float w, float h, int type, bool over, bool down, bool highlighted);

private:
    const CPresetCacheEntry* m_entry = nullptr;
    int m_type = 0;
};
