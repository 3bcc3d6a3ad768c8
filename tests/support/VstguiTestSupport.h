#pragma once

// Helpers for tests that draw with the VSTGUI layer headless: the library started on the test's
// thread, bitmaps by number from images made in the test, pixel probes, and PNG artefacts kept
// under the build folder so a person can look at them. Header only; the test links kleo_vstgui.
#include "VSTGUIJuce.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kleo::test
{
// The GUI library, with this thread as its message thread, for the life of the fixture.
class VstguiFixture : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI library;
};

// Installs bitmap resources made in the test (number → image) for its lifetime; the table is
// removed again at the end.
class TestBitmaps
{
public:
    TestBitmaps() = default;
    explicit TestBitmaps(const std::map<long, juce::Image>& images)
    {
        for (const auto& [id, image] : images)
            add(id, image);
        install();
    }
    ~TestBitmaps() { BitmapResources::setTable(nullptr, 0); }
    TestBitmaps(const TestBitmaps&) = delete;
    TestBitmaps& operator=(const TestBitmaps&) = delete;

    void add(long id, const juce::Image& image)
    {
        blobs.push_back(vstgui_juce::encodePNG(image));
        ids.push_back(id);
    }
    void install()
    {
        table.clear();
        for (size_t i = 0; i < blobs.size(); ++i)
            table.push_back({ids[i], static_cast<const unsigned char*>(blobs[i].getData()), blobs[i].getSize()});
        BitmapResources::setTable(table.data(), table.size());
    }

private:
    std::vector<juce::MemoryBlock> blobs;
    std::vector<long> ids;
    std::vector<BitmapResource> table;
};

// A strip of `colours.size()` frames of w × h stacked vertically: frame i is a flat colour with a
// magenta margin of `margin` pixels around it.
inline juce::Image stripWithMargins(int w, int h, const std::vector<juce::Colour>& colours, int margin)
{
    juce::Image strip(juce::Image::ARGB, w, h * static_cast<int>(colours.size()), true,
                      juce::SoftwareImageType());
    juce::Graphics g(strip);
    for (size_t i = 0; i < colours.size(); ++i)
    {
        const juce::Rectangle<int> frame(0, h * static_cast<int>(i), w, h);
        g.setColour(juce::Colour(255, 0, 255));
        g.fillRect(frame);
        g.setColour(colours[i]);
        g.fillRect(frame.reduced(margin));
    }
    return strip;
}

inline juce::Image flatImage(int w, int h, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    image.clear(image.getBounds(), colour);
    return image;
}

inline juce::Colour pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}

inline bool sameRGB(juce::Colour a, juce::Colour b, int tolerance = 0)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// Same size, and every pixel's colour within `tolerance` (transparency left out).
inline bool sameImage(const juce::Image& a, const juce::Image& b, int tolerance = 2)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!sameRGB(a.getPixelAt(x, y), b.getPixelAt(x, y), tolerance))
                return false;
    return true;
}

// Pixels in the area whose brightness differs from `background` by more than `threshold`.
inline int inkCount(const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int threshold = 60)
{
    int n = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            const int d = std::abs(p.getRed() - background.getRed()) + std::abs(p.getGreen() - background.getGreen()) +
                          std::abs(p.getBlue() - background.getBlue());
            if (d > threshold)
                ++n;
        }
    return n;
}

// Writes the image as <build>/test-png/<name>.png (a folder the build defines), for people to look
// at; the test does not depend on it.
inline void keepPNG(const juce::Image& image, const std::string& name)
{
#ifdef KLEO_TEST_PNG_DIR
    const juce::File dir(KLEO_TEST_PNG_DIR);
    dir.createDirectory();
    const auto file = dir.getChildFile(juce::String(name) + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
#else
    (void) image;
    (void) name;
#endif
}

// Runs every message the library has pending on this thread (posted calls, asynchronous
// callbacks), without waiting for anything.
inline void dispatchPendingMessages()
{
    vstgui_juce::dispatchPending();
}
} // namespace kleo::test
