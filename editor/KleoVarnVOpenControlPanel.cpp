/*
 * Builds and runs the extended page: the layout table's controls, the modulation matrix, four
 * motion recorders with a small curve view, and a separate curve window. Parameter changes come in
 * through setParameter for ids registered with the GUI facade, mouse work on marked controls
 * through mouseOperated, and idle turns engine state into parameter writes. The edited recorder is
 * one shared index, and setEditedCurve keeps the buttons, the view and the visible recorder
 * controls in step with it. Painting and hit tests leave out a lower left corner that belongs to
 * the keyboard strip.
 */
#include "KleoVarnVOpenControlPanel.h"

#include "AButton.h"
#include "AButtonStyle.h"
#include "AChoice.h"
#include "ADoubleKnob.h"
#include "ADragableFormantGrid.h"
#include "AKnob.h"
#include "ALamp.h"
#include "ASlider.h"
#include "ASwitch.h"
#include "AutomationCurveEditWindow.h"
#include "AutomationSmallCurveView.h"
#include "KleoVarnV.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVOpenLayout.h"
#include "Singleton.h"
#include "juce_kleoPreferencesManagerImplementation.h"
#include "ParamRegistry.h"

#include <algorithm>

using kleo::editor::ControlKind;
using kleo::editor::kMatrixRows;
using kleo::editor::kOpenPanelControls;
using kleo::editor::kRecorderPlaces;

namespace
{
constexpr int kMatrixSwitch = kParamTrappeModul;
constexpr int kTick = kParamOpenPageTick;
constexpr int kCurveDisplay = recorderParamId(0, kParamRecorderCurve);
constexpr int kFirstCurveRequest = kParamEditCurrentCurve;
constexpr int kLastCurveRequest = kParamEditCurveLast;
constexpr int kVowelSection = kParamVowelSectionRequest;
constexpr int kRecorderSection = kParamRecorderSectionRequest;
constexpr int kChorusSection = kParamChorusSectionRequest;
constexpr int kDelaySection = kParamDelaySectionRequest;
// The operation numbers are given to controls as user ids and come back in mouseOperated, which
// tells from them the section a control belongs to. They must match the operation values in
// kOpenPanelControls.
constexpr int kVowelOperation = 101;
constexpr int kRecorderOperation = 102;
constexpr int kChorusOperation = 104;
constexpr int kDelayOperation = 105;

int readSkinPreference()
{
    // Without a preferences manager or a stored value the skin is 0; JUCE's getIntValue also gives
    // 0 for text that does not start with a number.
    auto* prefs = Singleton<juce_kleoPreferencesManagerImplementation>::getInstance();
    return prefs != nullptr ? prefs->getPrefValueIfExists("skin", "0").getIntValue() : 0;
}
} // namespace

KleoVarnVOpenControlPanel::KleoVarnVOpenControlPanel(KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui)
    : APanel(instrument, gui), instrument(instrument), gui(gui), registrations(gui, this)
{
    // The components come first: setEditedCurve works on the button group, the curve view and the
    // recorder controls made here.
    createComponents();
    setEditedCurve(0);
    registrations.add(kMatrixSwitch);
    createCurveWindow();
}

KleoVarnVOpenControlPanel::~KleoVarnVOpenControlPanel()
{
    // Withdrawn first: a facade that outlives the page (kept for the next opening under some
    // hosts) must not call into it.
    registrations.removeAll();
    deleteComponents();
    if (curveWindow != nullptr)
    {
        closeCurveWindow();
        delete curveWindow;
        curveWindow = nullptr;
    }
}

void KleoVarnVOpenControlPanel::createCurveWindow()
{
    // The skin is read at this moment and handed over; a later change of the preference is not
    // passed on from here.
    curveWindow = new AutomationCurveEditWindow(instrument, gui, 0, readSkinPreference());
}

