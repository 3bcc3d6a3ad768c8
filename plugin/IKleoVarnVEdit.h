#pragma once

// The editor's product interface, as the plug-in reaches its editor object. Every call is
// skipped while the plug-in has no editor that offers it.
class IKleoVarnVEdit
{
public:
    virtual ~IKleoVarnVEdit() = default;

    // The on-screen keyboard's held notes; -1 for sendNoteOff means all notes off. Answers the
    // panel's result, or 0 without a panel.
    virtual long sendNoteOn(int note) = 0;
    virtual long sendNoteOff(int note) = 0;
    // The current preset changed: the toolbar shows the new bank, sub-bank and preset names.
    virtual void programChanged() = 0;
    virtual void closeSoundMap() = 0;
    virtual void skinChanged() = 0;
};
