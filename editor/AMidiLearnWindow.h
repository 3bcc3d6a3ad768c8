#pragma once

#include "AButton.h"
#include "AWindow.h"
#include "CPoint.h"

class AAssignableComponent;
class AButtonStyle;
class AMidiLearnPanel;
class CBitmap;

// The MIDI learn window, titled "MIDI Control Setup": the learn panel under a title bar with a
// close button. It is the one window of the root panel while shown and no popup pushes it away.
// The instrument facade opens it and owns it: closing hides it (by name: another window shown
// meanwhile stays) and stops a running learn; the facade then deletes it.
//
// Thread: the editor's thread, as every widget.
class AMidiLearnWindow : public AWindow, public AButtonListener
{
public:
    // Next to a learnable control, shown on the control's panel; the control counts as moved.
    static AMidiLearnWindow* open(InstrumentInterface* instrument, AAssignableComponent* control, int learntParameter,
                                  int minId, int maxId);
    // At a point of a panel (top-left corner), shown there when a panel is given.
    static AMidiLearnWindow* open(InstrumentInterface* instrument, APanel* panel, CPoint where, int learntParameter,
                                  int minId, int maxId);

    AMidiLearnWindow(InstrumentInterface* instrument, int learntParameter, int minId, int maxId);
    ~AMidiLearnWindow() override;

    AMidiLearnWindow(const AMidiLearnWindow&) = delete;
    AMidiLearnWindow& operator=(const AMidiLearnWindow&) = delete;

    void close();

    void paint(CDrawContext* context, int x, int y) override;
    bool canAutoHide() override { return false; }
    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton*) override {}

    AMidiLearnPanel* getPanel() const { return panel; }
    AButton* getCloseButton() const { return closeButton; }

private:
    AMidiLearnPanel* panel = nullptr;
    CBitmap* background = nullptr;
    AButtonStyle* closeStyle = nullptr;
    AButton* closeButton = nullptr;
    InstrumentInterface* instrument = nullptr;
};