// Returns null, with nothing added, when there is no such style. Otherwise the knob goes into
// knobs, which owns it, so a caller may keep the pointer but must not delete it. A negative
// operationId leaves the knob without this page as its operation listener, so its use is not
// reported to mouseOperated.
AKnob* KleoVarnVOpenControlPanel::createAndAddKnob(int style, int id, int px, int py, int operationId, int second,
                                                   bool fine)
{
    AKnobStyle* s = KleoVarnVGuiInterface::getKnobStyle(style);
    if (s == nullptr)
        return nullptr;
    AKnob* knob = fine ? new ADoubleKnob(s, instrument, id, second, true) : new AKnob(s, instrument, id, second, true);
    knob->setLocation(px, py);
    if (operationId >= 0)
    {
        knob->operationListener = this;
        knob->setUserId(operationId);
    }
    addComponent(knob);
    knobs.push_back(knob);
    return knob;
}

// Null and operationId work as for knobs. The switches list is the owner; recorderLoop holds
// further copies of some of these pointers.
ASwitch* KleoVarnVOpenControlPanel::createAndAddSwitch(int style, int id, int px, int py, int operationId)
{
    ASwitchStyle* s = KleoVarnVGuiInterface::getSwitchStyle(style);
    if (s == nullptr)
        return nullptr;
    auto* sw = new ASwitch(s, instrument, id, true);
    sw->setLocation(px, py);
    if (operationId >= 0)
    {
        sw->operationListener = this;
        sw->setUserId(operationId);
    }
    addComponent(sw);
    switches.push_back(sw);
    return sw;
}

// Unlike knobs and switches, a menu goes into no owning list. The caller has to store the pointer
// in one of the four arrays that deleteComponents frees, or it leaks.
AChoice* KleoVarnVOpenControlPanel::createAndAddChoice(int style, int id, int px, int py, int w, int h,
                                                       int operationId)
{
    AChoiceStyle* s = KleoVarnVGuiInterface::getChoiceStyle(style);
    if (s == nullptr)
        return nullptr;
    auto* choice = new AChoice(s, instrument, id);
    choice->setBounds(px, py, w, h);
    if (operationId >= 0)
    {
        choice->operationListener = this;
        choice->setUserId(operationId);
    }
    addComponent(choice);
    return choice;
}

