#include "CPresetCache.h"

#include "CCPFileIO.h"
#include "ISoundMapSupport.h"
#include "InstColors.h"
#include "PresetCacheLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

std::array<float, 4> CPresetCache::sWeights = {1.0f, 10.0f, 7.0f, 2.0f};

static_assert(PresetCacheLine::kInstrumentTypes == kInstTypeCount, "every type the file names has a colour");

namespace
{
constexpr float kLowestPosition = 0.0f;
constexpr float kHighestPosition = 1023.0f;

// A name field: at most 23 characters and a NUL.
void copyName(char (&out)[CPresetCacheEntry::kNameSize], std::string_view text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), CPresetCacheEntry::kNameSize - 1);
    if (n > 0)
        std::memcpy(out, text.data(), n);
    std::fill(out + n, out + CPresetCacheEntry::kNameSize, '\0');
}

std::string_view fieldText(const char (&field)[CPresetCacheEntry::kNameSize])
{
    return {field, strnlen(field, CPresetCacheEntry::kNameSize)};
}

// A line feed or carriage return in a name would split the cache file's line: written as a blank.
void appendName(std::string& line, std::string_view text)
{
    for (char c : text)
        line.push_back(c == '\n' || c == '\r' ? ' ' : c);
}

template <class T>
void appendNumber(std::string& line, T value)
{
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    line.append(buffer, r.ptr);
}

// As printf's "%e": a double in exponent form with six digits after the point, "." whatever
// the locale.
void appendExponent(std::string& line, float value)
{
    char buffer[48];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                 std::chars_format::scientific, 6);
    line.append(buffer, r.ptr);
}
}  // namespace

int GetId(int bank, int subBank, int preset)
{
    if (bank < 0 || subBank < 0 || preset < 0 || subBank > 998 || preset > 998)
        return -1;
    const int64_t id = int64_t(preset) + 1000 * int64_t(subBank) + 1000000 * int64_t(bank) + 1001001;
    return id > INT32_MAX ? -1 : static_cast<int>(id);
}

// ---- the file ---------------------------------------------------------------------------------------

std::string CPresetCache::formatLine(const CPresetCacheEntry& e)
{
    std::string line;
    line.reserve(128);
    appendNumber(line, e.presetId);
    line.push_back(',');
    appendNumber(line, e.instType);
    line.push_back(',');
    appendExponent(line, e.x);
    line.push_back(',');
    appendExponent(line, e.y);
    line.push_back(',');
    appendNumber(line, static_cast<int>(e.flag1));
    line.push_back(',');
    appendNumber(line, static_cast<int>(e.flag2));
    line.push_back(',');
    appendName(line, fieldText(e.name));
    line.push_back(',');
    appendName(line, fieldText(e.author));
    return line;
}

bool CPresetCache::parseLine(std::string_view line, CPresetCacheEntry& entry)
{
    PresetCacheLine read;
    if (!read.read(line))
        return false;
    CPresetCacheEntry e;
    e.presetId = read.id;
    e.instType = read.type;
    e.x = std::clamp(read.x, kLowestPosition, kHighestPosition);
    e.y = std::clamp(read.y, kLowestPosition, kHighestPosition);
    e.flag1 = read.flag1 != 0 ? 1 : 0;
    e.flag2 = read.flag2 != 0 ? 1 : 0;
    // The first comma of the text ends the name: a name holding a comma loses its tail to the
    // author, as the format has no quoting.
    const std::size_t comma = read.text.find(',');
    copyName(e.name, read.text.substr(0, comma));
    copyName(e.author, comma == std::string_view::npos ? std::string_view() : read.text.substr(comma + 1));
    entry = e;
    return true;
}

bool CPresetCache::saveCache(const char* path, PluginSpecific* product) const
{
    if (path == nullptr || product == nullptr)
        return false;
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(product));
    if (io == nullptr || io->Open(path, "w") != 0)
        return false;
    bool ok = true;
    std::string line;
    for (const CPresetCacheEntry& e : m_entries)
    {
        line = formatLine(e);
        line.push_back('\n');
        if (io->Write(line.data(), static_cast<int>(line.size()), 1) != 0)
        {
            ok = false;
            break;
        }
    }
    // The file access writes beside the old file and puts the new one in its place only when the
    // close finds every write good; a failed write makes the close keep the old file.
    const int closed = io->Close();
    return ok && closed == 0;
}

