/*
 * Builds the curve editor window and wires its parts together. The constructor picks a background,
 * takes the window's size from it, then adds the curve pane, the close box and a button group for
 * the tools. A tool choice travels both ways: groupSelection passes a picked button's id to the
 * pane, and toolSelectionChanged puts a choice made in the pane back on the group. The window owns
 * these widgets and deletes them itself, while the background comes from BitmapManager and is not
 * deleted here.
 */
#include "AutomationCurveEditWindow.h"

#include "ACloseButton.h"
#include "AutomationBigCurveEdit.h"
#include "BitmapManager.h"
#include "CBitmap.h"
#include "GuiInterface.h"
#include "Singleton.h"
#include "juce_kleoPreferencesManagerImplementation.h"

namespace
{
constexpr int kPaneX = 67;
constexpr int kPaneY = 50;
constexpr int kPaneWidth = 364;
constexpr int kPaneHeight = 168;
constexpr int kCloseX = 424;
constexpr int kCloseY = 13;
constexpr int kToolY = 29;
constexpr int kToolX[7] = {186, 221, 257, 293, 328, 363, 398};
constexpr int kFirstToolStyle = 5;
constexpr const char* kToolNames[7] = {"Free Drawing", "Eraser", "Line", "Parable", "Noise", "Sine", "Square"};

// Any skin other than -1 is returned unchanged, so the caller passes a bitmap offset and not a
// skin number. With -1 the preference is read: 1, 2 and 3 give 0, 100 and 200, and anything else
// gives 0. Preference 3 therefore asks for bitmap 4717.
int backgroundOffset(int skin)
{
    if (skin != -1)
        return skin;
    auto* prefs = Singleton<juce_kleoPreferencesManagerImplementation>::getInstance();
    const int v = prefs != nullptr ? prefs->getPrefValueIfExists("skin", "0").getIntValue() : 0;
    return (v >= 1 && v <= 3) ? (v - 1) * 100 : 0;
}
} // namespace

AutomationCurveEditWindow::AutomationCurveEditWindow(InstrumentInterface* instrument, GuiInterface* gui, int curve,
                                                     int skin)
    : AWindow(instrument, gui)
{
    backgroundNumber = kBackground + backgroundOffset(skin);
    background = BitmapManager::getBitmap(backgroundNumber);
    if ((background == nullptr || !background->isLoaded()) && backgroundNumber != kBackground)
    {
        // A skin without its own window look shows the first skin's.
        backgroundNumber = kBackground;
        background = BitmapManager::getBitmap(backgroundNumber);
    }
    // A bitmap that did not load is dropped here, so the size choice below and paintBack need to
    // test only for null.
    if (background != nullptr && !background->isLoaded())
        background = nullptr;
    if (background != nullptr)
        setBounds(0, 0, static_cast<int>(background->getWidth()), static_cast<int>(background->getHeight()));
    else
        setBounds(0, 0, kWidth, kHeight);

    pane = new AutomationBigCurveEdit(instrument, kPaneWidth, kPaneHeight);
    pane->setLocation(kPaneX, kPaneY);
    addComponent(pane);
    pane->Resize(-1.0f, 1.0f, -1.0f, 1.0f, curve);

    // The close mark is on the background: the box over it is an invisible hot zone.
    closeButton = new ACloseButton();
    closeButton->setDrawBox(false);
    closeButton->setLocation(kCloseX, kCloseY);
    closeButton->setListener(this);
    closeButton->setUserId(kCloseId);
    closeButton->setName("Close");
    addComponent(closeButton);

    tools = new AButtonGroup();
    tools->setListener(this);
    for (int i = 0; i < 7; ++i)
    {
        AButton* b = CreateButton(kFirstToolStyle + i, kToolX[i], kToolY);
        // A tool whose button could not be made is skipped and the loop goes on. A position in
        // toolButtons is therefore not always the tool number, which is why getToolButton searches
        // by user id.
        if (b == nullptr)
            continue;
        b->setName(kToolNames[i]);
        tools->addButton(b, i);
        toolButtons.push_back(b);
    }
    tools->selectButton(0, false);
    // Attached last, because toolSelectionChanged uses the button group and must find it built.
    pane->setSelectionToolListener(this);
}

AutomationCurveEditWindow::~AutomationCurveEditWindow()
{
    // The children are detached first so that the panel keeps no pointer to a widget deleted
    // below.
    removeAllComponents();
    delete pane;
    delete closeButton;
    for (AButton* b : toolButtons)
        delete b;
    delete tools;
}

AButton* AutomationCurveEditWindow::getToolButton(int tool) const
{
    for (AButton* b : toolButtons)
        if (b->getUserId() == tool)
            return b;
    return nullptr;
}

void AutomationCurveEditWindow::setCurve(int curve)
{
    pane->Resize(-1.0f, 1.0f, -1.0f, 1.0f, curve);
}

void AutomationCurveEditWindow::closeWindow()
{
    // Only this window: another one shown meanwhile (the learn window) stays.
    if (getContainer() != nullptr)
        if (APanel* panel = getContainingPanel())
            panel->hideWindow(this);
}

void AutomationCurveEditWindow::paint(CDrawContext* context, int x, int y)
{
    APanel::paint(context, x, y);
}

void AutomationCurveEditWindow::paintBack(CDrawContext* context, CRect& rect, const CPoint& offset,
                                          unsigned char alpha)
{
    if (background != nullptr)
        background->drawAlphaBlend(context, rect, offset, alpha);
}

void AutomationCurveEditWindow::windowClosing()
{
    pane->Hide();
}

void AutomationCurveEditWindow::buttonPressed(AButton* button, int)
{
    if (button != nullptr && button->getUserId() == kCloseId)
        closeWindow();
}

void AutomationCurveEditWindow::groupSelection(AButtonGroup* group, AButton* button)
{
    // The button's user id is the tool mode's number, so the order of the buttons and that of
    // EToolModes must stay the same.
    if (group == tools && button != nullptr)
        pane->selectTool(static_cast<ACurvePane::EToolModes>(button->getUserId()));
}

void AutomationCurveEditWindow::toolSelectionChanged(ACurvePane::EToolModes mode)
{
    // A tool chosen from the pane's menu shows on the buttons, without calling back.
    tools->selectButtonId(static_cast<int>(mode));
}
