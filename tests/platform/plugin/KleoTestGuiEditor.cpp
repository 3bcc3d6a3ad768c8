/*
 * Builds the test plug-in's window and manages the GUI library that its bitmaps depend on. The
 * first guiLibraryAcquire starts the message thread with makeArtwork, which draws the button
 * strips, keeps them as PNG data and registers them by number; the last guiLibraryRelease undoes
 * this. GuiEditor::open fills a frame with controls tagged 0 to 3, and valueChanged uses the tag
 * to pass a change on to the effect. The library has to be acquired before an editor opens and
 * released only after it has closed.
 */
#include "KleoTestGuiEditor.h"

#include "AudioEffect.h"
#include "KleoMessageThread.h"
#include "KleoTestPluginProtocol.h"
#include "VSTGUIJuce.h"

#include <mutex>
#include <vector>

namespace kleo::testplugin
{
namespace
{
// The numbers join the entries of table to the CBitmap objects made in GuiEditor::open; a new
// bitmap needs an entry in both places.
enum BitmapNumber : long
{
    kVolumeBitmap = 100,
    kReleaseBitmap = 101
};

// Guards libraryUsers and stays held during start and stop, so a second instance cannot overtake a
// start or stop in progress.
std::mutex libraryLock;
int libraryUsers = 0;
// The PNG table of this shared object, made when the library starts and freed when it stops.
std::vector<juce::MemoryBlock> pngs;
// Its entries point into the memory of pngs, so pngs must stay unchanged while this table is
// registered.
std::vector<BitmapResource> table;

// A strip of two frames, each labelled with what the button does in that state.
juce::Image buttonStrip(int w, int h, juce::Colour off, juce::Colour on, const char* offText, const char* onText)
{
    // The frames lie one above the other: for a height of 40 the strip is 80 high, with off at 0
    // and on at 40.
    juce::Image strip(juce::Image::ARGB, w, 2 * h, true, juce::SoftwareImageType());
    juce::Graphics g(strip);
    const juce::Font font(juce::Font(CFontDesc::kDefaultFaceName, 10.0f, juce::Font::bold).withPointHeight(12.0f));
    g.setFont(font);
    for (int i = 0; i < 2; ++i)
    {
        const juce::Rectangle<int> frame(0, i * h, w, h);
        g.setColour(i == 0 ? off : on);
        g.fillRect(frame);
        g.setColour(juce::Colours::white);
        // The text stays in the upper half, which leaves the lower half of each frame in the plain
        // state colour.
        g.drawText(i == 0 ? offText : onText, frame.withTrimmedBottom(h / 2), juce::Justification::centred, false);
    }
    return strip;
}

void makeArtwork()
{
    // A filled table means the artwork exists; pushing more blocks could move those that the table
    // points to.
    if (!table.empty())
        return;
    // The edges 20, 40, 120, 80 give a button of 100 by 40.
    const int w = kVolumeButton[2] - kVolumeButton[0], h = kVolumeButton[3] - kVolumeButton[1];
    const juce::Colour off(kVolumeOff[0], kVolumeOff[1], kVolumeOff[2]), on(kVolumeOn[0], kVolumeOn[1], kVolumeOn[2]);
    pngs.push_back(vstgui_juce::encodePNG(buttonStrip(w, h, off, on, "Volume off", "Volume on")));
    pngs.push_back(vstgui_juce::encodePNG(
        buttonStrip(w, h, juce::Colour(40, 60, 140), juce::Colour(90, 140, 255), "Release", "Releasing")));
    // The addresses are taken only after both blocks are in the vector.
    table = {{kVolumeBitmap, static_cast<const unsigned char*>(pngs[0].getData()), pngs[0].getSize()},
             {kReleaseBitmap, static_cast<const unsigned char*>(pngs[1].getData()), pngs[1].getSize()}};
    BitmapResources::setTable(table.data(), table.size());
}

// A text on the frame's background.
class Label : public CView
{
public:
    // Keeps the pointer and not a copy, so the text has to outlive the view; a string literal
    // does.
    Label(const CRect& size, const char* text) : CView(size), text(text) {}
    void draw(CDrawContext* context) override
    {
        context->setFont(kNormalFontSmall, 12, kBoldFace);
        context->setFontColor(CColor{220, 224, 223, 255});
        context->drawString(text, size, false, kLeftText);
    }

private:
    const char* text;
};

// A frame that is not null means the editor is open; open and close both go by that.
class GuiEditor : public AEffGUIEditor, public CControlListener
{
public:
    // The rectangle runs top, left, bottom, right, which is why the height comes before the width.
    explicit GuiEditor(AudioEffect* effect) : AEffGUIEditor(effect) { rect = {0, 0, kGuiHeight, kGuiWidth}; }
    ~GuiEditor() override { close(); }