bool CPresetCache::loadCache(const char* path, PluginSpecific* product)
{
    if (path == nullptr || product == nullptr)
        return false;
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(product));
    if (io == nullptr || io->Open(path, "r") != 0)
        return false;
    m_entries.clear();

    // The token reader stops at blanks (names hold them), so lines are cut from the raw bytes.
    // A line longer than any the writer makes is skipped whole.
    std::string line;
    bool overlong = false;
    auto finishLine = [&] {
        CPresetCacheEntry e;
        if (!overlong && parseLine(line, e))
            m_entries.push_back(e);
        line.clear();
        overlong = false;
    };
    char c = 0;
    bool pending = false;
    while (io->Read(&c, 1, 1) == 1)
    {
        if (c == '\n')
        {
            finishLine();
            pending = false;
            continue;
        }
        pending = true;
        if (line.size() < kMaxLine + 1)
            line.push_back(c);
        else
            overlong = true;
    }
    if (pending)
        finishLine();
    io->Close();
    return true;
}

// ---- building -------------------------------------------------------------------------------------------

void CPresetCache::buildInstContrib(int instType, float weight, std::vector<float>& out)
{
    for (int t = 0; t < kInstTypeCount; ++t)
        out.push_back(t == instType ? weight : 0.0f);
}

CPresetCacheEntry CPresetCache::makeEntry(ISoundMapSupport* support, int presetId, int instType)
{
    CPresetCacheEntry e;
    e.presetId = presetId;
    e.instType = instType;
    if (support != nullptr)
    {
        copyName(e.name, support->getPresetName(presetId));
        copyName(e.author, support->getPresetAuthor(presetId));
    }
    return e;
}

bool CPresetCache::buildCache(ISoundMapSupport* support, Features& vectors, const KeepGoing& keepGoing,
                              const WalkProgress& walkProgress)
{
    m_entries.clear();
    if (support == nullptr)
        return true;
    int total = 0;
    if (walkProgress)
        for (int id = support->getNextPresetID(-1); id >= 0; id = support->getNextPresetID(id))
            ++total;

    // Each preset is read into a record of the walk's own: the plug-in goes on playing what the
    // user chose, and neither the host nor the editor hears of the walk.
    ParamProgramme record{};
    int done = 0;
    for (int id = support->getNextPresetID(-1); id >= 0; id = support->getNextPresetID(id))
    {
        if (keepGoing && !keepGoing())
            return false;
        // A preset whose file cannot be read keeps its place with the default program, as a
        // load would have left it.
        support->readPreset(id, record);
        // The plug-in's table gives 0..11; anything else is shown as "other" rather than as a
        // type without a colour or a place in the vector.
        int type = static_cast<int16_t>(support->getPresetInstrument(id));
        if (type < 0 || type >= kInstTypeCount)
            type = 0;

        std::vector<float> features;
        buildInstContrib(type, kInstrumentScale * sWeights[0], features);
        support->normalizeChunk(record);
        const std::size_t matrixStart = features.size();
        support->getMatrixCellVector(features, record);
        for (std::size_t k = matrixStart; k < features.size(); ++k)
            features[k] *= sWeights[3];
        const std::size_t parameterStart = features.size();
        support->getPresetVector(features, record);
        for (std::size_t k = parameterStart; k < features.size(); ++k)
            features[k] *= sWeights[2];

        vectors.push_back(std::move(features));
        m_entries.push_back(makeEntry(support, id, type));
        if (walkProgress)
            walkProgress(++done, std::max(total, done));
    }
    return true;
}

void CPresetCache::placeEntries(const std::vector<MapPoint>& points)
{
    const std::size_t n = std::min(m_entries.size(), points.size());
    for (std::size_t k = 0; k < n; ++k)
    {
        m_entries[k].x = points[k].x;
        m_entries[k].y = points[k].y;
    }
}

bool CPresetCache::updateCache(ISoundMapSupport* support, const std::vector<MapPoint>& points)
{
    if (support == nullptr)
        return false;
    placeEntries(points);
    const std::string path = support->getDefPresetCacheFName();
    return saveCache(path.c_str(), support->getPluginSpecific());
}