void KleoVarnVOpenControlPanel::createComponents()
{
    using namespace kleo::editor;
    // The pad first: the other controls lie above it.
    vowelPad = new ADragableFormantGrid(
        KleoVarnVGuiInterface::getSwitchStyle(51), KleoVarnVGuiInterface::getSwitchStyle(52),
        KleoVarnVGuiInterface::getSwitchStyle(53), KleoVarnVGuiInterface::getSwitchStyle(54),
        KleoVarnVGuiInterface::getSwitchStyle(55), KleoVarnVGuiInterface::getSwitchStyle(56),
        KleoVarnVGuiInterface::getSwitchStyle(57), instrument, kVowelPadId);
    vowelPad->setLocation(kVowelPadX, kVowelPadY);
    addComponent(vowelPad);

    // One entry more than there are controls, so that numbers counted from 1 index directly and
    // entry 0 stays null. A layout number above the table's size would write past the end in the
    // loop below.
    byNumber.assign(kOpenPanelControls.size() + 1, nullptr);
    for (const auto& row : kOpenPanelControls)
    {
        const PanelControl& c = row.control;
        AComponent* made = nullptr;
        switch (c.kind)
        {
        case ControlKind::Knob: made = createAndAddKnob(c.style, c.param, c.x, c.y, row.operation, c.second); break;
        case ControlKind::DoubleKnob:
            made = createAndAddKnob(c.style, c.param, c.x, c.y, row.operation, c.second, true);
            break;
        case ControlKind::Switch: made = createAndAddSwitch(c.style, c.param, c.x, c.y, row.operation); break;
        case ControlKind::Lamp:
            if (ASwitchStyle* s = KleoVarnVGuiInterface::getSwitchStyle(c.style))
            {
                // Driven by the page's idle, not polled from the plug-in.
                clipLamp = new ALamp(s, nullptr, -1);
                clipLamp->setLocation(c.x, c.y);
                clipLamp->setValue(0);
                addComponent(clipLamp);
                made = clipLamp;
            }
            break;
        case ControlKind::Slider:
            if (ASliderStyle* s = KleoVarnVGuiInterface::getSliderStyle(c.style))
            {
                auto* slider = new ASlider(s, instrument, c.param, true);
                slider->setLocation(c.x, c.y);
                addComponent(slider);
                sliders.push_back(slider);
                made = slider;
            }
            break;
        default: break;
        }
        byNumber[static_cast<std::size_t>(c.number)] = made;
    }

    // The matrix comes after the table because its amount knobs are looked up there by number. A
    // row takes two neighbouring parameters, destination then source: row index 0 uses
    // kParamMatrixFirst and the id after it, row index 3 would use kParamMatrixFirst + 6 and + 7.
    for (std::size_t r = 0; r < kMatrixRows.size(); ++r)
    {
        const auto& m = kMatrixRows[r];
        const int id = kParamMatrixFirst + 2 * static_cast<int>(r);
        matrixSources[r] = createAndAddChoice(0, id + 1, m.sourceX, m.sourceY, kMatrixMenuWidth, kMatrixMenuHeight, -1);
        matrixDestinations[r] =
            createAndAddChoice(1, id, m.destinationX, m.destinationY, kMatrixMenuWidth, kMatrixMenuHeight, -1);
        // The cast gives null, and the row is skipped, when the control is absent or is not a
        // knob.
        if (auto* amount = dynamic_cast<AKnob*>(getControl(m.amountControl)))
            amount->setRelativeChoices(matrixSources[r], matrixDestinations[r]);
    }
    // The starting state comes from the switch's present value; without an instrument the matrix
    // starts disabled.
    enableModulation(instrument != nullptr && instrument->getParameter(kMatrixSwitch) > 0.5f);

    // The band that brings back the front page: it draws nothing, the band is on the background.
    pageButtonStyle = new AButtonStyle(nullptr, 10, 10);
    pageButton = new AButton(pageButtonStyle, instrument);
    pageButton->setListener(this);
    pageButton->setBounds(kOpenBandX, kOpenBandY, kOpenBandWidth, kOpenBandHeight);
    pageButton->setName("Close the extended panel");
    addComponent(pageButton);

    curveView = new AutomationSmallCurveView(instrument, kCurveViewWidth, kCurveViewHeight);
    curveView->setBounds(kCurveViewX, kCurveViewY, kCurveViewWidth, kCurveViewHeight);
    addComponent(curveView);
    // Both ends of the range are registered. These ids come back through setParameter, which opens
    // the curve window for them.
    for (int id = kFirstCurveRequest; id <= kLastCurveRequest; ++id)
        registrations.add(id);
    registrations.add(kTick);

    recorderGroup = new AButtonGroup();
    recorderGroup->setMultiSelect(false);
    recorderGroup->setListener(this);
    // groupSelection relies on the button's user id being this index, 0 to 3, while the name shown
    // counts from 1.
    for (int k = 0; k < 4; ++k)
    {
        const auto& place = kRecorderPlaces[static_cast<std::size_t>(k)];
        AButton* b = CreateButton(place.selectStyle, place.selectX, place.selectY);
        if (b != nullptr)
        {
            b->setName("Motion recorder " + std::to_string(k + 1));
            recorderGroup->addButton(b, k);
        }
        recorderButtons[static_cast<std::size_t>(k)] = b;
    }
    // The destination menus have places of their own and are not hidden with the rest; using one
    // also makes its recorder the edited one, through mouseOperated.
    for (int k = 0; k < 4; ++k)
    {
        const auto& place = kRecorderPlaces[static_cast<std::size_t>(k)];
        recorderDestinations[static_cast<std::size_t>(k)] =
            createAndAddChoice(place.destinationStyle, curve2DestParam[k], place.destinationX, place.destinationY,
                               kRecorderMenuWidth, kRecorderMenuHeight, kRecorderOperation);
    }
    // Quantize, loop, amount and speed of the four recorders are stacked on the same spots, so one
    // set at a time may be visible, at first that of recorder 0. Styles run on from a first
    // number: k = 1 takes kFirstLoopStyle + 1 together with curve2LoopParam[1].
    for (int k = 0; k < 4; ++k)
    {
        const auto i = static_cast<std::size_t>(k);
        recorderQuantize[i] = createAndAddChoice(kFirstQuantizeStyle + k, curve2QuantParam[k], kQuantizeX, kQuantizeY,
                                                 kQuantizeWidth, kQuantizeHeight, kRecorderOperation);
        recorderLoop[i] = createAndAddSwitch(kFirstLoopStyle + k, curve2LoopParam[k], kLoopX, kLoopY, kRecorderOperation);
        recorderAmount[i] =
            createAndAddKnob(kFirstRecorderKnobStyle + k, curve2AmountParam[k], kAmountX, kAmountY, kRecorderOperation);
        recorderSpeed[i] =
            createAndAddKnob(kFirstRecorderKnobStyle + k, curve2SpeedParam[k], kSpeedX, kSpeedY, kRecorderOperation);
        for (AComponent* c : std::initializer_list<AComponent*>{recorderQuantize[i], recorderLoop[i],
                                                                recorderAmount[i], recorderSpeed[i]})
            if (c != nullptr)
                c->setVisible(k == 0);
    }
}

