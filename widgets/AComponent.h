#pragma once

#include "CRect.h"

struct VstKeyCode;
class AContainer;
class AFrame;
class APanel;
class CControl;
class CDrawContext;
class IComponentOperationListener;

// Base of every widget of the editor. Widgets are not views of the platform: they are light
// objects in a tree of panels, drawn by hand into the frame host's off-screen image and fed with
// mouse events by the frame host (AFrame).
//
// Coordinates are whole pixels. A widget's position is relative to its containing panel; mouse
// calls reach it relative to its own top-left corner, while `contains` is asked in the containing
// panel's coordinates. `paint` draws the whole widget with its top-left corner at (x, y) of the
// context, which the panel computes; nothing is drawn outside `paint`.
//
// Thread: the editor's thread only (the GUI library's message thread); no locks.
class AComponent
{
public:
    AComponent() = default;
    virtual ~AComponent();

    AComponent(const AComponent&) = delete;
    AComponent& operator=(const AComponent&) = delete;

    virtual void setBounds(int x, int y, int w, int h);
    virtual void setLocation(int x, int y);
    // (x, y) in the containing panel's coordinates.
    virtual bool contains(int x, int y);
    virtual AFrame* getFrame();
    // Position in the root panel (the root's own position never counts); withFrame adds the frame
    // host's place in the editor less its scroll offset.
    virtual int getAbsolutePosX(bool withFrame);
    virtual int getAbsolutePosY(bool withFrame);

    virtual void paint(CDrawContext* context, int x, int y) = 0;
    // Draws what lies inside `area` (context coordinates); the whole widget by default.
    virtual void paint(CDrawContext* context, int x, int y, CRect& area);
    // Repaints the widget when it is not up to date; `dirty` becomes what was painted (empty when
    // nothing was).
    virtual void update(CDrawContext* context, int x, int y, CRect& dirty);
    virtual bool isUpToDate();
    virtual void idle() {}
    virtual void focusGained();
    virtual void focusLost();
    virtual bool mouseMoved(int x, int y) { return false; }
    virtual bool mouseDragged(int x, int y) { return false; }
    virtual bool mousePressed(int x, int y, int buttons) { return false; }
    virtual bool mouseReleased(int x, int y) { return false; }
    virtual bool mouseExited() { return false; }
    virtual bool onWheel(int x, int y, float distance) { return false; }
    virtual bool onKeyDown(VstKeyCode& key) { return false; }
    virtual bool onKeyUp(VstKeyCode& key) { return false; }
    virtual AComponent* getComponentAt(int x, int y) { return this; }
    // The editor's screen position, passed down the tree at every idle; nothing acts on it yet.
    virtual void currentPositionChanged(int x, int y) {}
    virtual void setEnabled(bool enabled);
    // Carried for controls of the platform; no widget acts on it.
    virtual long controlModifierClicked(CDrawContext* context, CControl* control, long buttons) { return 0; }
    virtual bool isVisible() { return visible; }
    virtual void setVisible(bool visible);

    void repaint() { upToDate = false; }
    void setUpToDate(bool value) { upToDate = value; }
    void setContainer(AContainer* c) { container = c; }
    AContainer* getContainer() const { return container; }
    void setUserId(int id) { userId = id; }
    int getUserId() const { return userId; }
    void setComponentType(int type) { componentType = type; }
    int getComponentType() const { return componentType; }
    bool hasFocus() const { return focus; }
    bool isEnabled() const { return enabled; }

    int getX() const { return x; }
    int getY() const { return y; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // The widget's rectangle in its containing panel.
    CRect getBounds() const { return CRect(x, y, x + width, y + height); }

    // Told after the user operated a bound control; the owner assigns it directly.
    IComponentOperationListener* operationListener = nullptr;

protected:
    // The panel whose child list holds this widget, or null for a root.
    APanel* getContainingPanel() const;

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int userId = 0;
    int componentType = 0;
    AContainer* container = nullptr;
    bool upToDate = false;
    bool enabled = true;
    bool visible = true;
    bool focus = false;
};
