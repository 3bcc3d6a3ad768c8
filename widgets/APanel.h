#pragma once

#include "AComponent.h"
#include "AContainer.h"
#include "CPoint.h"

class AButton;
class AChoice;
class AChoiceListener;
class ADisplay;
class AKickButton;
class AKnob;
class ALamp;
class ASlider;
class ASwitch;
class AWindow;
class GuiInterface;
class InstrumentInterface;

// A widget holding children (not owned) and at most one child window shown over it. Every page
// and window of the editor is a panel; the root panel is the frame host's content.
//
// Painting is incremental: `update` repaints only what is not up to date (a child that changed,
// the area a removed child or a hidden window left, the whole panel after a press nobody took),
// and repaints whole any later sibling that the pass drew over, so later children always end on
// top. A shown window is painted whole over the tree at every frame draw (`paintWindow`).
//
// Mouse: a shown window gets presses, moves and wheel within it first; otherwise the topmost
// child under the point. The child that took a press receives the drags and the release wherever
// the pointer goes (`focusedComponent`).
//
// Windows are held by the root panel: a nested panel forwards showWindow, hideWindow, getWindow
// and setAutoScroll to its containing panel, moving the window by its own position first.
//
// Thread: the editor's thread only; no locks. Re-entrant paint, update and idle calls on one
// panel return at once.
class APanel : public AComponent, public AContainer
{
public:
    APanel(InstrumentInterface* instrumentInterface, GuiInterface* guiInterface);
    ~APanel() override;

    // ---- AComponent -------------------------------------------------------------------------------
    AFrame* getFrame() override;
    int getAbsolutePosX(bool withFrame) override;
    int getAbsolutePosY(bool withFrame) override;
    void paint(CDrawContext* context, int x, int y) override;
    void paint(CDrawContext* context, int x, int y, CRect& area) override;
    void update(CDrawContext* context, int x, int y, CRect& dirty) override;
    bool isUpToDate() override;
    void idle() override;
    void focusLost() override;
    bool mouseMoved(int x, int y) override;
    bool mouseDragged(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool mouseExited() override;
    bool onWheel(int x, int y, float distance) override;
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    AComponent* getComponentAt(int x, int y) override;
    void currentPositionChanged(int x, int y) override;
    // Passed to every child; the panel's own flag stays as it is.
    void setVisible(bool visible) override;

    // ---- AContainer ---------------------------------------------------------------------------------
    void removeComponent(AComponent* c) override;
    void repaintComponent(AComponent* c) override;
    APanel* getPanel() override { return this; }

    // ---- the panel's own -------------------------------------------------------------------------------
    // Background and foreground of `rect` (context coordinates); `offset` is where rect's corner
    // lies in the panel. A nested panel asks its containing panel for the background.
    virtual void paintBack(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha);
    virtual void paintForeground(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha) {}
    virtual void paintWindow(CDrawContext* context, int x, int y, CRect& dirty);
    virtual void setFrame(AFrame* frame);
    virtual bool showWindow(AWindow* window);
    virtual void hideWindow(AWindow* window);
    virtual AWindow* getWindow();
    virtual void setAutoScroll(bool autoScroll);

    // ---- factories: each looks its style up by index through the GUI facade, creates the control
    // bound with the panel's instrument facade, places it, adds it and returns it (null, creating
    // nothing, when the style index names no style). The panel keeps no record of them: the
    // caller owns what it made.
    // A button bound to no parameter. A choice bound to parameterId, given the size (w, h) unless
    // w + h < 1 (a choice has no size of its own: the caller sizes it later). A choice reporting
    // its picks to the listener, placed only.
    AButton* CreateButton(int style, int x, int y);
    AChoice* CreateChoice(int style, int parameterId, int x, int y, int w, int h);
    AChoice* CreateChoice(int style, AChoiceListener* listener, int x, int y);
    // A knob bound to parameterId with no second id, MIDI-assignable.
    AKnob* CreateKnob(int style, int parameterId, int x, int y);
    // A display showing the text, not assignable.
    ADisplay* CreateDisplay(int style, const char* text, int x, int y);
    // A slider, a switch (both MIDI-assignable) and a kick button bound to parameterId; a lamp
    // showing the plug-in's lamp number parameterId. All but the slider take a switch style.
    ASlider* CreateSlider(int style, int parameterId, int x, int y);
    ASwitch* CreateSwitch(int style, int parameterId, int x, int y);
    AKickButton* CreateKickButton(int style, int parameterId, int x, int y);
    ALamp* CreateLamp(int style, int parameterId, int x, int y);

    InstrumentInterface* getInstrumentInterface() const { return instrumentInterface; }
    GuiInterface* getGuiInterface() const { return guiInterface; }
    AComponent* getFocusedComponent() const { return focusedComponent; }
    AComponent* getHoveredComponent() const { return hoveredComponent; }
    const CRect& getInvalidRect() const { return invalidRect; }

protected:
    // When c is not already the focused widget: c gains the focus, then the old one loses it.
    void moveFocus(AComponent* c);
    CRect panelRect(int x, int y) const { return CRect(x, y, x + width, y + height); }

    AWindow* window = nullptr;
    AComponent* focusedComponent = nullptr;
    AFrame* frame = nullptr;
    AComponent* hoveredComponent = nullptr;
    GuiInterface* guiInterface = nullptr;
    InstrumentInterface* instrumentInterface = nullptr;
    bool painting = false;
    bool updating = false;
    bool idling = false;
    CRect invalidRect{-1, -1, -1, -1};
};