void KleoVarnVOpenControlPanel::deleteComponents()
{
    // The panel lets go of its components before they are freed, so it is not left with dangling
    // pointers.
    removeAllComponents();
    for (AKnob* k : knobs)
        delete k;
    knobs.clear();
    for (ASwitch* s : switches)
        delete s;
    switches.clear();
    for (ASlider* s : sliders)
        delete s;
    sliders.clear();
    for (auto* list : {&matrixSources, &matrixDestinations})
        for (AChoice*& c : *list)
        {
            delete c;
            c = nullptr;
        }
    for (auto* list : {&recorderDestinations, &recorderQuantize})
        for (AChoice*& c : *list)
        {
            delete c;
            c = nullptr;
        }
    for (AButton*& b : recorderButtons)
    {
        delete b;
        b = nullptr;
    }
    // These three arrays are second references to controls already freed through switches and
    // knobs. Deleting them here would free them twice, so they are just reset.
    recorderLoop.fill(nullptr);
    recorderAmount.fill(nullptr);
    recorderSpeed.fill(nullptr);
    delete recorderGroup;
    recorderGroup = nullptr;
    delete clipLamp;
    clipLamp = nullptr;
    delete vowelPad;
    vowelPad = nullptr;
    delete curveView;
    curveView = nullptr;
    delete pageButton;
    pageButton = nullptr;
    // Freed after the button that was built on it.
    delete pageButtonStyle;
    pageButtonStyle = nullptr;
    // These pointers own nothing; with the table empty, getControl returns null instead of a freed
    // control.
    byNumber.clear();
}

// Gives null for 0, a negative number or one past the table, and also for a control that could not
// be made for want of a style, so callers must test the result.
AComponent* KleoVarnVOpenControlPanel::getControl(int number) const
{
    return number > 0 && number < static_cast<int>(byNumber.size()) ? byNumber[static_cast<std::size_t>(number)]
                                                                      : nullptr;
}

// Switches the amount, source and destination of each matrix row together. Missing controls are
// skipped, and the modulation switch itself is left alone so that it can be turned on again.
void KleoVarnVOpenControlPanel::enableModulation(bool on)
{
    for (std::size_t r = 0; r < kMatrixRows.size(); ++r)
    {
        if (AComponent* amount = getControl(kMatrixRows[r].amountControl))
            amount->setEnabled(on);
        if (matrixSources[r] != nullptr)
            matrixSources[r]->setEnabled(on);
        if (matrixDestinations[r] != nullptr)
            matrixDestinations[r]->setEnabled(on);
    }
    repaint();
}

