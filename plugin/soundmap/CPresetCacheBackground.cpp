// The map's background picture: every preset leaves a soft glow in its instrument type's colour.
#include "CCPFileIO.h"
#include "CPresetCache.h"
#include "ISoundMapSupport.h"
#include "InstColors.h"
#include "ParallelRows.h"
#include "VelmontFileOutputStream.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kSize = 1024;
// The glow of one preset at squared distance d2 is 40 - d2^0.33 (the float 0.33, the power in
// doubles), nothing below 0: it reaches 0 near d2 = 71,614 (267.6 pixels). Cells beyond this
// squared distance get exactly nothing, so they are skipped; the others are computed by the
// formula itself, so the picture is the same to the bit as one that visits every cell.
constexpr float kReachSquared = 72000.0f;
const double kGlowExponent = static_cast<double>(0.33f);
constexpr float kGlowPeak = 40.0f;
constexpr float kStartRed = 0.1f, kStartGreen = 0.2f, kStartBlue = 0.1f;
// The picture's channels run from 40 (the lowest value) to 255 (the highest).
constexpr float kFloor = 40.0f;
constexpr float kRange = 215.0f;

struct Glow
{
    float x, y;
    InstColor colour;
};
}  // namespace

std::unique_ptr<juce::Image> CPresetCache::createBackground(const KeepGoing& keepGoing) const
{
    // Presets in cache order: each cell sums their glows in that order, whichever thread runs it.
    std::vector<Glow> glows;
    glows.reserve(m_entries.size());
    for (const CPresetCacheEntry& e : m_entries)
    {
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            continue;
        const int type = (e.instType >= 0 && e.instType < kInstTypeCount) ? e.instType : 0;
        glows.push_back({e.x, e.y, kInstColors[static_cast<std::size_t>(type)]});
    }

    // Row j is the map's y, column i its x; three floats per cell.
    std::vector<float> cells(static_cast<std::size_t>(kSize) * kSize * 3);
    for (std::size_t c = 0; c < cells.size(); c += 3)
    {
        cells[c] = kStartRed;
        cells[c + 1] = kStartGreen;
        cells[c + 2] = kStartBlue;
    }

    const bool complete = kleo::soundmap::parallelRows(
        kSize, 16,
        [&](std::size_t row) {
            const int j = static_cast<int>(row);
            float* line = cells.data() + row * kSize * 3;
            for (const Glow& g : glows)
            {
                const float dy = g.y - static_cast<float>(j);
                const float dy2 = dy * dy;
                if (!(dy2 <= kReachSquared))
                    continue;
                const float half = std::sqrt(kReachSquared - dy2);
                const int first = std::max(0, static_cast<int>(std::floor(g.x - half)) - 1);
                const int last = std::min(kSize - 1, static_cast<int>(std::ceil(g.x + half)) + 1);
                for (int i = first; i <= last; ++i)
                {
                    const float dx = g.x - static_cast<float>(i);
                    const float d2 = dx * dx + dy2;
                    if (d2 > kReachSquared)
                        continue;
                    float f = static_cast<float>(kGlowPeak - std::pow(static_cast<double>(d2), kGlowExponent));
                    if (f < 0.0f)
                        f = 0.0f;
                    float* cell = line + static_cast<std::size_t>(i) * 3;
                    cell[0] += g.colour.red * f;
                    cell[1] += g.colour.green * f;
                    cell[2] += g.colour.blue * f;
                }
            }
        },
        [&] { return !keepGoing || keepGoing(); });
    if (!complete)
        return nullptr;

    float highest = 0.0f;
    float lowest = 10000000.0f;
    for (float v : cells)
    {
        highest = std::max(highest, v);
        lowest = std::min(lowest, v);
    }
    float k = kRange / (highest - lowest);
    if (!std::isfinite(k))
        k = 0.0f;

    auto image = std::make_unique<juce::Image>(juce::Image::RGB, kSize, kSize, false);
    juce::Image::BitmapData pixels(*image, juce::Image::BitmapData::writeOnly);
    auto channel = [&](float v) {
        const float scaled = (v - lowest) * k + kFloor;
        const int whole = std::isfinite(scaled) ? static_cast<int>(std::clamp(scaled, -1.0e9f, 1.0e9f)) : 0;
        return static_cast<juce::uint8>(whole & 0xFF);
    };
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j)
        {
            const float* cell = cells.data() + (static_cast<std::size_t>(j) * kSize + static_cast<std::size_t>(i)) * 3;
            pixels.setPixelColour(i, j, juce::Colour(channel(cell[0]), channel(cell[1]), channel(cell[2])));
        }
    return image;
}

bool CPresetCache::encodeBackImage(std::string& png, const KeepGoing& keepGoing) const
{
    std::unique_ptr<juce::Image> image = createBackground(keepGoing);
    if (image == nullptr)
        return false;
    juce::MemoryOutputStream encoded;
    if (!juce::PNGImageFormat().writeImageToStream(*image, encoded))
        return false;
    png.assign(static_cast<const char*>(encoded.getData()), encoded.getDataSize());
    return true;
}

bool CPresetCache::computeBackImage(ISoundMapSupport* support, const KeepGoing& keepGoing) const
{
    if (support == nullptr || support->getPluginSpecific() == nullptr)
        return false;
    // The picture first, encoded whole before the file is opened: the old file is not touched
    // before there is a new one to put there, and a failing encoder cannot leave half a picture.
    std::string encoded;
    if (!encodeBackImage(encoded, keepGoing))
        return false;

    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(support->getPluginSpecific()));
    const std::string path = support->getDefMapImageFName(false);
    if (io == nullptr || io->Open(path.c_str(), "wb") != 0)
        return false;
    VelmontFileOutputStream stream(io.get());
    const bool written = stream.write(encoded.data(), encoded.size());
    // Written beside the old picture; the close puts it in place only when every write was good.
    const int closed = io->Close();
    return written && closed == 0;
}
