#pragma once

#include "AHitZone.h"
#include "APanel.h"

#include <string>
#include <vector>

class AKleoVarnKeyboard;
class AKnob;
class ASwitch;
class KleoVarnVGuiInterface;
class KleoVarnVInterface;

// The keyboard strip under both pages: the pitch-bend range, the two wheels, the glide, release
// and legato switches with their pedal switches, pitch-bend on, the on-screen keyboard and the
// name plate that opens the about box. Built from its layout table (KleoVarnVKeyboardLayout.h).
//
// Thread: the editor's thread.
class KleoVarnVKeyboardPanel : public APanel, public AHitZoneListener
{
public:
    KleoVarnVKeyboardPanel(KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui);
    ~KleoVarnVKeyboardPanel() override;

    void sendNoteOn(int note);
    // Note -1 is all notes off: every key shows up.
    void sendNoteOff(int note);
    // The about box, a message box of the GUI library.
    void ClicInZone(int zone) override;

    // The about box's words for this build.
    static std::string aboutTitle();
    static std::string aboutMessage();

    AKleoVarnKeyboard* getKeyboard() const { return keyboard; }
    // Bend range, pitch-bend wheel, modulation wheel.
    const std::vector<AKnob*>& getKnobs() const { return knobs; }
    // Glide, release, legato, glide pedal, release pedal, pitch-bend on (the layout's order).
    const std::vector<ASwitch*>& getSwitches() const { return switches; }
    AHitZone* getAboutZone() const { return aboutZone; }

    static constexpr int kPitchWheel = 12;

private:
    void createComponents();
    void deleteComponents();

    KleoVarnVInterface* instrument = nullptr;
    KleoVarnVGuiInterface* gui = nullptr;
    AKleoVarnKeyboard* keyboard = nullptr;
    std::vector<AKnob*> knobs;
    std::vector<ASwitch*> switches;
    AHitZone* aboutZone = nullptr;
};
