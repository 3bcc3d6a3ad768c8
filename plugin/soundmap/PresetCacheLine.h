#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// One line of the sound map's preset cache file "presetCache.dat": preset id, instrument type, x,
// y, two flags, then the name and the author, comma-separated, as the map writes them
// (CPresetCache::formatLine). The file has two readers: the map's own (CPresetCache) and the
// rewrite that gives the ids their presets' new places when presets move (CPresetCache::
// followPresetsInFile).
// Both read lines here, so they agree on which lines are entries and where an entry's id stands.
class PresetCacheLine
{
public:
    // The longest line the map reads, line feed excluded (a carriage return before it counts); a
    // longer line is not the map's and is skipped.
    static constexpr std::size_t kMaxLength = 255;
    // Instrument types 0..11.
    static constexpr int kInstrumentTypes = 12;
    // The id of an entry whose preset has left the library.
    static constexpr int32_t kGone = -1;

    int32_t id = 0;
    int32_t type = 0;
    float x = 0.0f;
    float y = 0.0f;
    int32_t flag1 = 0;
    int32_t flag2 = 0;
    // Name and author as the line has them (the first comma ends the name).
    std::string_view text;
    // The bytes before the comma that ends the id: blanks, a '+' and the id's digits.
    std::size_t headLength = 0;

    // Reads one line without its line feed; false for a line the map skips (too long, a field
    // that is no number or lacks its comma, a type without a colour, a position that is not a
    // number, no name field). Numbers are taken as scanf's "%d" and "%e" take them: blanks
    // skipped, a sign allowed.
    bool read(std::string_view line);

    // The cache file's text with each entry's id replaced by placeNow(id), where that differs;
    // every other byte stays, and so do the lines the map skips. A moved id takes the place of
    // the whole head (the blanks and the '+' before it say nothing). Where that would carry the
    // line past kMaxLength the entry is gone (kGone) instead, which is shorter than any id that
    // names a preset: a line the map reads stays one it reads, and one it skips stays skipped.
    // `changed` tells whether any id changed.
    static std::string followMoves(std::string_view file, const std::function<int32_t(int32_t)>& placeNow,
                                   bool& changed);
};
