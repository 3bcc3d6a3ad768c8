#include "SoundMapPainters.h"

#include "ArtworkStyle.h"

namespace kleo::artwork
{
namespace
{
// Coordinates below name pixels: (x, y) is the centre of pixel x of row y, so a one-pixel line
// along a row covers that row exactly. at() turns them into the graphics' corner coordinates.
juce::Point<float> at(float x, float y)
{
    return {x + 0.5f, y + 0.5f};
}

void line(juce::Graphics& g, float x0, float y0, float x1, float y1, float width)
{
    g.drawLine({at(x0, y0), at(x1, y1)}, width);
}

juce::Rectangle<float> circle(float cx, float cy, float radius)
{
    return juce::Rectangle<float>(2 * radius, 2 * radius).withCentre(at(cx, cy));
}

// Text whose baseline starts at (x, y).
void text(juce::Graphics& g, const juce::String& s, int x, int y, float pointSize)
{
    g.setFont(ArtworkFonts::get().labelFont(1.0f).withPointHeight(pointSize));
    g.drawSingleLineText(s, x, y);
}

// Text centred on the picture, moved by (offset, offset).
void centredText(juce::Graphics& g, const SoundMapPicture& p, int offset)
{
    g.setFont(ArtworkFonts::get().labelFont(1.0f).withPointHeight(p.pointSize));
    g.drawText(p.label, juce::Rectangle<int>(offset, offset, p.width, p.height), juce::Justification::centred, false);
}

namespace ink
{
const juce::Colour edge{0xff101211};
const juce::Colour plateUp{0xff4a4e4c};
const juce::Colour plateDown{0xff1e201f};
const juce::Colour label{0xffdce0df};
const juce::Colour labelDown{0xff9fe8c8};
const juce::Colour snapEmpty{0xff2c2e2d};
const juce::Colour snapEmptyLine{0xff8c908f};
const juce::Colour snapTaken{0xff2f8f5f};
const juce::Colour barTop{0xff3a3d3c};
const juce::Colour barBottom{0xff1c1e1d};
const juce::Colour compassGround{0xff292b2a};
const juce::Colour compassRing{0xff3d4140};
const juce::Colour compassAxis{0xff4f5553};
const juce::Colour starLine{0xff6c7371};
const juce::Colour starFill{0xff3a3f3d};
const juce::Colour starPoint{0xff5f8f7a};
}  // namespace ink

// A rounded plate with a one-pixel edge, corners of radius 4.
void plateShape(juce::Graphics& g, const SoundMapPicture& p, juce::Colour fill, juce::Colour edge)
{
    const auto box = juce::Rectangle<float>(at(0, 0), at(static_cast<float>(p.width - 1), static_cast<float>(p.height - 1)));
    g.setColour(fill);
    g.fillRoundedRectangle(box, 4.0f);
    g.setColour(edge);
    g.drawRoundedRectangle(box, 4.0f, 1.0f);
}

// A button at rest: a mid-grey plate, its label light.
void plateUp(juce::Graphics& g, const SoundMapPicture& p)
{
    plateShape(g, p, ink::plateUp, ink::edge);
    g.setColour(ink::label);
    centredText(g, p, 0);
}

// The button pressed: darker, a light edge, the label green and one pixel lower and to the right.
void plateDown(juce::Graphics& g, const SoundMapPicture& p)
{
    plateShape(g, p, ink::plateDown, ink::label);
    g.setColour(ink::labelDown);
    centredText(g, p, 1);
}

// The zoom buttons stand in a row, each laid 32 pixels right of the one before and 34 wide,
// the last reaching 2 pixels past the window's edge, on the browser's white: each plate is 32
// wide on the panel's dark ground, so that no white shows at its corners and the last one's
// right rim stays inside the window.
constexpr int kZoomPlateWidth = 32;
const juce::Colour kZoomGround{0xff292b2a};

void zoomPlate(juce::Graphics& g, const SoundMapPicture& p, void (*plate)(juce::Graphics&, const SoundMapPicture&))
{
    g.fillAll(kZoomGround);
    SoundMapPicture narrower = p;
    narrower.width = kZoomPlateWidth;
    plate(g, narrower);
}

void zoomUp(juce::Graphics& g, const SoundMapPicture& p)
{
    zoomPlate(g, p, plateUp);
}

void zoomDown(juce::Graphics& g, const SoundMapPicture& p)
{
    zoomPlate(g, p, plateDown);
}

// A snapshot memory with nothing in it: outlined.
void snapEmpty(juce::Graphics& g, const SoundMapPicture& p)
{
    plateShape(g, p, ink::snapEmpty, ink::snapEmptyLine);
    g.setColour(ink::snapEmptyLine);
    centredText(g, p, 0);
}

// A snapshot memory holding a sound: lit green.
void snapTaken(juce::Graphics& g, const SoundMapPicture& p)
{
    plateShape(g, p, ink::snapTaken, ink::edge);
    g.setColour(juce::Colours::white);
    centredText(g, p, 0);
}

// The browser bar's background: dark towards its bottom, a dark last row.
void barBackground(juce::Graphics& g, const SoundMapPicture& p)
{
    const float h = static_cast<float>(p.height);
    g.setGradientFill(juce::ColourGradient(ink::barTop, 0.0f, 0.5f, ink::barBottom, 0.0f, h - 0.5f, false));
    g.fillAll();
    g.setColour(ink::edge);
    g.fillRect(0, p.height - 1, p.width, 1);
}

// The morph cursor: a cross whose centre (8, 8) is the hot spot, and an "M" for morphing.
void morphCursor(juce::Graphics& g, const SoundMapPicture&)
{
    for (const auto& [colour, width] : {std::pair{juce::Colours::black, 3.0f}, std::pair{juce::Colours::white, 1.0f}})
    {
        g.setColour(colour);
        line(g, 8, 1, 8, 15, width);
        line(g, 1, 8, 15, 8, width);
    }
    g.setColour(juce::Colours::cyan);
    g.fillEllipse(circle(8, 8, 2));
    g.setColour(juce::Colours::black);
    g.drawEllipse(circle(8, 8, 2), 1.0f);
    g.fillRect(13, 14, 11, 10);
    g.setColour(juce::Colours::cyan);
    text(g, "M", 13, 22, 10.0f);
}

// The morpher's compass, dark so the light captions read on it: rings, the two axes and the
// diagonals, a star pointing at the four snapshot points and the letters N, E, S and W.
void compass(juce::Graphics& g, const SoundMapPicture&)
{
    g.fillAll(ink::compassGround);
    g.setColour(ink::compassRing);
    for (float r : {160.0f, 80.0f, 224.0f})
        g.drawEllipse(circle(256, 256, r), 1.0f);
    g.setColour(ink::compassAxis);
    line(g, 256, 16, 256, 496, 1.0f);
    line(g, 16, 256, 496, 256, 1.0f);
    line(g, 86, 86, 426, 426, 1.0f);
    line(g, 426, 86, 86, 426, 1.0f);

    auto polygon = [](std::initializer_list<juce::Point<float>> points) {
        juce::Path path;
        path.startNewSubPath(at(points.begin()->x, points.begin()->y));
        for (auto p = points.begin() + 1; p != points.end(); ++p)
            path.lineTo(at(p->x, p->y));
        path.closeSubPath();
        return path;
    };
    const juce::Path star = polygon({{256, 40}, {276, 236}, {472, 256}, {276, 276}, {256, 472}, {236, 276}, {40, 256}, {236, 236}});
    g.setColour(ink::starFill);
    g.fillPath(star);
    g.setColour(ink::starLine);
    g.strokePath(star, juce::PathStrokeType(1.0f));
    g.setColour(ink::starPoint);
    for (const auto& point : {polygon({{256, 40}, {276, 236}, {256, 256}}), polygon({{472, 256}, {276, 276}, {256, 256}}),
                              polygon({{256, 472}, {236, 276}, {256, 256}}), polygon({{40, 256}, {236, 236}, {256, 256}})})
        g.fillPath(point);

    g.setColour(ink::label);
    text(g, "N", 248, 22, 22.0f);
    text(g, "E", 492, 264, 22.0f);
    text(g, "S", 249, 506, 22.0f);
    text(g, "W", 0, 264, 22.0f);
    g.setColour(ink::compassGround);
    g.fillEllipse(circle(256, 256, 6));
}

// Every picture: the owner's statics, size, painter, label and its size.
const SoundMapPicture kPictures[] = {
    {"CMorpherUtil", "arrowMorph", 24, 24, morphCursor, nullptr, 0},

    // Zoom buttons.
    {"CPresetBrowser", "zoomout", 34, 23, zoomUp, "-", 14},
    {"CPresetBrowser", "zoomoutdown", 34, 23, zoomDown, "-", 14},
    {"CPresetBrowser", "zoomin", 34, 23, zoomUp, "+", 14},
    {"CPresetBrowser", "zoomindown", 34, 23, zoomDown, "+", 14},
    {"CPresetBrowser", "zoomactual", 34, 23, zoomUp, "1:1", 10},
    {"CPresetBrowser", "zoomactualdown", 34, 23, zoomDown, "1:1", 10},
    {"CPresetBrowser", "zoomfill", 34, 23, zoomUp, "fit", 10},
    {"CPresetBrowser", "zoomfilldown", 34, 23, zoomDown, "fit", 10},

    // Browser bar: the snapshot memories #1 to #4 empty, taken and pressed; history, view and
    // tools buttons; the bar's background.
    {"CPresetBrowserBar", "snap1", 38, 23, snapEmpty, "#1", 11},
    {"CPresetBrowserBar", "snap1on", 38, 23, snapTaken, "#1", 11},
    {"CPresetBrowserBar", "snap1down", 38, 23, plateDown, "#1", 11},
    {"CPresetBrowserBar", "snap2", 38, 23, snapEmpty, "#2", 11},
    {"CPresetBrowserBar", "snap2on", 38, 23, snapTaken, "#2", 11},
    {"CPresetBrowserBar", "snap2down", 38, 23, plateDown, "#2", 11},
    {"CPresetBrowserBar", "snap3", 38, 23, snapEmpty, "#3", 11},
    {"CPresetBrowserBar", "snap3on", 38, 23, snapTaken, "#3", 11},
    {"CPresetBrowserBar", "snap3down", 38, 23, plateDown, "#3", 11},
    {"CPresetBrowserBar", "snap4", 38, 23, snapEmpty, "#4", 11},
    {"CPresetBrowserBar", "snap4on", 38, 23, snapTaken, "#4", 11},
    {"CPresetBrowserBar", "snap4down", 38, 23, plateDown, "#4", 11},
    {"CPresetBrowserBar", "arrowprevious", 38, 23, plateUp, "<", 14},
    {"CPresetBrowserBar", "arrowpreviousdown", 38, 23, plateDown, "<", 14},
    {"CPresetBrowserBar", "arrownext", 38, 23, plateUp, ">", 14},
    {"CPresetBrowserBar", "arrownextdown", 38, 23, plateDown, ">", 14},
    {"CPresetBrowserBar", "map", 38, 23, plateUp, "MAP", 9},
    {"CPresetBrowserBar", "mapdown", 38, 23, plateDown, "MAP", 9},
    {"CPresetBrowserBar", "columns", 38, 23, plateUp, "LIST", 9},
    {"CPresetBrowserBar", "columnsdown", 38, 23, plateDown, "LIST", 9},
    {"CPresetBrowserBar", "compassIcon", 38, 23, plateUp, "MRPH", 8},
    {"CPresetBrowserBar", "compassIcondown", 38, 23, plateDown, "MRPH", 8},
    {"CPresetBrowserBar", "toola", 24, 24, plateUp, "T", 12},
    {"CPresetBrowserBar", "tbbackground", 640, 30, barBackground, nullptr, 0},

    // Type selector: show all, show none.
    {"CInstSelectorComponent", "all", 38, 23, plateUp, "ALL", 9},
    {"CInstSelectorComponent", "alldown", 38, 23, plateDown, "ALL", 9},
    {"CInstSelectorComponent", "none", 38, 23, plateUp, "NONE", 8},
    {"CInstSelectorComponent", "nonedown", 38, 23, plateDown, "NONE", 8},

    {"CMorpherComponent", "compass3inverted", 512, 512, compass, nullptr, 0},
};
}  // namespace

std::span<const SoundMapPicture> soundMapPictures()
{
    return kPictures;
}

juce::Image renderSoundMapPicture(const SoundMapPicture& picture)
{
    juce::Image image(juce::Image::ARGB, picture.width, picture.height, true);
    juce::Graphics g(image);
    picture.paint(g, picture);
    return image;
}
}  // namespace kleo::artwork
