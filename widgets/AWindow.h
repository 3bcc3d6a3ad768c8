#pragma once

#include "APanel.h"

// A child window shown over the root panel (value popups, name popups, the learn window). It
// paints its own background and swallows every mouse event inside it, so nothing falls through
// to the panel below. A window that cannot auto-hide (the learn window) is not pushed aside by
// one that can (a popup).
class AWindow : public APanel
{
public:
    AWindow() : APanel(nullptr, nullptr) {}
    AWindow(InstrumentInterface* instrumentInterface, GuiInterface* guiInterface)
        : APanel(instrumentInterface, guiInterface)
    {
    }

    virtual bool canAutoHide() { return true; }
    // The widget a popup belongs to, set while it is shown: the popup goes when that widget
    // leaves the tree (APanel::removeComponent). Compared only, never owned.
    void setOwner(AComponent* component) { owner = component; }
    AComponent* getOwner() const { return owner; }
    // Called when the window is shown.
    virtual void windowOpening() {}
    // For subclasses; the toolkit itself never calls it.
    virtual void windowClosing() {}

    void paintBack(CDrawContext*, CRect&, const CPoint&, unsigned char) override {}
    bool mouseMoved(int x, int y) override
    {
        APanel::mouseMoved(x, y);
        return true;
    }
    bool mouseDragged(int x, int y) override
    {
        APanel::mouseDragged(x, y);
        return true;
    }
    bool mousePressed(int x, int y, int buttons) override
    {
        APanel::mousePressed(x, y, buttons);
        return true;
    }
    bool mouseReleased(int x, int y) override
    {
        APanel::mouseReleased(x, y);
        return true;
    }

private:
    AComponent* owner = nullptr;
};
