#pragma once

#include "APanel.h"

#include <string>
#include <vector>

class AKleoVarnKeyboard;
class AKnob;
class KleoVarnVGuiInterface;
class KleoVarnVInterface;

// The keyboard strip under both pages: the pitch-bend range, the two wheels, the glide, release
// and legato switches with their pedal switches, pitch-bend on, the on-screen keyboard and the
// name plate that opens the about box. Built from its layout table (KleoVarnVKeyboardLayout.h).
//
// Thread: the editor's thread.
class KleoVarnVKeyboardPanel : public APanel
{
public:
    KleoVarnVKeyboardPanel(KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui);
    ~KleoVarnVKeyboardPanel() override;

    void sendNoteOn(int note);
    // Note -1 is all notes off: every key shows up.
    void sendNoteOff(int note);
    // The about box, a message box of the GUI library.
    void ClicInZone(int zone);

    // The about box's words for this build.
    static std::string aboutTitle();
    static std::string aboutMessage();

    AKleoVarnKeyboard* getKeyboard() const { return keyboard; }
    // Bend range, pitch-bend wheel, modulation wheel.
    const std::vector<AKnob*>& getKnobs() const { return knobs; }
    AComponent* getAboutZone() const { return aboutZone; }

    static constexpr int kPitchWheel = 12;

private:
    void createComponents();
    void deleteComponents();

    KleoVarnVInterface* instrument = nullptr;
    KleoVarnVGuiInterface* gui = nullptr;
    AKleoVarnKeyboard* keyboard = nullptr;
    std::vector<AKnob*> knobs;
    AComponent* aboutZone = nullptr;
};
