#pragma once

#include "CPresetCacheEntry.h"
#include "MapPoint.h"
#include "PresetCacheLine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ISoundMapSupport;
class PluginSpecific;
struct PresetTreeSnapshot;
namespace juce
{
class Image;
}

// The preset id of bank, sub-bank and preset indices (from 0), as the plug-in encodes it:
// (bank + 1) x 1,000,000 + (sub-bank + 1) x 1,000 + preset + 1. -1 for a negative index or one
// that does not fit the code.
int GetId(int bank, int subBank, int preset);

// The sound map's record of every preset, in the plug-in's preset order (as built) or file order
// (as read). Built from the plug-in's presets through ISoundMapSupport (each preset read beside
// the instance and turned into a feature vector for the scaling), stored as the text file "presetCache.dat" and
// drawn as the map's background picture "mapBackground.png"; files go through CCPFileIO only.
//
// One thread at a time uses a cache: the map builder's thread or the main thread. Entry addresses
// handed out by lookupEntry stay valid until the cache is rebuilt or reloaded. sWeights is
// process-wide, written only by the settings dialog on the main thread while no build runs.
class CPresetCache
{
public:
    // Feature-vector weights: 0 instrument type ("Inst", the type part is 7 x this), 1 attributes
    // ("Att", used by nothing), 2 parameters ("Par"), 3 matrix ("Matx").
    static std::array<float, 4> sWeights;
    static constexpr float kInstrumentScale = 7.0f;
    // The cache file's name, inside the plug-in's preset folder.
    static constexpr const char* kFileName = "presetCache.dat";
    // The longest line of the cache file, line feed excluded; a longer one is not ours.
    static constexpr std::size_t kMaxLine = PresetCacheLine::kMaxLength;

    using Features = std::vector<std::vector<float>>;
    // Asked between units of work (presets, picture rows); false stops the work there.
    using KeepGoing = std::function<bool()>;
    // Told after each preset of a walk: presets done and the number the walk will visit.
    using WalkProgress = std::function<void(int done, int total)>;

    // Replaces the entries by the file's (path relative to the data folder). A file that cannot be
    // opened leaves them as they are and answers false. Lines that do not parse are skipped.
    bool loadCache(const char* path, PluginSpecific* product);
    // Writes every entry, one line each. The file is written beside the old one and replaces it
    // only when complete, so a failure keeps the old; answers whether it was written.
    bool saveCache(const char* path, PluginSpecific* product) const;

    // Walks every preset of the plug-in, reads each one beside the instance (readPreset: the
    // live sound, selection and editor stay as they are, and the audio goes on), and appends its
    // entry and its feature vector. Answers false when keepGoing stopped the walk (the entries
    // and vectors then hold the presets done so far).
    bool buildCache(ISoundMapSupport* support, Features& vectors, const KeepGoing& keepGoing = {},
                    const WalkProgress& walkProgress = {});
    // Gives the k-th entry the k-th point (entries and points of one walk; extra ones on either
    // side are left alone).
    void placeEntries(const std::vector<MapPoint>& points);
    // placeEntries, then writes the file to the plug-in's default path.
    bool updateCache(ISoundMapSupport* support, const std::vector<MapPoint>& points);
    // Replaces both map files of the plug-in together: the entries as "presetCache.dat" and
    // `picture` (PNG bytes) as "mapBackground.png". Each is written whole to a file of its own
    // beside its target first; only when both are there are they renamed into place, and when
    // anything fails on the way the old files stay (or are put back) as they were. Answers
    // whether both were replaced.
    bool saveMapFiles(ISoundMapSupport* support, const std::string& picture) const;

    // The id of an entry whose preset has left the library.
    static constexpr int32_t kGonePreset = PresetCacheLine::kGone;
    // Where the library stood when the entries' ids were read (ISoundMapSupport::
    // getLibraryGeneration): the ids name presets by their places in the library as it was then.
    std::uint64_t getGeneration() const { return m_generation; }
    void setGeneration(std::uint64_t generation) { m_generation = generation; }
    // Gives every entry its preset's place in the library as it is now, when presets may have
    // moved since the ids were read. The plug-in rewrites the ids of the file in the step that
    // moves presets: while the file still holds these entries (the same line for line, ids
    // aside), each takes its id from its line. Otherwise (the map was rebuilt meanwhile, or the
    // file went) an entry keeps its id only when the preset there still has the entry's name,
    // and is gone (kGonePreset) when not. Run it with the library held (ISoundMapSupport::
    // withLibraryHeld). Answers whether any id changed.
    bool followLibrary(ISoundMapSupport* support);

    // The preset tree's handler of moved presets (PresetTree::PresetsMovedHandler), run while the
    // library is held: every id of the plug-in's cache file is given its preset's place in
    // `after` (-1 when the preset is gone, or when the id named nothing in `before`), every other
    // byte of the file staying as it was. A file that cannot be written so is removed, rather
    // than left naming presets by places they have left. Defined beside the line reader
    // (CPresetCacheFile.cpp), in the plug-in's library, which sets the handler.
    static void followPresetsInFile(PluginSpecific* product, const PresetTreeSnapshot& before,
                                    const PresetTreeSnapshot& after);

    // A new entry: id and type, flags 0, position 0, name and bank name cut to 23 characters.
    static CPresetCacheEntry makeEntry(ISoundMapSupport* support, int presetId, int instType);
    // The first entry with the id, or null.
    const CPresetCacheEntry* lookupEntry(int presetId) const;
    // Appends the 12 instrument-type values: `weight` at the type's place, 0 elsewhere.
    static void buildInstContrib(int instType, float weight, std::vector<float>& out);

    // The 1024 by 1024 RGB background picture of the entries (see CPresetCacheBackground.cpp), or
    // null when keepGoing stopped it.
    std::unique_ptr<juce::Image> createBackground(const KeepGoing& keepGoing = {}) const;
    // Computes the picture and writes it as PNG to the plug-in's map image path (written beside
    // the old file, which stays when anything fails or keepGoing stops the work); answers whether
    // it was written.
    bool computeBackImage(ISoundMapSupport* support, const KeepGoing& keepGoing = {}) const;
    // The picture as PNG bytes; false when keepGoing stopped it or the encoder failed.
    bool encodeBackImage(std::string& png, const KeepGoing& keepGoing = {}) const;

    const std::vector<CPresetCacheEntry>& getEntries() const { return m_entries; }
    std::vector<CPresetCacheEntry>& getEntries() { return m_entries; }

    // One line of the file without its line feed: id, type, x, y (exponent form, six digits after
    // the point, whatever the process locale), both flags, name and author, comma-separated.
    static std::string formatLine(const CPresetCacheEntry& entry);
    // One line without its line feed; false for a line the reader skips (PresetCacheLine reads
    // it, as it reads it for the rewrite that follows moved presets).
    static bool parseLine(std::string_view line, CPresetCacheEntry& entry);

private:
    std::vector<CPresetCacheEntry> m_entries;
    std::uint64_t m_generation = 0;
};