bool CPresetCache::saveMapFiles(ISoundMapSupport* support, const std::string& picture) const
{
    if (support == nullptr || support->getPluginSpecific() == nullptr)
        return false;
    // A relative path's folder and name; both files lie in the preset folder.
    struct Target
    {
        std::string folder, prefix, name, bytes;
        std::string fresh() const { return "." + name + ".rebuilt"; }
        std::string previous() const { return "." + name + ".previous"; }
        std::string in(const std::string& file) const { return prefix + file; }
        bool moved = false;     // the old file is under its previous name
        bool replaced = false;  // the new file is under the target's name
    };
    auto target = [](const std::string& path, std::string bytes) {
        const std::size_t cut = path.find_last_of("/\\");
        Target t;
        if (cut != std::string::npos)
        {
            t.folder = path.substr(0, cut);
            t.prefix = path.substr(0, cut + 1);
            t.name = path.substr(cut + 1);
        }
        t.bytes = std::move(bytes);
        return t;
    };
    std::string lines;
    for (const CPresetCacheEntry& e : m_entries)
    {
        lines += formatLine(e);
        lines.push_back('\n');
    }
    Target targets[2] = {target(support->getDefPresetCacheFName(), std::move(lines)),
                         target(support->getDefMapImageFName(false), picture)};
    for (const Target& t : targets)
        if (t.folder.empty() || t.name.empty())
            return false;

    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(support->getPluginSpecific()));
    if (io == nullptr)
        return false;
    auto removeFresh = [&] {
        for (const Target& t : targets)
            io->Delete(t.in(t.fresh()).c_str());
    };
    // Both new files whole beside their targets (each written through a temporary of the file
    // access, so a full disk leaves none of them half-written).
    for (Target& t : targets)
    {
        io->Delete(t.in(t.fresh()).c_str());
        io->Delete(t.in(t.previous()).c_str());
        if (io->WriteWholeFile(t.in(t.fresh()), t.bytes, "wb") != 0)
        {
            removeFresh();
            return false;
        }
    }
    // Then into place: each old file aside, the new one under its name. A rename never replaces
    // a file, so an old file that could not be moved aside stops the swap.
    bool swapped = true;
    for (Target& t : targets)
    {
        t.moved = io->Rename(t.folder.c_str(), t.name.c_str(), t.previous().c_str()) == 0;
        t.replaced = io->Rename(t.folder.c_str(), t.fresh().c_str(), t.name.c_str()) == 0;
        if (!t.replaced)
        {
            swapped = false;
            break;
        }
    }
    for (Target& t : targets)
    {
        if (swapped)
        {
            io->Delete(t.in(t.previous()).c_str());
            continue;
        }
        // Put back what was there.
        if (t.replaced)
            io->Rename(t.folder.c_str(), t.name.c_str(), t.fresh().c_str());
        if (t.moved)
            io->Rename(t.folder.c_str(), t.previous().c_str(), t.name.c_str());
    }
    removeFresh();
    return swapped;
}

const CPresetCacheEntry* CPresetCache::lookupEntry(int presetId) const
{
    // Entries whose presets are gone share one id that names no preset.
    if (presetId < 0)
        return nullptr;
    for (const CPresetCacheEntry& e : m_entries)
        if (e.presetId == presetId)
            return &e;
    return nullptr;
}

bool CPresetCache::followLibrary(ISoundMapSupport* support)
{
    if (support == nullptr)
        return false;
    const std::uint64_t now = support->getLibraryGeneration();
    if (now == m_generation)
        return false;
    m_generation = now;

    CPresetCache file;
    const std::string path = support->getDefPresetCacheFName();
    bool same = file.loadCache(path.c_str(), support->getPluginSpecific()) && file.m_entries.size() == m_entries.size();
    for (std::size_t k = 0; same && k < m_entries.size(); ++k)
    {
        const CPresetCacheEntry& a = m_entries[k];
        const CPresetCacheEntry& b = file.m_entries[k];
        same = a.instType == b.instType && a.x == b.x && a.y == b.y && a.flag1 == b.flag1 && a.flag2 == b.flag2
               && std::memcmp(a.name, b.name, sizeof a.name) == 0 && std::memcmp(a.author, b.author, sizeof a.author) == 0;
    }
    bool changed = false;
    for (std::size_t k = 0; k < m_entries.size(); ++k)
    {
        CPresetCacheEntry& e = m_entries[k];
        int32_t id = e.presetId;
        if (same)
            id = file.m_entries[k].presetId;
        else if (id >= 0)
        {
            // The name as the entry holds it: cut where the file's format cuts it.
            std::string name = support->getPresetName(id);
            name = name.substr(0, name.find(','));
            CPresetCacheEntry named;
            copyName(named.name, name);
            if (std::memcmp(named.name, e.name, sizeof e.name) != 0)
                id = kGonePreset;
        }
        changed |= id != e.presetId;
        e.presetId = id < 0 ? kGonePreset : id;
    }
    return changed;
}
