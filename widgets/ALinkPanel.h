#pragma once

#include "AComponent.h"

#include <vector>

class ALinkConnector;

// What a link panel asks of whoever owns the links: the panel only draws and edits them.
class ALinkPanelListener
{
public:
    virtual ~ALinkPanelListener() = default;
    virtual void linkCreated(int outputId, int inputId, ALinkConnector* releasedOn) = 0;
    virtual void linkDeleted(int outputId, int inputId) = 0;
    virtual int getNbLinks(int outputId) = 0;
    // The input id of link `index` from the output, or -1.
    virtual int getLinkTarget(int outputId, int index) = 0;
};

// A patch panel: connectors (owned), linked by dragging from one to another of the other kind;
// links drawn as straight lines between the connectors' centres, the selected one in green. A
// press on a line (strictly between its ends, less than 2 pixels off it) selects that link.
class ALinkPanel : public AComponent
{
public:
    explicit ALinkPanel(ALinkPanelListener* listener);
    ~ALinkPanel() override;

    // The panel owns it from now on.
    void addConnector(ALinkConnector* connector);
    bool isSelectedLink() const { return selectedOutput != -1; }
    int getSelectedOutput() const { return selectedOutput; }
    int getSelectedInput() const { return selectedInput; }
    // Tells the listener to delete the selected link; the selection is cleared.
    void deleteSelectedLink();
    bool isDragging() const { return dragging; }

    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseDragged(int x, int y) override;
    bool mouseReleased(int x, int y) override;
    bool mouseMoved(int x, int y) override;

private:
    ALinkConnector* connectorAt(int x, int y) const;
    ALinkConnector* input(int id) const;
    void endDrag();

    std::vector<ALinkConnector*> connectors;
    ALinkPanelListener* listener = nullptr;
    int dragOriginX = 0;
    int dragOriginY = 0;
    int dragPointX = 0;
    int dragPointY = 0;
    int selectedOutput = -1;
    int selectedInput = -1;
    int draggedId = -1;
    bool draggedOutput = false;
    bool dragging = false;
};
