#include "KleoVarnVKeyboardPanel.h"

#include "AKleoVarnKeyboard.h"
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

void KleoVarnVKeyboardPanel::createComponents()
{
    for (const auto& c : kleo::editor::kKeyboardPanelControls)
    {
        if (c.kind == kleo::editor::ControlKind::Keyboard)
        {
            keyboard = new AKleoVarnKeyboard(instrument);
            keyboard->setBounds(c.x, c.y, c.width, c.height);
            addComponent(keyboard);
        }
    }
}

void KleoVarnVKeyboardPanel::deleteComponents()
{
    removeAllComponents();
    delete keyboard;
    keyboard = nullptr;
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
    std::snprintf(text, sizeof text, "%s    %s\n%s\n(%s / %s)", kVersion, kEditionArchitecture, kRevision, kBuildDate,
                  kleoVarnVBuild().aboutBuildTime);
    return text;
}

void KleoVarnVKeyboardPanel::ClicInZone(int)
{
    UserDialogs::get().showWarning(juce::String::fromUTF8(aboutTitle().c_str()),
                                   juce::String::fromUTF8(aboutMessage().c_str()));
    if (instrument != nullptr)
        instrument->restoreAfterModal();
}
