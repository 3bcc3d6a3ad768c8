#pragma once

#include "ScrollablePane.h"

#include <deque>
#include <map>
#include <random>

class ACurveToolListener;

// A ScrollablePane on which the user draws a curve with one of seven tools chosen from the pane's
// menu (right click) or by the owner: free drawing, eraser, line, parable, noise, sine, square.
// The curve is an ordered map from x to y whose keys are multiples of the step (real width / N)
// and which reads sample-and-hold; it is drawn as a staircase. Whole curves go on an undo and a
// redo stack; an ACurveToolListener hears the tool chosen and whether undo and redo are possible.
//
// After a parable stroke the pane enters slope adjustment: moving the mouse bends the parable
// until the next click. A press near the top (y > 0.9) within 0.05 of the start or stop locator
// of the current curve grabs that locator instead of drawing (the subclass moves it).
//
// Locators: eight floats, the start locators of curves 0..3, then their stops; the pane's own
// unless the subclass points it at a table of its owner (setLocatorTable). They may be shared
// with another thread: read and written whole, through std::atomic_ref.
//
// The noise tool draws from a generator the pane owns (seedNoise makes it repeatable).
//
// Thread: the editor's thread.
class ACurvePane : public ScrollablePane
{
public:
    enum EToolModes
    {
        kFreeDrawing = 0,
        kEraser = 1,
        kLine = 2,
        kParable = 3,
        kNoise = 4,
        kSine = 5,
        kSquare = 6,
    };
    // Drawing states.
    enum
    {
        kStateFree = 0,
        kStateLine = 1,
        kStateParable = 2,
        kStateSlope = 3,
        kStateSine = 4,
        kStateNoise = 5,
        kStateSquare = 6,
        kStateEraser = 7,
    };
    using Curve = std::map<float, float>;

    ACurvePane(InstrumentInterface* instrument, int width, int height, int verticalBarWidth,
               int horizontalBarHeight, const CColor& unused, const CColor& track, const CColor& thumb);
    ACurvePane(const ACurvePane&) = delete;
    ACurvePane& operator=(const ACurvePane&) = delete;
    ~ACurvePane() override;

    bool onKeyDown(VstKeyCode& key) override;
    void Resize(float x0, float x1, float y0, float y1) override;

    // A tool outside 0..6 changes nothing.
    virtual void selectTool(EToolModes mode);
    // Ends a slope adjustment (the parable stays as last drawn).
    virtual void Hide();
    void setSelectionToolListener(ACurveToolListener* listener);
    void Undo();
    void Redo();

    // ---- the map ------------------------------------------------------------------------------
    virtual float GenericValueAt(const Curve& curve, float x) const;
    virtual float CurveValueAt(float x) const { return GenericValueAt(curve, x); }
    virtual float SavedCurveValueAt(float x) const { return GenericValueAt(savedCurve, x); }
    virtual void SetCurveValueAt(float x, float y) { GenericSetValueAt(curve, x, y); }
    virtual void GenericSetValueAt(Curve& curve, float x, float y);
    // The subclass writes the curve wherever it belongs.
    virtual void UpdateParent() = 0;

    // ---- the map tools, with the mouse position in real coordinates ------------------------------
    void FreeDrawing(float x, float y);
    void LineDrawing(float x, float y);
    void CurveDrawing(float x, float y);
    void ChangeCurveSlope(float x, float y);
    void SinusDrawing(float x, float y);
    void NoiseDrawing(float x, float y);
    void SquareDrawing(float x, float y);
    virtual void Erase(float x, float y);

    // ---- state, for the owner and tests --------------------------------------------------------
    void seedNoise(unsigned int seed) { noise.seed(seed); }
    int getDrawingState() const { return drawingState; }
    const Curve& getCurve() const { return curve; }
    const Curve& getSavedCurve() const { return savedCurve; }
    float getStep() const { return step; }
    std::size_t getUndoDepth() const { return undoStack.size(); }
    std::size_t getRedoDepth() const { return redoStack.size(); }
    bool isLocatorGrabbed() const { return locatorGrab; }
    bool isHighlighted() const { return highlight; }
    float getCurvature() const { return curvature; }
    int getPointCount() const { return pointCount; }
    void setPointCount(int n) { pointCount = n > 0 ? n : 1; }
    int getCurrentCurve() const { return currentCurve; }
    void setCurrentCurve(int k) { currentCurve = k; }
    float getStartLocator(int k) const;
    float getStopLocator(int k) const;
    void setStartLocator(int k, float x);
    void setStopLocator(int k, float x);

protected:
    void _paint(float left, float right, float bottom, float top, int width, int height) override;
    bool _mousePressed(float x, float y, int buttons) override;
    bool _mouseReleased(float x, float y) override;
    bool _mouseMoved(float x, float y) override;
    bool _mouseDragged(float x, float y) override;
    void _menuPressed(long index) override;
    virtual void _paintPoints(float left, float right);

    // Removes every key k with a <= k < b.
    void eraseRange(float a, float b);
    // Points the locators at a table of 8 floats that outlives the pane (null: its own).
    void setLocatorTable(float* table) { locators = table != nullptr ? table : ownLocators; }
    float* locatorTable() const { return locators; }
    // Uniform in 0..2.
    float noiseSample();

    Curve curve;
    Curve savedCurve;
    float step = 1.0f;
    CColor curveColour{70, 70, 255, 0};
    CColor highlightColour{255, 0, 255, 255};
    CColor spare1{120, 120, 200, 0};
    CColor spare2{127, 127, 127, 255};
    bool highlight = false;
    float curvature = 1.0f;
    float strokeStartX = 0.0f;
    float currentX = 0.0f;
    float lastX = 0.0f;
    float lastY = 0.0f;
    float parableStartX = 0.0f, parableStartY = 0.0f, parableEndX = 0.0f, parableEndY = 0.0f;
    int drawingState = kStateFree;
    std::deque<Curve> undoStack;
    std::deque<Curve> redoStack;
    bool locatorGrab = false;
    ACurveToolListener* toolListener = nullptr;
    bool mousePressedFlag = false;
    int pointCount = 1;
    int currentCurve = 0;

private:
    float ownLocators[8] = {-0.99f, -0.99f, -0.99f, -0.99f, 0.99f, 0.99f, 0.99f, 0.99f};
    float* locators = ownLocators;
    std::minstd_rand noise;
};

// Told by an ACurvePane of the tool chosen and of whether undo and redo are possible.
class ACurveToolListener
{
public:
    virtual ~ACurveToolListener() = default;
    virtual void toolSelectionChanged(ACurvePane::EToolModes mode) = 0;
    virtual void setUndoAvailable(bool available) = 0;
    virtual void setRedoAvailable(bool available) = 0;
};
