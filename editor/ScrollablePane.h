#pragma once

#include "AComponent.h"
#include "CColor.h"
#include "CControlListener.h"
#include "VSTGUIDefs.h"

#include <list>
#include <utility>

class COptionMenu;
class InstrumentInterface;

// A widget that shows a rectangle of real coordinates (x0..x1 by y0..y1, larger y higher up) in a
// view of W x H pixels, with a horizontal scroll bar along its bottom edge and a vertical one
// along its right edge. The right (bottom) end of each bar is a zoom zone: zoom 1 shows the whole
// range, zoom 0 one real unit. Subclasses draw and edit the content in real coordinates through
// the six operations at the end; the drawing operations take real coordinates.
//
// A content drag past an edge scrolls 1 to 3 pixels' worth per drag event (faster the farther
// out) and hands the subclass the position clamped to the view. A right click (the right button
// alone) opens the pane's menu when it has one; the release that follows is swallowed.
//
// Thread: the editor's thread.
class ScrollablePane : public AComponent, public CControlListener
{
public:
    using RealPoint = std::pair<float, float>;

    ScrollablePane(InstrumentInterface* instrument, int width, int height, float x0, float x1, float y0, float y1,
                   int horizontalBarHeight, int verticalBarWidth, const CColor& background, const CColor& track,
                   const CColor& thumb, const CColor& spare, const CColor& zoomHandle, const CColor& corner);
    ScrollablePane(const ScrollablePane& other);
    ~ScrollablePane() override;

    // A new real range (x0, x1, y0, y1); the pixel size and bars stay; repaints.
    virtual void Resize(float x0, float x1, float y0, float y1);
    // Size, range and bars at once; scroll positions back to 0.5 (vertical) and 0 (horizontal);
    // the zooms stay.
    void Resize(int width, int height, float x0, float x1, float y0, float y1, int horizontalBarHeight,
                int verticalBarWidth);
    void setBounds(int x, int y, int w, int h) override;

    // ---- AComponent ----------------------------------------------------------------------------
    void paint(CDrawContext* context, int x, int y) override;
    void paint(CDrawContext* context, int x, int y, CRect& area) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseDragged(int x, int y) override;
    bool mouseReleased(int x, int y) override;
    bool mouseMoved(int x, int y) override;

    // ---- CControlListener: the pane's menu reports a choice --------------------------------------
    void valueChanged(CControl* control) override;

    // ---- conversions: real to drawing coordinates of the last paint, and widget pixels to real
    RealPoint real_to_screen(float rx, float ry) const;
    RealPoint screen_to_real(float sx, float sy) const;

    // ---- hit tests, on positions relative to the widget -----------------------------------------
    bool PointInScreen(int x, int y) const;
    bool PointOnHorizontalScrollBar(int x, int y) const;
    bool PointOnVerticalScrollBar(int x, int y) const;
    bool PointOnHorizontalScrollThumb(int x, int y) const;
    bool PointOnVerticalScrollThumb(int x, int y) const;
    bool PointOnHorZoomZone(int x, int y) const;
    bool PointOnVertZoomZone(int x, int y) const;
    void Constrain(int& x, int& y) const;
    int GetHorThumbWidth() const;
    int GetVertThumbWidth() const;
    int GetHorThumbStart() const;
    int GetVertThumbStart() const;

    // Scroll so that the thumb starts p pixels into its track (a thumb that fills its track
    // leaves the position as it is); zoom from a position p along the bar.
    void HorScroll(int p);
    void VertScroll(int p);
    void HorZoom(float p);
    void VertZoom(float p);

    // ---- drawing in real coordinates on the context of the paint in progress ----------------------
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void DrawLine(float x1, float y1, float x2, float y2);
    void DrawPoly(std::pair<float, float>* points, int count, bool filled);
    void DrawRect(float x1, float y1, float x2, float y2, bool filled);
    // r in pixels.
    void DrawCircle(float x, float y, float r, bool filled);
    void SetForeColor(const CColor& c);
    void SetBackColor(const CColor& c);
    void SetFontColor(const CColor& c);
    void SetLineStyle(CLineStyle style);
    void SetLineWidth(int width);
    void SetDrawMode(CDrawMode mode);

