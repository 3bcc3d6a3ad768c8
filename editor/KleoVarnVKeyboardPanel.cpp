/*
 * Builds the strip's controls from the rows of kKeyboardPanelControls, owns them, and shows the
 * about box. The constructor walks the table once: a row's kind picks the class, and the component
 * is placed, added to the panel and kept in a member for deletion. Notes arriving at sendNoteOn
 * and sendNoteOff go on to the on-screen keyboard, while a click on the name plate comes back
 * through ClicInZone.
 */
#include "KleoVarnVKeyboardPanel.h"

#include "AKleoVarnKeyboard.h"
#include "AKnob.h"
#include "ASwitch.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVKeyboardLayout.h"
#include "KleoVarnVVariant.h"
#include "UserDialogs.h"

#include <cstdio>

namespace
{
constexpr const char* kProductName = "Kleovarn V Trelline";
constexpr const char* kVersion = "Version 2.5.2";
constexpr const char* kRevision = "v35204:35206P";
constexpr const char* kBuildDate = "Jun 18 2012";
// The edition texts: entry 0 and 2 are the same in every build, entry 1 is the build's own.
constexpr const char* kEditionFirst = "";
constexpr const char* kEditionArchitecture = "64-bit";
// The pitch-bend wheel: back to the middle within 200 ms of its release.
class ReturningKnob : public AKnob
{
public:
    ReturningKnob(AKnobStyle* style, InstrumentInterface* instrument, int id) : AKnob(style, instrument, id, -1, true)
    {
        // Set in the body because a derived class cannot name inherited members in its initialiser
        // list.
        springBack = true;
        springTarget = 0.5f;
    }
};

} // namespace

KleoVarnVKeyboardPanel::KleoVarnVKeyboardPanel(KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui)
    : APanel(instrument, gui), instrument(instrument), gui(gui)
{
    createComponents();
}

KleoVarnVKeyboardPanel::~KleoVarnVKeyboardPanel()
{
    deleteComponents();
}

// The panel keeps one pointer for the keyboard and one for the about zone, so a second row of
// either kind would overwrite the first, which deleteComponents could then not free.
void KleoVarnVKeyboardPanel::createComponents()
{
    using kleo::editor::ControlKind;
    for (const auto& c : kleo::editor::kKeyboardPanelControls)
    {
        switch (c.kind)
        {
        case ControlKind::Keyboard:
            keyboard = new AKleoVarnKeyboard(instrument);
            keyboard->setBounds(c.x, c.y, c.width, c.height);
            addComponent(keyboard);
            break;
        case ControlKind::Knob: {
            AKnobStyle* style = KleoVarnVGuiInterface::getKnobStyle(c.style);
            // The parameter decides, not the row's place: the row with parameter 12 gets the
            // springing knob, while 117 and 13 get plain ones.
            AKnob* knob = c.param == kPitchWheel ? new ReturningKnob(style, instrument, c.param)
                                                  : new AKnob(style, instrument, c.param, -1, true);
            knob->setLocation(c.x, c.y);
            addComponent(knob);
            knobs.push_back(knob);
            break;
        }
        case ControlKind::Switch: {
            auto* sw = new ASwitch(KleoVarnVGuiInterface::getSwitchStyle(c.style), instrument, c.param, true);
            sw->setLocation(c.x, c.y);
            addComponent(sw);
            switches.push_back(sw);
            break;
        }
        case ControlKind::HitZone:
            // The name plate: it draws nothing (the plate is on the background).
            aboutZone = new AHitZone(0, this);
            aboutZone->setBounds(c.x, c.y, c.width, c.height);
            addComponent(aboutZone);
            break;
        default:
            break;
        }
    }
}

void KleoVarnVKeyboardPanel::deleteComponents()
{
    // Detached first, so that the panel holds no pointer to a component that the lines below
    // delete.
    removeAllComponents();
    for (AKnob* knob : knobs)
        delete knob;
    knobs.clear();
    for (ASwitch* sw : switches)
        delete sw;
    switches.clear();
    delete keyboard;
    keyboard = nullptr;
    delete aboutZone;
    aboutZone = nullptr;
}

void KleoVarnVKeyboardPanel::sendNoteOn(int note)
{
    if (keyboard != nullptr)
        keyboard->setNote(note, true);
}

void KleoVarnVKeyboardPanel::sendNoteOff(int note)
{
    if (keyboard != nullptr)
        keyboard->setNote(note, false);
}

std::string KleoVarnVKeyboardPanel::aboutTitle()
{
    return std::string(kProductName) + kleoVarnVBuild().aboutEdition + kEditionFirst;
}

std::string KleoVarnVKeyboardPanel::aboutMessage()
{
    char text[1024];
    // snprintf cuts the text at 1023 characters and still ends it. The first line reads "Version
    // 2.5.2    64-bit".
    std::snprintf(text, sizeof text, "%s    %s\n%s\n(%s / %s)", kVersion, kEditionArchitecture, kRevision, kBuildDate,
                  kleoVarnVBuild().aboutBuildTime);
    return text;
}

// The zone number is ignored, as the panel makes a single zone.
void KleoVarnVKeyboardPanel::ClicInZone(int)
{
    UserDialogs::get().showWarning(juce::String::fromUTF8(aboutTitle().c_str()),
                                   juce::String::fromUTF8(aboutMessage().c_str()));
    if (instrument != nullptr)
        instrument->restoreAfterModal();
}