// Makes one recorder the edited one across the page. The index is folded into 0 to 3 by its two
// lowest bits: 5 becomes 1 and -1 becomes 3, so the arrays are not overrun.
void KleoVarnVOpenControlPanel::setEditedCurve(int curve)
{
    const int k = curve & 3;
    editedCurve = k;
    if (recorderGroup != nullptr)
        recorderGroup->selectButton(k, false);
    if (curveView != nullptr)
        curveView->setShownCurve(k);
    // Shows the set of recorder k and hides the other three in the same pass, as they lie on top
    // of one another.
    for (int i = 0; i < 4; ++i)
    {
        const auto n = static_cast<std::size_t>(i);
        for (AComponent* c : std::initializer_list<AComponent*>{recorderLoop[n], recorderAmount[n],
                                                                recorderQuantize[n], recorderSpeed[n]})
            if (c != nullptr)
                c->setVisible(i == k);
    }
    repaint();
}

// A negative curve opens the window on the curve it already has. The place is set again at each
// opening, before the window is shown.
void KleoVarnVOpenControlPanel::editCurve(int curve)
{
    if (curveWindow == nullptr)
        createCurveWindow();
    if (curve >= 0)
        curveWindow->setCurve(curve);
    curveWindow->setLocation(kleo::editor::kCurveWindowX, kleo::editor::kCurveWindowY);
    showWindow(curveWindow);
}

void KleoVarnVOpenControlPanel::closeCurveWindow()
{
    if (curveWindow != nullptr)
        curveWindow->closeWindow();
}

void KleoVarnVOpenControlPanel::setParameter(int id, float value)
{
    // For a curve request, the distance from kParamEditCurveFirst is the curve: that id itself
    // gives 0 and the next one 1. An id below it gives a negative number, which editCurve takes as
    // no change of curve.
    if (id == kMatrixSwitch)
        enableModulation(value > 0.5f);
    else if (id >= kFirstCurveRequest && id <= kLastCurveRequest)
        editCurve(id - kParamEditCurveFirst);
}

// Reached from controls that were given an operation number. Writing 1 to a section's request
// parameter announces through the facade that this section is in use.
void KleoVarnVOpenControlPanel::mouseOperated(int userId, int parameterId)
{
    if (instrument == nullptr)
        return;
    switch (userId)
    {
    case kVowelOperation: instrument->setParameter(kVowelSection, 1.0f); break;
    case kRecorderOperation:
        instrument->setParameter(kRecorderSection, 1.0f);
        // This finds a destination menu, whose recorder may not be the edited one. The other
        // recorder controls can be worked just while visible, so they already belong to the edited
        // recorder.
        for (int k = 0; k < 4; ++k)
            if (parameterId == curve2DestParam[k])
                setEditedCurve(k);
        break;
    case kChorusOperation: instrument->setParameter(kChorusSection, 1.0f); break;
    case kDelayOperation: instrument->setParameter(kDelaySection, 1.0f); break;
    default: break;
    }
}

void KleoVarnVOpenControlPanel::groupSelection(AButtonGroup*, AButton* button)
{
    // Without a button the edited recorder stays as it is.
    if (button == nullptr)
        return;
    setEditedCurve(button->getUserId());
    if (instrument != nullptr)
        instrument->setParameter(kRecorderSection, 1.0f);
}

// Presses from buttons other than the page band are ignored. Going back to the front page also
// closes a learn window that is still open.
void KleoVarnVOpenControlPanel::buttonPressed(AButton* button, int)
{
    if (button != pageButton)
        return;
    if (gui != nullptr)
        gui->setPage(0);
    if (instrument != nullptr)
        instrument->closeLearnWindow();
}