    void ShowMenu(int x, int y);
    // Panes that follow this one's scroll and zoom where their view has the same size.
    void Subscribe(ScrollablePane* pane);
    void UnSubscribe(ScrollablePane* pane);
    void SendMessages(ScrollablePane* from);

    // ---- state, for owners and tests ------------------------------------------------------------
    float getHorizontalScroll() const { return horizontalScroll; }
    float getVerticalScroll() const { return verticalScroll; }
    void setHorizontalScroll(float s) { horizontalScroll = s; }
    void setVerticalScroll(float s) { verticalScroll = s; }
    float getHorizontalZoom() const { return horizontalZoom; }
    float getVerticalZoom() const { return verticalZoom; }
    void setHorizontalZoom(float z) { horizontalZoom = z; }
    void setVerticalZoom(float z) { verticalZoom = z; }
    void setVerticalZoomZone(float fraction) { verticalZoomZone = fraction; }
    void setHorizontalZoomZone(float fraction) { horizontalZoomZone = fraction; }
    float getViewWidth() const { return viewWidth; }
    float getViewHeight() const { return viewHeight; }
    float getX0() const { return rx0; }
    float getX1() const { return rx1; }
    float getY0() const { return ry0; }
    float getY1() const { return ry1; }
    float getRealWidth() const { return realWidth; }
    float getRealHeight() const { return realHeight; }
    COptionMenu* getMenu() const { return menu; }
    bool isMenuShown() const { return menuShown; }

protected:
    // Content, in real coordinates: the visible range (left, right, bottom, top) and the view size.
    virtual void _paint(float left, float right, float bottom, float top, int width, int height) = 0;
    // The three answer whether the content changed (a repaint follows).
    virtual bool _mousePressed(float x, float y, int buttons) = 0;
    virtual bool _mouseReleased(float x, float y) = 0;
    virtual bool _mouseMoved(float x, float y) = 0;
    virtual bool _mouseDragged(float x, float y) = 0;
    virtual void _menuPressed(long index) {}

    float visibleX() const;
    float visibleY() const;
    float trackLengthX() const { return (1.0f - horizontalZoomZone) * viewWidth; }
    float trackLengthY() const { return (1.0f - verticalZoomZone) * viewHeight; }
    CDrawContext* currentContext() const { return context; }
    int paintOriginX() const { return originX; }
    int paintOriginY() const { return originY; }

    float realWidth = 1.0f;
    float realHeight = 1.0f;
    float rx0 = 0.0f, rx1 = 1.0f, ry0 = 0.0f, ry1 = 1.0f;
    CColor background;
    COptionMenu* menu = nullptr;  // the subclass that makes it owns it
    float verticalZoomZone = 0.2f;
    float horizontalZoomZone = 0.2f;
    float verticalZoom = 0.0f;
    float horizontalZoom = 0.0f;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    float verticalBarWidth = 0.0f;
    float horizontalBarHeight = 0.0f;
    float verticalScroll = 0.5f;
    float horizontalScroll = 0.0f;
    bool draggingVerticalThumb = false;
    bool draggingHorizontalThumb = false;
    int grabOffset = 0;
    bool draggingVerticalZoom = false;
    bool draggingHorizontalZoom = false;
    CColor trackColour, thumbColour, spareColour, zoomHandleColour, cornerColour;
    CDrawContext* context = nullptr;
    std::list<ScrollablePane*> linked;
    bool mouseDown = false;
    bool contentDrag = false;
    bool menuShown = false;

private:
    int originX = 0;
    int originY = 0;
    float zoomFromX(int x) const;
    float zoomFromY(int y) const;
};
