#pragma once

#include "ACurvePane.h"
#include "AButtonGroup.h"
#include "AWindow.h"

class ACloseButton;
class AutomationBigCurveEdit;
class CBitmap;
class GuiInterface;

// The motion-recorder curve editor: a window of the open page with its background (bitmap 4517 +
// the skin's offset, which also draws the tool icons' frame and the close mark), the curve pane,
// the seven tool buttons (the tools in menu order) and an invisible close box over the close mark.
// The buttons and the pane's menu agree on the tool: a tool chosen from the menu shows on the
// buttons. It stays shown when another window would take its place (canAutoHide is false).
//
// Thread: the editor's thread.
class AutomationCurveEditWindow : public AWindow,
                                  public AButtonListener,
                                  public AButtonGroupListener,
                                  public ACurveToolListener
{
public:
    static constexpr int kWidth = 448;
    static constexpr int kHeight = 238;
    static constexpr int kBackground = 4517;
    static constexpr int kCloseId = -1;

    // skin: the preference "skin" as the open page read it; -1 reads it here.
    AutomationCurveEditWindow(InstrumentInterface* instrument, GuiInterface* gui, int curve, int skin);
    ~AutomationCurveEditWindow() override;

    void setCurve(int curve);
    void closeWindow();

    void paint(CDrawContext* context, int x, int y) override;
    void paintBack(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha) override;
    bool canAutoHide() override { return false; }
    void windowClosing() override;

    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton*) override {}
    void groupSelection(AButtonGroup* group, AButton* button) override;
    void groupSelectionChanged(AButtonGroup*, AButton*) override {}
    void toolSelectionChanged(ACurvePane::EToolModes mode) override;
    void setUndoAvailable(bool) override {}
    void setRedoAvailable(bool) override {}

    AutomationBigCurveEdit* getPane() const { return pane; }
    AButtonGroup* getToolGroup() const { return tools; }
    AButton* getToolButton(int tool) const;
    ACloseButton* getCloseButton() const { return closeButton; }
    int getBackgroundNumber() const { return backgroundNumber; }

private:
    AutomationBigCurveEdit* pane = nullptr;
    AButtonGroup* tools = nullptr;
    std::vector<AButton*> toolButtons;
    ACloseButton* closeButton = nullptr;
    CBitmap* background = nullptr;
    int backgroundNumber = kBackground;
};
