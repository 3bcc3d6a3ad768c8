#pragma once

class CBitmap;
class CDrawContext;

// One connector of a link panel, placed in the panel's coordinates: an output (links start there)
// or an input (they end there), drawn as its bitmap or, without one, as a red ring on white; a
// highlighted connector is outlined in green while a drag from a connector of the other kind runs.
class ALinkConnector
{
public:
    ALinkConnector(CBitmap* bitmap, int id, bool output);
    virtual ~ALinkConnector() = default;

    // Also clears the highlight.
    void setBounds(int left, int top, int width, int height);
    void highlight(bool value) { highlighted = value; }
    // (x0, y0): where the panel's corner is in the context.
    virtual void paint(CDrawContext* context, int x0, int y0);

    bool contains(int x, int y) const { return x >= left && y >= top && x < left + width && y < top + height; }
    int centreX() const { return left + width / 2; }
    int centreY() const { return top + height / 2; }

    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int id = 0;
    bool output = false;
    CBitmap* bitmap = nullptr;
    bool highlighted = false;
};
