#pragma once

#include "APanel.h"
#include "AParameterReceptor.h"

class AFrame;
class KleoVarnVGuiInterface;
class KleoVarnVInterface;

// The content panel of the editor's frame host. The pages, the keyboard strip and the page
// transition come with their own panels; for now it paints a plain background with the product's
// name, and takes the notes and skin changes the editor passes on.
//
// Thread: the editor's thread.
class KleoVarnVpanel : public APanel, public AParameterReceptor
{
public:
    KleoVarnVpanel(AFrame* frame, KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui);
    ~KleoVarnVpanel() override;

    void paintBack(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha) override;

    void setParameter(int id, float value) override {}
    void setHighlight(float level) override {}

    // The on-screen keyboard's keys; -1 releases every key.
    virtual void sendNoteOn(int note);
    virtual void sendNoteOff(int note);
    virtual void skinChanged();

    // What the panel was last told, for the keyboard to come and for tests.
    int getLastNote() const { return lastNote; }
    bool isLastNoteOn() const { return lastNoteOn; }
    int getSkinChanges() const { return skinChanges; }

private:
    int lastNote = -1;
    bool lastNoteOn = false;
    int skinChanges = 0;
};
