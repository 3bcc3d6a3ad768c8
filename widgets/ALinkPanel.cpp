/*
 * Lets the user draw, select and delete links between connectors. The panel stores no links:
 * painting and hit testing ask the listener for them each time, and a finished drag or a deletion
 * is only reported to it. A press on a connector starts a drag that ends in mouseReleased, or in
 * mouseMoved if the release never came; a press elsewhere looks for a link line to select. A link
 * is known by its output id and input id, with -1 in both for no selection.
 */
#include "ALinkPanel.h"

#include "ALinkConnector.h"
#include "APanel.h"
#include "CDrawContext.h"

#include <cmath>
#include <utility>

ALinkPanel::ALinkPanel(ALinkPanelListener* listener) : listener(listener) {}

ALinkPanel::~ALinkPanel()
{
    for (ALinkConnector* c : connectors)
        delete c;
}

// The panel takes ownership: its destructor deletes the connector. A null one is not stored.
void ALinkPanel::addConnector(ALinkConnector* connector)
{
    if (connector != nullptr)
        connectors.push_back(connector);
    repaint();
}

ALinkConnector* ALinkPanel::connectorAt(int px, int py) const
{
    // Where connectors overlap, the one added first wins.
    for (ALinkConnector* c : connectors)
        if (c->contains(px, py))
            return c;
    return nullptr;
}

ALinkConnector* ALinkPanel::input(int id) const
{
    // Outputs are skipped because an output and an input may carry the same id.
    for (ALinkConnector* c : connectors)
        if (!c->output && c->id == id)
            return c;
    return nullptr;
}

void ALinkPanel::deleteSelectedLink()
{
    if (!isSelectedLink())
        return;
    const int out = selectedOutput;
    const int in = selectedInput;
    // The ids are copied and the selection cleared before the listener is told, so a listener that
    // looks at the panel during the call no longer finds the deleted link selected.
    selectedOutput = selectedInput = -1;
    if (listener != nullptr)
        listener->linkDeleted(out, in);
    repaint();
}

bool ALinkPanel::mousePressed(int px, int py, int)
{
    if (ALinkConnector* pressed = connectorAt(px, py))
    {
        dragOriginX = pressed->centreX();
        dragOriginY = pressed->centreY();
        // Links join an output to an input, so only connectors of the other kind light up as
        // possible ends.
        for (ALinkConnector* c : connectors)
            c->highlight(c->output != pressed->output);
        draggedId = pressed->id;
        draggedOutput = pressed->output;
        dragging = true;
        dragPointX = px;
        dragPointY = py;
        repaint();
        return true;
    }
    // Pressing away from the connectors drops the old selection, even if no line is hit below.
    selectedOutput = selectedInput = -1;
    if (listener != nullptr)
    {
        for (ALinkConnector* out : connectors)
        {
            if (!out->output)
                continue;
            const int links = listener->getNbLinks(out->id);
            for (int i = 0; i < links; ++i)
            {
                const int target = listener->getLinkTarget(out->id, i);
                const ALinkConnector* in = target != -1 ? input(target) : nullptr;
                // A link to an input this panel does not hold is passed over, both here and in
                // painting.
                if (in == nullptr)
                    continue;
                double x1 = out->centreX(), y1 = out->centreY(), x2 = in->centreX(), y2 = in->centreY();
                // Ordered from left to right, so that the range test below works for links drawn
                // in either direction.
                if (x2 < x1)
                {
                    std::swap(x1, x2);
                    std::swap(y1, y2);
                }
                // Strictly between the ends, so a vertical line (x1 == x2) is never hit.
                if (!(px > x1 && px < x2))
                    continue;
                // The height of the line at the pointer's x. From (10, 20) to (50, 40), x = 30
                // gives 20 + 20 * 20 / 40 = 30, so a press at y 31 hits and one at y 32 misses.
                // The distance is measured vertically, not at right angles to the line.
                const double lineY = y1 + (y2 - y1) * (px - x1) / (x2 - x1);
                if (std::fabs(py - lineY) < 2.0)
                {
                    selectedOutput = out->id;
                    selectedInput = target;
                    repaint();
                    return true;
                }
            }
        }
    }
    repaint();
    return true;
}

bool ALinkPanel::mouseDragged(int px, int py)
{
    if (dragging)
    {
        dragPointX = px;
        dragPointY = py;
        repaint();
    }
    return true;
}

void ALinkPanel::endDrag()
{
    draggedId = -1;
    dragging = false;
    repaint();
}

bool ALinkPanel::mouseMoved(int, int)
{
    // A move without a button while dragging: the release was lost; the drag is abandoned.
    if (dragging)
    {
        for (ALinkConnector* c : connectors)
            c->highlight(false);
        endDrag();
    }
    return false;
}

bool ALinkPanel::mouseReleased(int px, int py)
{
    for (ALinkConnector* c : connectors)
        c->highlight(false);
    if (dragging && listener != nullptr)
    {
        ALinkConnector* target = connectorAt(px, py);
        // Dropping on empty space or on a connector of the same kind creates nothing.
        if (target != nullptr && target->output != draggedOutput)
        {
            // A drag may start at either end; the listener still gets the output first.
            const int out = draggedOutput ? draggedId : target->id;
            const int in = draggedOutput ? target->id : draggedId;
            listener->linkCreated(out, in, target);
        }
    }
    // Runs after the link is reported, because it clears draggedId.
    endDrag();
    return true;
}

void ALinkPanel::paint(CDrawContext* context, int px, int py)
{
    // Lines move: the panel's background goes under them first, so that none leaves a trail.
    if (APanel* panel = getContainingPanel())
    {
        CRect rect(px, py, px + width, py + height);
        panel->paintBack(context, rect, CPoint(x, y), 255);
    }
    // Connectors are drawn before the lines, so the lines run over them to their centres.
    for (ALinkConnector* c : connectors)
        c->paint(context, px, py);
    if (listener != nullptr)
    {
        for (ALinkConnector* out : connectors)
        {
            if (!out->output)
                continue;
            const int links = listener->getNbLinks(out->id);
            for (int i = 0; i < links; ++i)
            {
                const int target = listener->getLinkTarget(out->id, i);
                const ALinkConnector* in = target != -1 ? input(target) : nullptr;
                if (in == nullptr)
                    continue;
                const bool selected = out->id == selectedOutput && target == selectedInput;
                context->setFrameColor(selected ? kGreenCColor : kRedCColor);
                context->moveTo(CPoint(px + out->centreX(), py + out->centreY()));
                context->lineTo(CPoint(px + in->centreX(), py + in->centreY()));
            }
        }
    }
    if (dragging)
    {
        // The unfinished link goes last, on top of everything, from the pressed connector's centre
        // to the pointer.
        context->setFrameColor(kBlueCColor);
        context->moveTo(CPoint(px + dragOriginX, py + dragOriginY));
        context->lineTo(CPoint(px + dragPointX, py + dragPointY));
    }
}