void KleoVarnVOpenControlPanel::idle()
{
    if (instrument != nullptr)
    {
        if (clipLamp != nullptr)
            clipLamp->setValue(instrument->GetEtatOverload() ? 1 : 0);
        KleoVarnV* plugin = instrument->getKleoVarnV();
        if (plugin != nullptr && plugin->getEngine().HasRemanenceChanged())
            instrument->setParameter(kCurveDisplay, 0.0f);
        instrument->setParameter(kTick, 0.0f);
        // Record states are passed on when they change: with 0, 0, 0, 0 before and 0, 1, 0, 0 now,
        // curve2WriteParam[1] gets 1.0 and the others get nothing. The four are read before the
        // first write, so the comparison and the stored copy use the same set.
        std::array<long, 4> states{};
        for (int k = 0; k < 4; ++k)
            states[static_cast<std::size_t>(k)] = instrument->GetEtatAutomationRecord(k);
        for (int k = 0; k < 4; ++k)
        {
            const auto i = static_cast<std::size_t>(k);
            if (states[i] != lastRecordStates[i])
                instrument->setParameter(curve2WriteParam[k], static_cast<float>(states[i]));
        }
        lastRecordStates = states;
    }
    APanel::idle();
}

namespace
{
// The page's cut-away lower left corner, in page coordinates.
bool inStripCorner(int px, int py)
{
    // The corner is bounded on its right and top sides alone: column kStripCornerRight is outside
    // it, row kStripCornerTop inside. paintBack cuts along the same two constants, so the picture
    // and the mouse area agree.
    return px < kleo::editor::kStripCornerRight && py >= kleo::editor::kStripCornerTop;
}
} // namespace

bool KleoVarnVOpenControlPanel::contains(int px, int py)
{
    // Here px and py are in the coordinates of the page's parent, hence the subtraction;
    // mousePressed and mouseMoved test their coordinates as page coordinates directly.
    return APanel::contains(px, py) && !inStripCorner(px - getX(), py - getY());
}

void KleoVarnVOpenControlPanel::paintBack(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha)
{
    // rect is in context coordinates, offset its top-left corner in this page. The corner is
    // the strip's: the page's background left out there, it keeps what the strip drew.
    const CCoord left = rect.left - offset.x;
    const CCoord top = rect.top - offset.y;
    // left and top are the page's origin in context coordinates: with rect.left 100 and offset.x
    // 20 the page starts at 80, and the corner's edges are counted from there.
    const CCoord cornerRight = left + kleo::editor::kStripCornerRight;
    const CCoord cornerTop = top + kleo::editor::kStripCornerTop;
    // A rectangle wholly to the right of the corner or above it needs no cut and is passed on
    // whole.
    if (rect.left >= cornerRight || rect.bottom <= cornerTop)
    {
        APanel::paintBack(context, rect, offset, alpha);
        return;
    }
    // A part needs an offset of its own, or the background would shift: with offset.x 20, a part
    // beginning 30 to the right of rect.left starts at 50 in the page.
    auto forward = [&](CRect part) {
        if (part.isEmpty())
            return;
        const CPoint at(offset.x + (part.left - rect.left), offset.y + (part.top - rect.top));
        APanel::paintBack(context, part, at, alpha);
    };
    // Above the corner, all the width; beside it, right of the corner.
    forward(CRect(rect.left, rect.top, rect.right, std::min(rect.bottom, cornerTop)));
    // The two parts do not overlap, as the first ends at cornerTop and this one starts no higher,
    // so a background drawn with alpha is not blended twice. When rect starts below cornerTop the
    // first part is empty and this one does the work alone.
    forward(CRect(std::max(rect.left, cornerRight), std::max(rect.top, cornerTop), rect.right, rect.bottom));
}

// The base class goes first, so the page's controls get the press before the page's face claims
// what is left.
bool KleoVarnVOpenControlPanel::mousePressed(int px, int py, int buttons)
{
    // Over the keyboard strip the page is a panel of its own: a press on its face between its
    // controls plays no key and works no switch of the strip under it.
    return APanel::mousePressed(px, py, buttons) || (py >= kStripTop && !inStripCorner(px, py));
}

// Keeps to the rule of mousePressed, so that movement and presses over the strip are claimed for
// the same area.
bool KleoVarnVOpenControlPanel::mouseMoved(int px, int py)
{
    return APanel::mouseMoved(px, py) || (py >= kStripTop && !inStripCorner(px, py));
}