    bool open(void* parent) override
    {
        // An editor already open answers true without building a second frame; a null parent with
        // nothing open answers false.
        if (parent == nullptr || frame != nullptr)
            return frame != nullptr;
        AEffGUIEditor::open(parent);
        frame = new CFrame(CRect(0, 0, kGuiWidth, kGuiHeight), parent, this);
        if (!frame->isOpen())
        {
            // No display, or not a window: nothing stays behind.
            close();
            return false;
        }
        frame->setBackgroundColor(CColor{40, 44, 52, 255});
        // The frame takes over the views added to it and frees them when it is deleted in close.
        frame->addView(new Label(CRect(20, 10, 280, 32), "Kleo Test Synth"));

        CBitmap* volume = new CBitmap(kVolumeBitmap);
        frame->addView(new COnOffButton(CRect(kVolumeButton[0], kVolumeButton[1], kVolumeButton[2], kVolumeButton[3]),
                                        this, 0, volume));
        // The button holds its own reference to the bitmap, so ours from new is given back.
        volume->forget();
        CBitmap* release = new CBitmap(kReleaseBitmap);
        frame->addView(new CKickButton(CRect(140, 40, 240, 80), this, 1, release));
        release->forget();

        auto* tune = new COptionMenu(CRect(20, 100, 240, 124), this, 2, nullptr, nullptr, COptionMenu::kCheckStyle);
        for (const char* entry : {"Tune -12", "Tune 0", "Tune +12"})
            tune->addEntry(entry);
        tune->setCurrent(1);
        tune->setFont(kNormalFontSmall);
        tune->setFontColor(CColor{203, 188, 169, 255});
        tune->setBackColor(CColor{20, 22, 26, 255});
        const char tip[] = "Tune of the whole synth";
        // sizeof counts the terminating zero, so the stored attribute is a complete C string.
        tune->setAttribute(kCViewTooltipAttribute, sizeof tip, tip);
        frame->addView(tune);

        // Zeroed, so the field starts empty when there is no effect to ask.
        char name[kVstMaxProgNameLen + 1] = {};
        if (effect)
            effect->getProgramName(name);
        auto* program = new CTextEdit(CRect(20, 140, 240, 164), this, 3, name);
        program->setFont(kNormalFontSmall);
        program->setFontColor(CColor{231, 224, 214, 255});
        program->setBackColor(CColor{20, 22, 26, 255});
        program->setHoriAlign(kLeftText);
        frame->addView(program);
        tooltips = new CTooltipSupport(frame, nullptr, 500);
        return true;
    }

    void close() override
    {
        // The tooltips were given the frame, so they go first. Both pointers are reset, which
        // makes a second close, as from the destructor, harmless.
        delete tooltips;
        tooltips = nullptr;
        delete frame;
        frame = nullptr;
        AEffGUIEditor::close();
    }

    void valueChanged(CControl* control) override
    {
        if (control == nullptr || effect == nullptr)
            return;
        switch (control->getTag())
        {
        case 0:
        case 1:
            // The control brackets its changes with the edit gesture itself.
            effect->setParameterAutomated(control->getTag(), control->getValue());
            break;
        case 2:
            beginEdit(2);
            // The menu's index 0, 1 or 2 becomes 0, 0.5 or 1, which the plug-in reads as -12, 0 or
            // +12 semitones.
            effect->setParameterAutomated(2, control->getValue() / 2.0f);
            endEdit(2);
            break;
        case 3:
        {
            char name[CTextEdit::kMaxTextLength + 1] = {};
            // The cast relies on tag 3 belonging to the CTextEdit made in open.
            static_cast<CTextEdit*>(control)->getText(name, kVstMaxProgNameLen);
            effect->setProgramName(name);
            break;
        }
        default:
            break;
        }
    }

private:
    CFrame* frame = nullptr;
    CTooltipSupport* tooltips = nullptr;
};
} // namespace

void guiLibraryAcquire()
{
    std::lock_guard<std::mutex> lock(libraryLock);
    // Tests the count before adding, so only the step from 0 to 1 starts the thread.
    if (libraryUsers++ == 0)
        KleoMessageThread::start(&makeArtwork);
}

void guiLibraryRelease()
{
    std::lock_guard<std::mutex> lock(libraryLock);
    // Each release must match one acquire; an extra one would take the count below zero, and the
    // next acquire would then not start the library.
    if (--libraryUsers == 0)
        KleoMessageThread::stop([] {
            // The table is unregistered before its memory goes, and cleared before the PNG data it
            // points into.
            BitmapResources::setTable(nullptr, 0);
            table.clear();
            pngs.clear();
        });
}

AEffEditor* makeGuiEditor(AudioEffect* effect)
{
    return new GuiEditor(effect);
}
} // namespace kleo::testplugin
