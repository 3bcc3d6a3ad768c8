/*
 * Draws the gallery's artwork in code, builds an editor of widgets on it and drives that editor
 * for the tests. guiLibraryAcquire comes first, because the styles look their strips up by number
 * in the table it fills. openIn then makes the facade and the styles, the panel with its widgets,
 * and last hangs the tree in the frame, through which mouse events enter. Users' changes leave
 * through the facade, and the host's values come in through setParameter. The widgets, styles and
 * listeners hold plain pointers to one another, so close takes them down in a fixed order.
 */
#include "KleoGalleryEditor.h"

#include "AAnim.h"
#include "ABitmap.h"
#include "AButton.h"
#include "AButtonGroup.h"
#include "AButtonStyle.h"
#include "AChoice.h"
#include "AChoiceStyle.h"
#include "ADisplay.h"
#include "AFrame.h"
#include "AKeyboard.h"
#include "AKeyboardWindow.h"
#include "AKnob.h"
#include "ALamp.h"
#include "ALearnButton.h"
#include "APanel.h"
#include "APopupWindow.h"
#include "ASlider.h"
#include "ASliderStyle.h"
#include "ASwitch.h"
#include "ASwitchStyle.h"
#include "ATextEdit.h"
#include "BitmapManager.h"
#include "CFrame.h"
#include "COptionMenu.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "KleoGalleryProtocol.h"
#include "KleoMessageThread.h"
#include "VSTGUIJuce.h"
#include "VstInstInterface.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace kleo::gallery
{
namespace
{
// The numbers under which makeArtwork registers the pictures and the styles ask for them. A new
// number needs a picture in makeArtwork's list as well.
enum BitmapNumber : int
{
    kKnobStrip = 9100,
    kKnobSixStrip = 9101,
    kUnderlay = 9102,
    kAnimStrip = 9103,
    kPicture = 9104,
    kButtonStrip = 9105,
    kSliderTrack = 9106,
    kSliderCap = 9107,
    kSwitchStrip = 9108,
    kKickStrip = 9109,
    kLampStrip = 9110,
};
// The switch's strip has one frame more than this, for the disabled look.
constexpr int kSwitchPositions = 3;
// 31 frames make 30 equal steps, so frame 15 shows the middle value 0.5 exactly.
constexpr int kKnobFrames = 31;
constexpr int kAnimFrames = 8;

// ---- artwork ---------------------------------------------------------------------------------------

std::mutex libraryLock;
// Acquires not yet released, guarded by libraryLock. The artwork is made when it leaves 0 and
// dropped when it returns there.
int libraryUsers = 0;
// Owns the encoded bytes that the table's entries point to, so it must not be cleared while the
// table is registered.
std::vector<juce::MemoryBlock> pngs;
std::vector<BitmapResource> table;

// Shapes are drawn smooth on a transparent image; what stays fully transparent becomes magenta, the
// colour the widgets key out, so edges blend by their own alpha and never carry a magenta fringe.
juce::Image keyed(juce::Image image)
{
    // Copies of a juce::Image share their pixels, so this writes into the caller's image too;
    // makeArtwork does not draw with it again. Only an alpha of exactly 0 is replaced: an edge
    // pixel with alpha 1 keeps its colour.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() == 0)
                image.setPixelAt(x, y, juce::Colour(255, 0, 255));
    return image;
}

// A knob strip: around it magenta (keyed out), a body whose colour moves from blue to orange with the
// value and a white pointer at the value's angle (30° to 330° clockwise from straight down).
juce::Image knobStrip(int frames, bool ring)
{
    const int s = kKnobSize;
    // The flag clears the image to transparent, which keyed() relies on to find the margin. The
    // software type keeps the pixels in plain memory, where they can be read back one by one.
    juce::Image strip(juce::Image::ARGB, s, s * frames, true, juce::SoftwareImageType());
    juce::Graphics g(strip);
    for (int i = 0; i < frames; ++i)
    {
        // Dividing by frames - 1 puts value 1 on the last frame: six frames stand for 0, 0.2, 0.4,
        // 0.6, 0.8 and 1. A single frame would divide by zero and is taken as 0.
        const float v = frames > 1 ? static_cast<float>(i) / static_cast<float>(frames - 1) : 0.0f;
        const juce::Rectangle<float> cell(0.0f, static_cast<float>(i * s), static_cast<float>(s), static_cast<float>(s));
        g.setColour(juce::Colour(40, 90, 200).interpolatedWith(juce::Colour(240, 140, 30), v));
        // The ring variant has a smaller body, 6 pixels in from the cell's edge instead of 3.
        g.fillEllipse(cell.reduced(ring ? 6.0f : 3.0f));
        // The angle is in radians. Halfway, 0.5233333 + 0.5 * 5.2333334 = 3.14, half a turn from
        // straight down, so the pointer stands upright.
        const float a = 0.5233333f + v * (5.7566667f - 0.5233333f);
        const juce::Point<float> c = cell.getCentre();
        // Image y grows downward, so adding the cosine makes angle 0 point down, and subtracting
        // the sine turns the pointer clockwise from there, first to the left.
        const juce::Point<float> tip(c.x - std::sin(a) * (s * 0.42f), c.y + std::cos(a) * (s * 0.42f));
        g.setColour(juce::Colours::white);
        g.drawLine(c.x, c.y, tip.x, tip.y, 3.0f);
    }
    return strip;
}

// The underlay: a grey ring around the knob, one per frame.
juce::Image underlayStrip(int frames)
{
    // The frames are all alike, so the ring stays still while the knob above it turns. Its 3-pixel
    // line is centred 2 pixels in from the edge and meets the body, which starts at 3.
    const int s = kKnobSize;
    juce::Image strip(juce::Image::ARGB, s, s * frames, true, juce::SoftwareImageType());
    juce::Graphics g(strip);
    for (int i = 0; i < frames; ++i)
    {
        const juce::Rectangle<float> cell(0.0f, static_cast<float>(i * s), static_cast<float>(s), static_cast<float>(s));
        g.setColour(juce::Colour(200, 200, 200));
        g.drawEllipse(cell.reduced(2.0f), 3.0f);
    }
    return strip;
}

// A spinning dot, one frame per eighth of a turn.
juce::Image animStrip()
{
    // The same 24 is given to AAnim as the frame size in openIn; the two must change together.
    const int s = 24;
    juce::Image strip(juce::Image::ARGB, s, s * kAnimFrames, true, juce::SoftwareImageType());
    juce::Graphics g(strip);
    for (int i = 0; i < kAnimFrames; ++i)
    {
        const juce::Rectangle<float> cell(0.0f, static_cast<float>(i * s), static_cast<float>(s), static_cast<float>(s));
        const float a = static_cast<float>(i) * juce::MathConstants<float>::twoPi / kAnimFrames;
        const juce::Point<float> c = cell.getCentre();
        g.setColour(juce::Colour(120, 220, 120));
        // Here the angle runs clockwise from the top: frame 2 is a quarter turn, with the dot at
        // the right. An orbit of 8 plus the dot's radius of 3 stays within the cell's half width
        // of 12, so no frame spills into the next.
        g.fillEllipse(c.x + std::sin(a) * 8.0f - 3.0f, c.y - std::cos(a) * 8.0f - 3.0f, 6.0f, 6.0f);
    }
    return strip;
}

// The corners outside the rounded shape stay transparent, so keyed() turns them magenta like a
// strip's margin.
juce::Image picture()
{
    juce::Image image(juce::Image::ARGB, 120, 24, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setColour(juce::Colour(60, 64, 80));
    g.fillRoundedRectangle(0.0f, 0.0f, 120.0f, 24.0f, 6.0f);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(CFontDesc::kDefaultFaceName, 12.0f, juce::Font::bold));
    g.drawText("Still bitmap", 0, 0, 120, 24, juce::Justification::centred, false);
    return image;
}

// A button: two rows of 60 x 20 (off, on), a rounded key dark when off, lit amber when on, with
// a small lamp at its left.
juce::Image buttonStrip()
{
    juce::Image strip(juce::Image::ARGB, kButtonW, kButtonH * 2, true, juce::SoftwareImageType());
    juce::Graphics g(strip);
    for (int row = 0; row < 2; ++row)
    {
        // Row 0 is the off picture and row 1 the on picture.
        const juce::Rectangle<float> cell(0.0f, static_cast<float>(row * kButtonH), kButtonW, kButtonH);
        g.setColour(row == 0 ? juce::Colour(70, 76, 92) : juce::Colour(230, 160, 40));
        g.fillRoundedRectangle(cell.reduced(1.0f), 4.0f);
        g.setColour(row == 0 ? juce::Colour(30, 30, 30) : juce::Colour(255, 250, 200));
        g.fillEllipse(cell.getX() + 6.0f, cell.getCentreY() - 3.0f, 6.0f, 6.0f);
    }
    return strip;
}

// A slider's track: a dark slot down the middle on the panel's colour, with ticks.
juce::Image sliderTrack()
{
    juce::Image image(juce::Image::ARGB, kSliderWidth, kSliderHeight, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    // The fill leaves no transparent pixel, so nothing of the track is keyed out. It has to match
    // GalleryPanel's background, or the track would show as a box.
    g.fillAll(juce::Colour(40, 44, 52));
    g.setColour(juce::Colour(90, 96, 110));
    // Five ticks at y 5, 17, 29, 41 and 53; the first is level with the cap's middle when the cap
    // is at the top.
    for (int i = 0; i <= 4; ++i)
        g.fillRect(2, 5 + i * 12, 4, 1);
    g.setColour(juce::Colour(16, 18, 22));
    g.fillRoundedRectangle(8.0f, 3.0f, 4.0f, static_cast<float>(kSliderHeight - 6), 2.0f);
    return image;
}

// A slider's cap: a light bar with a line across it.
juce::Image sliderCap()
{
    // The cap's height of 10 is repeated in CreateSliderStyles, where the travel is the track's
    // height less this 10.
    juce::Image image(juce::Image::ARGB, kSliderWidth, 10, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setColour(juce::Colour(200, 204, 214));
    g.fillRoundedRectangle(1.0f, 1.0f, kSliderWidth - 2.0f, 8.0f, 2.0f);
    g.setColour(juce::Colour(240, 140, 30));
    g.fillRect(3, 4, kSliderWidth - 6, 2);
    return image;
}

// A three-position switch: a frame each with its number lit, and one more, greyed, for disabled.
juce::Image switchStrip()
{
    const int w = kSwitchWidth, h = kSwitchHeight;
    juce::Image strip(juce::Image::ARGB, w, h * (kSwitchPositions + 1), true, juce::SoftwareImageType());
    juce::Graphics g(strip);
    g.setFont(juce::Font(CFontDesc::kDefaultFaceName, 11.0f, juce::Font::bold));
    // The loop runs one past the last position. In that extra frame f equals no p and all three
    // numbers come out grey.
    for (int f = 0; f <= kSwitchPositions; ++f)
    {
        const juce::Rectangle<float> cell(0.0f, static_cast<float>(f * h), static_cast<float>(w), static_cast<float>(h));
        g.setColour(juce::Colour(60, 64, 80));
        g.fillRoundedRectangle(cell.reduced(1.0f), 4.0f);
        for (int p = 0; p < kSwitchPositions; ++p)
        {
            const bool lit = f == p;
            g.setColour(f == kSwitchPositions ? juce::Colour(110, 110, 110)
                                              : (lit ? juce::Colour(240, 140, 30) : juce::Colour(150, 156, 170)));
            g.drawText(juce::String(p + 1), 3 + p * 11, f * h, 12, h, juce::Justification::centred, false);
        }
    }
    return strip;
}

// A kick button: frame 0 pressed (dark, sunk), frame 1 released.
juce::Image kickStrip()
{
    // The order is the reverse of the lamp's strip: here the active picture is frame 0, there it
    // is frame 1.
    const int w = kSwitchWidth, h = kSwitchHeight;
    juce::Image strip(juce::Image::ARGB, w, h * 2, true, juce::SoftwareImageType());
    juce::Graphics g(strip);
    g.setFont(juce::Font(CFontDesc::kDefaultFaceName, 11.0f, juce::Font::bold));
    for (int f = 0; f < 2; ++f)
    {
        const juce::Rectangle<float> cell(0.0f, static_cast<float>(f * h), static_cast<float>(w), static_cast<float>(h));
        g.setColour(f == 0 ? juce::Colour(240, 140, 30) : juce::Colour(80, 86, 104));
        g.fillRoundedRectangle(cell.reduced(f == 0 ? 2.0f : 1.0f), 4.0f);
        g.setColour(juce::Colours::white);
        g.drawText("Kick", cell, juce::Justification::centred, false);
    }
    return strip;
}

// A lamp: frame 0 dark, frame 1 lit.
juce::Image lampStrip()
{
    const int s = kLampSize;
    juce::Image strip(juce::Image::ARGB, s, s * 2, true, juce::SoftwareImageType());
    juce::Graphics g(strip);
    g.setColour(juce::Colour(90, 20, 20));
    g.fillEllipse(1.0f, 1.0f, s - 2.0f, s - 2.0f);
    g.setColour(juce::Colour(255, 60, 40));
    g.fillEllipse(1.0f, s + 1.0f, s - 2.0f, s - 2.0f);
    return strip;
}

// Run by KleoMessageThread::start for the first user of the library.
void makeArtwork()
{
    // A second run would append to pngs while the entries below are paired by index from 0, so a
    // filled table ends it here.
    if (!table.empty())
        return;
    const std::pair<int, juce::Image> images[] = {
        {kKnobStrip, knobStrip(kKnobFrames, false)},
        {kKnobSixStrip, knobStrip(6, true)},
        {kUnderlay, underlayStrip(kKnobFrames)},
        {kAnimStrip, animStrip()},
        {kPicture, picture()},
        {kButtonStrip, buttonStrip()},
        {kSliderTrack, sliderTrack()},
        {kSliderCap, sliderCap()},
        {kSwitchStrip, switchStrip()},
        {kKickStrip, kickStrip()},
        {kLampStrip, lampStrip()},
    };
    // All pictures are encoded before the table takes their addresses, so the vector no longer
    // grows once it is pointed into. Entry i takes its number from images[i] and its bytes from
    // pngs[i], so both must keep the same order.
    for (const auto& [id, image] : images)
        pngs.push_back(vstgui_juce::encodePNG(keyed(image)));
    for (size_t i = 0; i < pngs.size(); ++i)
        table.push_back({images[i].first, static_cast<const unsigned char*>(pngs[i].getData()), pngs[i].getSize()});
    BitmapResources::setTable(table.data(), table.size());
}

// ---- facades -----------------------------------------------------------------------------------------

// The toolkit's facade, with learn mode set by the tests; learn openings are counted.
class GalleryFacade : public InstrumentInterface
{
public:
    // Both references lead to members of the GalleryEditor. Learn mode can thus be switched while
    // the editor is open, and the count survives the facade, which close deletes.
    GalleryFacade(VstInstInterface* plugin, const bool& learning, int& openings)
        : InstrumentInterface(plugin), learning(learning), openings(openings)
    {
    }
    // The gallery keeps no controller assignments: changes are ignored, and the queries answer
    // with no type, id -1 and the full range from 0 to 1.
    void assignControl(Type, int, int) override {}
    void clearControl(int) override {}
    Type getControlType(int) override { return Type::kNone; }
    int getControlId(int) override { return -1; }
    void setControlMin(float) override {}
    void setControlMax(float) override {}
    float getControlMin(Type, int, int) override { return 0.0f; }
    float getControlMax(Type, int, int) override { return 1.0f; }
    bool isLearningControl() override { return learning; }
    void startLearningControl(int id) override { startMidiLearn(id); }
    void stopLearningControl(int id) override { stopMidiLearn(id); }
    // Both overloads count into the same total and open no window; the tests read the total as the
    // number of learn presses.
    void openLearnWindow(AAssignableComponent*, int) override { ++openings; }
    void openLearnWindow(APanel*, CPoint, int) override { ++openings; }
    void closeLearnWindow() override {}

private:
    const bool& learning;
    int& openings;
};

// Style numbers follow the order in which CreateKnobStyles appends: kUnderlayKnob is 3, the fourth
// one. Inserting a style in the middle shifts those after it.
enum KnobStyle : int
{
    kPlainKnob,
    kClickStepKnob,
    kSpringKnob,
    kUnderlayKnob,
};
enum ChoiceStyle : int
{
    kChorusChoice,
    kWaveChoice,
};
// Switches, kick buttons and lamps all take their styles from the one list that CreateSwitchStyles
// fills.
enum SwitchStyle : int
{
    kThreeWay,
    kKickLook,
    kLampLook,
};
enum DisplayStyle : int
{
    kLabel,
    kTitle,
};

// The gallery's styles, made at their first lookup as a product's are.
class GalleryGui : public GuiInterface
{
public:
    void CreateKnobStyles() override
    {
        CBitmap* strip = BitmapManager::getTransparentBitmap(kKnobStrip);
        knobStyles.emplace_back(strip, kKnobSize, kKnobSize, kKnobFrames, true);
        // back() is the style just appended, so each setting has to be made before the next
        // emplace_back. With 300 here, two presses 120 apart count as a double click.
        knobStyles.back().doubleClickTime = 300;
        knobStyles.emplace_back(BitmapManager::getTransparentBitmap(kKnobSixStrip), kKnobSize, kKnobSize, 6, true);
        knobStyles.back().clickStep = true;
        knobStyles.emplace_back(strip, kKnobSize, kKnobSize, kKnobFrames, true);
        knobStyles.back().springBack = true;
        // The underlay has as many frames as the strip, so one frame number fits both.
        knobStyles.emplace_back(strip, kKnobSize, kKnobSize, kKnobFrames, true, BitmapManager::getBitmap(kUnderlay));
    }
    void CreateButtonStyles() override
    {
        // One style serves all the buttons, which is why the CreateButton calls in openIn pass 0.
        buttonStyles.emplace_back(BitmapManager::getBitmap(kButtonStrip), -1, -1);
    }
    void CreateChoiceStyles() override
    {
        const CColor text{235, 235, 235, 255};
        const CColor disabled{120, 120, 120, 255};
        choiceStyles.emplace_back(nullptr, 11, 0, text, disabled);
        // The number after the text is the value a pick writes: "Chorus on" sends 1 to the host.
        choiceStyles.back().addChoice("Chorus off", 0);
        choiceStyles.back().addChoice("Chorus on", 1);
        choiceStyles.emplace_back(nullptr, 11, 0, text, disabled);
        for (const char* wave : {"Sine", "Saw", "Square", "Noise"})
            choiceStyles.back().addChoice(wave, -1);
    }
    void CreateSliderStyles() override
    {
        // A 20 × 10 cap travelling 50 pixels.
        sliderStyles.emplace_back(BitmapManager::getBitmap(kSliderTrack), BitmapManager::getBitmap(kSliderCap), kSliderWidth,
                                  kSliderHeight, 0, 0, kSliderWidth, 10, kSliderHeight - 10, 0);
    }
    void CreateSwitchStyles() override
    {
        // The count given is that of the positions; the strip's fourth frame, the disabled one, is
        // left out of it.
        switchStyles.emplace_back(BitmapManager::getBitmap(kSwitchStrip), kSwitchWidth, kSwitchHeight, kSwitchPositions, true);
        switchStyles.emplace_back(BitmapManager::getBitmap(kKickStrip), kSwitchWidth, kSwitchHeight, 2, true);
        switchStyles.emplace_back(BitmapManager::getBitmap(kLampStrip), kLampSize, kLampSize, 2, true);
    }
    void CreateDisplayStyles() override
    {
        displayStyles.emplace_back(nullptr, 80, 16, 10, CColor{220, 224, 223, 255}, 1, 0);
        displayStyles.emplace_back(nullptr, 400, 22, 14, CColor{255, 255, 255, 255}, 0, 1);
    }
};

// One entry of the gallery's layout.
struct Entry
{
    // The kind selects the panel's factory method in openIn, so a new kind needs a case in the
    // switch there.
    enum Kind
    {
        kKnob,
        kDisplay,
        kSlider,
        kSwitch,
        kKick,
        kLamp,
    } kind;
    // An index into the style list of the entry's kind, so 0 means a different style for a knob
    // than for a slider.
    int style;
    // Displays take their text instead and carry -1 here, which openIn does not pass on.
    int parameter;
    int x, y;
    const char* text;
};

// The gallery's layout: each control with its label under it. The buttons, choices, sliders,
// switches and lamps take the lower half.
constexpr Entry kLayout[] = {
    {Entry::kDisplay, kTitle, -1, 20, 8, "Widget gallery: one widget of each kind"},
    {Entry::kKnob, kPlainKnob, kKnobLinear, kKnobX[0], kKnobY, nullptr},
    {Entry::kDisplay, kLabel, -1, kKnobX[0] - 20, kKnobY + 42, "Drag / reset"},
    {Entry::kKnob, kClickStepKnob, kKnobClickStep, kKnobX[1], kKnobY, nullptr},
    {Entry::kDisplay, kLabel, -1, kKnobX[1] - 20, kKnobY + 42, "Click steps"},
    {Entry::kKnob, kSpringKnob, kKnobSpring, kKnobX[2], kKnobY, nullptr},
    {Entry::kDisplay, kLabel, -1, kKnobX[2] - 20, kKnobY + 42, "Springs back"},
    {Entry::kDisplay, kLabel, -1, kKnobX[3] - 20, kKnobY + 42, "Shift: 2nd id"},
    {Entry::kDisplay, kLabel, -1, kButtonX[0] - 10, kButtonY + 24, "Radio 1"},
    {Entry::kDisplay, kLabel, -1, kButtonX[1] - 10, kButtonY + 24, "Radio 2"},
    {Entry::kDisplay, kLabel, -1, kButtonX[2] - 10, kButtonY + 24, "Shift: adds"},
    {Entry::kDisplay, kLabel, -1, kButtonX[3] - 10, kButtonY + 24, "Momentary"},
    {Entry::kDisplay, kLabel, -1, kChoiceX + 15, kButtonY + 24, "Chorus menu"},
    {Entry::kSlider, 0, kSlider, kSliderX, kSwitchesY, nullptr},
    {Entry::kDisplay, kLabel, -1, kSliderX - 30, kSwitchesY + kSliderHeight + 4, "Slider"},
    {Entry::kSwitch, kThreeWay, kSwitch, kSwitchX, kSwitchesY, nullptr},
    {Entry::kDisplay, kLabel, -1, kSwitchX - 20, kSwitchesY + kSwitchHeight + 4, "Click: next"},
    {Entry::kKick, kKickLook, kKick, kKickX, kSwitchesY, nullptr},
    {Entry::kDisplay, kLabel, -1, kKickX - 20, kSwitchesY + kSwitchHeight + 4, "Hold: 1"},
    {Entry::kLamp, kLampLook, 0, kLampX, kSwitchesY + 4, nullptr},
    {Entry::kDisplay, kLabel, -1, kLampX - 34, kSwitchesY + kSwitchHeight + 4, "Lit by kick"},
    {Entry::kDisplay, kLabel, -1, kRangeX - 10, kRangeY - 18, "Key range"},
    {Entry::kDisplay, kLabel, -1, kLearnX + 24, kLearnY + 18, "Press: toggles"},
    {Entry::kDisplay, kLabel, -1, kOpenKeysX - 5, kOpenY + 22, "Key window"},
    {Entry::kDisplay, kLabel, -1, kOpenPopupX - 5, kOpenY + 22, "Popup window"},
};

// Writes the group's selection (the first selected button's user id) to an internal id.
class GroupWriter : public AButtonGroupListener
{
public:
    explicit GroupWriter(InstrumentInterface* facade) : facade(facade) {}
    void groupSelection(AButtonGroup*, AButton* button) override { write(button); }
    void groupSelectionChanged(AButtonGroup* group, AButton*) override
    {
        // The first selected button in the group's order decides: with buttons 0 and 2 selected, 0
        // is written. If none is selected nothing is written and the old value stands.
        for (AButton* b : group->getButtons())
            if (b->getStatus() == 1)
                return write(b);
    }

private:
    // The id is internal to the plug-in, so a selection makes no call to the host.
    void write(AButton* button) { facade->setParameter(kGroupSelection, static_cast<float>(button->getUserId())); }
    InstrumentInterface* facade;
};

// The key-range keyboard shows the range its clicks choose (Shift or the right button: the top).
class RangeListener : public AKleoKeyboardListener
{
public:
    // Set after construction, because the keyboard's own constructor already needs this listener.
    // It must be set before the first click arrives.
    AKleoKeyboard* keyboard = nullptr;
    void noteMinClicked(int octave, int whiteKey, int black) override { keyboard->setMinRange(octave, whiteKey, black); }
    void noteMaxClicked(int octave, int whiteKey, int black) override { keyboard->setMaxRange(octave, whiteKey, black); }
};

// The learn button toggles at each press; the two buttons below it open the key-range window
// (whose clicks set the range it shows) and the popup window.
class WindowOpener : public AButtonListener, public AKeyboardWindowListener
{
public:
    // The panel's components are deleted by the panel itself, so these four are plain pointers
    // that end with it.
    APanel* panel = nullptr;
    ALearnButton* learn = nullptr;
    AButton* openKeys = nullptr;
    AButton* openPopup = nullptr;
    // The windows belong to the opener even while the panel shows them; close has to reset them
    // before the panel goes.
    std::unique_ptr<AKeyboardWindow> keys;
    std::unique_ptr<APopupWindow> popup;

    // Acts on the press alone, so one click toggles or opens once. The learn button's status swaps
    // between 0 and 1, and showWindow gets a plain pointer while ownership stays here.
    void buttonPressed(AButton* b, int) override
    {
        if (b == learn)
            learn->setStatus(1 - learn->getStatus());
        else if (b == openKeys)
            panel->showWindow(keys.get());
        else if (b == openPopup)
            panel->showWindow(popup.get());
    }
    void buttonReleased(AButton*) override {}
    void noteMinClicked(int octave, int whiteKey, int black) override { keys->setMinRange(octave, whiteKey, black); }
    void noteMaxClicked(int octave, int whiteKey, int black) override { keys->setMaxRange(octave, whiteKey, black); }
};

// The popup window's content: a strip of teal with a line of text.
class PopupContent : public APanel
{
public:
    PopupContent() : APanel(nullptr, nullptr) {}
    void paintBack(CDrawContext* context, CRect& rect, const CPoint&, unsigned char alpha) override
    {
        context->setFillColor(CColor{30, 110, 120, alpha});
        context->fillRect(rect);
    }
    void paintForeground(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char) override
    {
        // Taking the offset from the painted rectangle gives the panel's own corner: with
        // rect.left 110 and offset.x 10, left is 100. The text then keeps its place when only a
        // part is painted.
        const int left = static_cast<int>(rect.left - offset.x);
        const int top = static_cast<int>(rect.top - offset.y);
        context->setFontColor(kWhiteCColor);
        context->setFont(kNormalFontSmall, 11, 0);
        context->drawString("Window content", CRect(left, top + 10, left + width, top + 30), false, kCenterText);
    }
};

// The root panel: a plain dark background.
class GalleryPanel : public APanel
{
public:
    GalleryPanel(InstrumentInterface* facade, GuiInterface* gui) : APanel(facade, gui) {}
    // Deletes each component still in the panel, so what is added must come from new and have no
    // other owner.
    ~GalleryPanel() override { removeDeleteAllComponents(); }
    void paintBack(CDrawContext* context, CRect& rect, const CPoint&, unsigned char alpha) override
    {
        context->setFillColor(CColor{40, 44, 52, alpha});
        context->fillRect(rect);
    }
};
} // namespace

// Everything that lives from one open to the next close. Members are destroyed in reverse order,
// so the group goes before the writer it reports to, and the styles and the facade go last. The
// frame is a plain pointer because close releases it with forget().
struct GalleryEditor::Content
{
    std::unique_ptr<GalleryFacade> facade;
    std::unique_ptr<GalleryGui> gui;
    RangeListener range;
    CFrame* frame = nullptr;
    AFrame* host = nullptr;
    std::unique_ptr<GroupWriter> groupWriter;
    std::unique_ptr<AButtonGroup> group;
    WindowOpener opener;
};

GalleryEditor::GalleryEditor(AudioEffect* effect, VstInstInterface* plugin) : AEffGUIEditor(effect), plugin(plugin)
{
    // The rectangle's fields run top, left, bottom, right, hence the height before the width.
    rect = {0, 0, kEditorHeight, kEditorWidth};
    BitmapManager::regist();
}

GalleryEditor::~GalleryEditor()
{
    // The widgets and styles use bitmaps from BitmapManager, so they go before this editor
    // unregisters. If the editor is already closed, close returns at once.
    close();
    BitmapManager::unregist();
}

bool GalleryEditor::open(void* parentWindow)
{
    return openIn(parentWindow, true);
}

// Needs no parent window; renderPNG and the mouse methods work on the frame directly.
bool GalleryEditor::openOffscreen()
{
    return openIn(nullptr, false);
}

bool GalleryEditor::isOpen() const
{
    return content != nullptr;
}

bool GalleryEditor::openIn(void* parentWindow, bool needWindow)
{
    // A second open keeps the existing content and succeeds, whatever parent it is given.
    if (content != nullptr)
        return true;
    if (needWindow && parentWindow == nullptr)
        return false;
    AEffGUIEditor::open(parentWindow);
    content = new Content;
    content->facade = std::make_unique<GalleryFacade>(plugin, learning, openings);
    content->gui = std::make_unique<GalleryGui>();
    // The two are linked both ways before the first widget is made, since the widgets are built
    // from both.
    content->facade->setGuiInterface(content->gui.get());
    content->gui->setInstrumentInterface(content->facade.get());

    content->frame = new CFrame(CRect(0, 0, kEditorWidth, kEditorHeight), parentWindow, this);
    // Only a windowed frame has to be open. On failure close releases what exists so far, at a
    // point where the frame host is still null.
    if (needWindow && !content->frame->isOpen())
    {
        close();
        return false;
    }
    content->host = new AFrame(CRect(0, 0, kEditorWidth, kEditorHeight), nullptr, 0, nullptr, CPoint(0, 0),
                               content->frame, content->facade.get(), content->gui.get());
    // Owned by nobody until setContentPanel takes it; there is no early return in between.
    auto* panel = new GalleryPanel(content->facade.get(), content->gui.get());
    panel->setBounds(0, 0, kEditorWidth, kEditorHeight);
    for (const Entry& e : kLayout)
    {
        switch (e.kind)
        {
        case Entry::kKnob: panel->CreateKnob(e.style, e.parameter, e.x, e.y); break;
        case Entry::kDisplay: panel->CreateDisplay(e.style, e.text, e.x, e.y); break;
        case Entry::kSlider: panel->CreateSlider(e.style, e.parameter, e.x, e.y); break;
        case Entry::kSwitch: panel->CreateSwitch(e.style, e.parameter, e.x, e.y); break;
        case Entry::kKick: panel->CreateKickButton(e.style, e.parameter, e.x, e.y); break;
        case Entry::kLamp: panel->CreateLamp(e.style, e.parameter, e.x, e.y); break;
        }
    }
    // A knob with a second id (the panel's factory makes single ones) on an underlay.
    auto* twin = new AKnob(content->gui->GetKnobStyle(kUnderlayKnob), content->facade.get(), kKnobMain, kKnobSecond, true);
    twin->setLocation(kKnobX[3], kKnobY);
    panel->addComponent(twin);

    // Size and frame count must match what animStrip draws.
    auto* anim = new AAnim(content->facade.get(), BitmapManager::getTransparentBitmap(kAnimStrip), 24, 24, kAnimFrames);
    anim->setBounds(398, 48, 24, 24);
    panel->addComponent(anim);
    panel->CreateDisplay(kLabel, "Animation", 370, kKnobY + 42);
    auto* still = new ABitmap(kPicture, true);
    still->setLocation(460, 48);
    panel->addComponent(still);
    auto* field = new ATextEdit(content->gui->GetDisplayStyle(kLabel), content->facade.get(), kTextEditId);
    field->setTextType(ATextEdit::kInteger);
    field->setLocation(620, 52);
    panel->addComponent(field);
    panel->CreateDisplay(kLabel, "Integer field", 620, kKnobY + 42);

    // Three buttons as a group and a momentary one, named for their hover popups; a choice bound
    // to a host parameter.
    content->groupWriter = std::make_unique<GroupWriter>(content->facade.get());
    content->group = std::make_unique<AButtonGroup>();
    content->group->setListener(content->groupWriter.get());
    for (int i = 0; i < 3; ++i)
    {
        AButton* b = panel->CreateButton(0, kButtonX[i], kButtonY);
        b->setName(i == 0 ? "Radio 1" : (i == 1 ? "Radio 2" : "Radio 3"));
        // The index becomes the user id that GroupWriter writes, so the third button gives 2.
        content->group->addButton(b, i);
    }
    content->group->selectButton(0, false);
    AButton* momentary = panel->CreateButton(0, kButtonX[3], kButtonY);
    momentary->setAuto(true);
    momentary->setName("Momentary");
    panel->CreateChoice(kChorusChoice, kChoice, kChoiceX, kButtonY, 110, 20);

    auto* rangeKeyboard = new AKleoKeyboard(&content->range);
    rangeKeyboard->setLocation(kRangeX, kRangeY);
    // Octave, white key counted from C, and black key: the range runs from C2 to B5.
    rangeKeyboard->setMinRange(2, 0, 0);
    rangeKeyboard->setMaxRange(5, 6, 0);
    content->range.keyboard = rangeKeyboard;
    panel->addComponent(rangeKeyboard);

    // The learn button and the two windows with their openers.
    WindowOpener& opener = content->opener;
    // The opener lies inside the heap-allocated Content, so its address stays good for the widgets
    // that keep it as their listener.
    opener.panel = panel;
    opener.learn = new ALearnButton();
    opener.learn->setLocation(kLearnX, kLearnY);
    opener.learn->setListener(&opener);
    panel->addComponent(opener.learn);
    opener.openKeys = panel->CreateButton(0, kOpenKeysX, kOpenY);
    opener.openKeys->setAuto(true);
    opener.openKeys->setListener(&opener);
    opener.openPopup = panel->CreateButton(0, kOpenPopupX, kOpenY);
    opener.openPopup->setAuto(true);
    opener.openPopup->setListener(&opener);
    opener.keys = std::make_unique<AKeyboardWindow>(&opener);
    opener.keys->setLocation(kKeysWindowX, kKeysWindowY);
    // From C1 to B6, so the keyboard's first octave starts out shaded.
    opener.keys->setMinRange(1, 0, 0);
    opener.keys->setMaxRange(6, 6, 0);
    opener.popup = std::make_unique<APopupWindow>(new PopupContent(), "Popup window");
    opener.popup->setBounds(kPopupWindowX, kPopupWindowY, kPopupWindowW, kPopupWindowH);

    content->host->setContentPanel(panel);
    content->frame->setBackgroundColor(CColor{40, 44, 52, 255});
    // The tree is complete before the frame gets it. From here on the frame's release takes the
    // frame host and the panel with it.
    content->frame->addView(content->host);
    return true;
}

void GalleryEditor::close()
{
    // The destructor calls this too, so closing twice must do no harm.
    if (content == nullptr)
        return;
    // The windows leave the panel that may show them while it still exists.
    content->opener.keys.reset();
    content->opener.popup.reset();
    // Null when openIn gave up because the window did not open.
    if (content->host != nullptr)
        content->host->close();
    // The frame releases the frame host, which deletes the panel and its widgets; the facades go
    // after them.
    if (content->frame != nullptr)
        content->frame->forget();
    delete content;
    // Null is what marks the editor as closed; a later open then builds everything anew.
    content = nullptr;
    AEffEditor::close();
}

void GalleryEditor::idle()
{
    if (content != nullptr && content->host != nullptr)
    {
        // Each idle hands the widgets the last pointer position again, so they go on being told
        // where the pointer is while it rests.
        const CPoint& p = content->host->getLastMovePoint();
        content->host->idle(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    AEffGUIEditor::idle();
}

void GalleryEditor::setParameter(VstInt32 index, float value)
{
    // The value goes to the widgets' side and not through the facade, the way their own edits
    // leave. While the editor is closed it is dropped here.
    if (content != nullptr)
        content->gui->setParameter(index, value);
}

void GalleryEditor::mouseDown(const GalleryMouse& m)
{
    if (content == nullptr)
        return;
    // The frame takes its point by reference, so it needs a named variable.
    CPoint p(m.x, m.y);
    content->frame->onMouseDown(p, m.buttons);
}

void GalleryEditor::mouseMove(const GalleryMouse& m)
{
    if (content == nullptr)
        return;
    CPoint p(m.x, m.y);
    content->frame->onMouseMoved(p, m.buttons);
}

void GalleryEditor::mouseUp(const GalleryMouse& m)
{
    if (content == nullptr)
        return;
    CPoint p(m.x, m.y);
    content->frame->onMouseUp(p, m.buttons);
}

bool GalleryEditor::renderPNG(const char* path)
{
    if (content == nullptr || path == nullptr)
        return false;
    // The order matters: idle lets pending changes reach the widgets, the backing image is then
    // redrawn, and only then is it written. A picture taken without these steps could show an
    // earlier state.
    idle();
    content->frame->updateBackingImage();
    return content->frame->writePNG(path);
}

void GalleryEditor::setLearning(bool value)
{
    learning = value;
}

int GalleryEditor::learnOpenings() const
{
    // Counted over the editor's life: closing and reopening does not reset it.
    return openings;
}

void guiLibraryAcquire()
{
    std::lock_guard<std::mutex> lock(libraryLock);
    // The old count is tested, so only the first user starts the thread. The lock is held
    // throughout, so a second caller waits until start has returned.
    if (libraryUsers++ == 0)
        KleoMessageThread::start(&makeArtwork);
}

void guiLibraryRelease()
{
    std::lock_guard<std::mutex> lock(libraryLock);
    // Each release must pair with an acquire; the last one stops the thread and hands it the
    // clean-up to run.
    if (--libraryUsers == 0)
        KleoMessageThread::stop([] {
            // From user to source: first the cached bitmaps, then the registered table, then its
            // entries, and last the bytes they point to. The emptied table also lets makeArtwork
            // draw again at the next first acquire.
            BitmapManager::forgetAll();
            BitmapResources::setTable(nullptr, 0);
            table.clear();
            pngs.clear();
        });
}
} // namespace kleo::gallery
