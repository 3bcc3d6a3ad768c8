/*
 * Shows and edits which MIDI controller or NRPN drives one parameter, and the range it covers.
 * getState reads the assignment from the instrument into controlId, controlType, state and the two
 * bounds, and showCtrlValue copies those fields to the widgets. User actions go the other way:
 * choiceChanged and buttonPressed set controlId and controlType, then assign passes them to the
 * instrument and refreshes the widgets. idle repeats the reading, so an assignment made elsewhere
 * appears without the panel being told.
 */
#include "AMidiLearnPanel.h"

#include "AButtonStyle.h"
#include "AChoiceStyle.h"
#include "ADisplay.h"
#include "ADisplayStyle.h"
#include "ASlider.h"
#include "ASliderStyle.h"
#include "BitmapManager.h"
#include "CDrawContext.h"
#include "CFontDesc.h"
#include "InstrumentInterface.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace
{
constexpr int kSliderCursorBitmap = 99000;
constexpr int kSliderBackBitmap = 99001;
constexpr int kClearBitmap = 99002;
constexpr int kCheckBoxBitmap = 99003;
constexpr int kChoiceBackBitmap = 99006;

// Texts made with new[], as a choice style takes them over.
char** makeTexts(const char* format, int count)
{
    // The array and each text are separate allocations. The longest text, "Control #119", takes 13
    // bytes with its terminator, so 16 are enough.
    auto** texts = new char*[static_cast<std::size_t>(count)];
    for (int i = 0; i < count; ++i)
    {
        texts[i] = new char[16];
        std::snprintf(texts[i], 16, format, i);
    }
    return texts;
}

AChoiceStyle* choiceStyle(char** texts, int count)
{
    return new AChoiceStyle(texts, count, kNormalFont, 10, kNormalFace, CColor{255, 255, 255, 255},
                            CColor{0, 0, 0, 255}, BitmapManager::getBitmap(kChoiceBackBitmap));
}
}  // namespace

AMidiLearnPanel::AMidiLearnPanel(InstrumentInterface* instrument, int learnt, int minId, int maxId)
    : APanel(instrument, instrument != nullptr ? instrument->getGuiInterface() : nullptr), learntParameter(learnt)
{
    setBounds(0, 0, kWidth, kHeight);
    const char* paramName = instrument != nullptr ? instrument->ParamName(learnt) : nullptr;
    // The name is copied, so paint needs neither the instrument nor the pointer it returned. A
    // null name becomes an empty text.
    std::snprintf(name, sizeof name, "%s", paramName != nullptr ? paramName : "");

    // MIDI keeps controller numbers 120 to 127 for channel mode messages, so this menu ends at
    // 119, while both NRPN halves use the full 0 to 127.
    controlTexts = makeTexts("Control #%d", 120);
    msbTexts = makeTexts("MSB #%d", 128);
    lsbTexts = makeTexts("LSB #%d", 128);
    // This must come before the menus are built, as controlMenu takes its first value from
    // controlId.
    getState();

    controlStyle = choiceStyle(controlTexts, 120);
    msbStyle = choiceStyle(msbTexts, 128);
    lsbStyle = choiceStyle(lsbTexts, 128);
    assignedStyle = new ADisplayStyle(nullptr, 50, 60, 10, kWhiteCColor, kLeftText, kNormalFace);
    unassignedStyle = new ADisplayStyle(nullptr, 50, 60, 10, kGreyCColor, kLeftText, kNormalFace);
    clearStyle = new AButtonStyle(BitmapManager::getBitmap(kClearBitmap), 64, 20);
    nrpnStyle = new AButtonStyle(BitmapManager::getBitmap(kCheckBoxBitmap), 13, 13);
    sliderStyle = new ASliderStyle(BitmapManager::getBitmap(kSliderBackBitmap), BitmapManager::getBitmap(kSliderCursorBitmap),
                                   22, 61, 16, 8, 5, 1, 52, 0);

    controlMenu = new AChoice(controlStyle, this);
    controlMenu->setBounds(8, 68, 91, 21);
    // An unassigned parameter has a negative id, and an NRPN's id lies beyond this menu; the clamp
    // gives a valid entry for both.
    controlMenu->setValue(std::clamp(controlId, 0, 119));
    addComponent(controlMenu);

    stateDisplay = new ADisplay(assignedStyle, "ASSIGNED", false);
    stateDisplay->setBounds(8, 28, 100, 20);
    addComponent(stateDisplay);

    clearButton = new AButton(clearStyle, nullptr);
    clearButton->setBounds(133, 28, 64, 20);
    clearButton->setListener(this);
    clearButton->setStatus(0);
    addComponent(clearButton);

    lowerSlider = new ASlider(sliderStyle, instrument, minId, false);
    lowerSlider->setBounds(208, 28, 22, 61);
    addComponent(lowerSlider);
    upperSlider = new ASlider(sliderStyle, instrument, maxId, false);
    upperSlider->setBounds(238, 28, 22, 61);
    addComponent(upperSlider);

    nrpnBox = new AButton(nrpnStyle, nullptr);
    nrpnBox->setBounds(8, 50, 13, 13);
    nrpnBox->setListener(this);
    addComponent(nrpnBox);

    msbMenu = new AChoice(msbStyle, this);
    // This is the same place as controlMenu; showCtrlValue keeps just one of the two visible.
    msbMenu->setBounds(8, 68, 91, 21);
    addComponent(msbMenu);
    lsbMenu = new AChoice(lsbStyle, this);
    lsbMenu->setBounds(108, 68, 91, 21);
    addComponent(lsbMenu);

    // Comes last, once all widgets exist, to bring them in line with what getState read.
    showCtrlValue();
}

AMidiLearnPanel::~AMidiLearnPanel()
{
    // The widgets go first: the sliders take their registrations with the GUI facade along.
    for (AComponent* c : {static_cast<AComponent*>(controlMenu), static_cast<AComponent*>(stateDisplay),
                          static_cast<AComponent*>(clearButton), static_cast<AComponent*>(lowerSlider),
                          static_cast<AComponent*>(upperSlider), static_cast<AComponent*>(nrpnBox),
                          static_cast<AComponent*>(msbMenu), static_cast<AComponent*>(lsbMenu)})
    {
        // Taken out of the panel before it is deleted, so the panel keeps no pointer to a dead
        // child.
        removeComponent(c);
        delete c;
    }
    // The widgets were built on these styles, so the styles are deleted after them.
    delete controlStyle;
    delete msbStyle;
    delete lsbStyle;
    delete assignedStyle;
    delete unassignedStyle;
    delete clearStyle;
    delete nrpnStyle;
    delete sliderStyle;
}

// An NRPN is stored as kNrpnBase + 128 * MSB + LSB: an offset of 300 splits into MSB 2 and LSB 44.
// A plain controller or a negative id gives 0 here and in currentLsb.
int AMidiLearnPanel::currentMsb() const
{
    return controlId >= kNrpnBase ? (controlId - kNrpnBase) / 128 : 0;
}

int AMidiLearnPanel::currentLsb() const
{
    return controlId >= kNrpnBase ? (controlId - kNrpnBase) % 128 : 0;
}

void AMidiLearnPanel::getState()
{
    if (instrumentInterface == nullptr)
        return;
    const int id = instrumentInterface->getControlId(learntParameter);
    // A negative id means that nothing is assigned. controlType then keeps its last value, so the
    // panel stays in the mode it was showing.
    if (id < 0)
    {
        state = kUnassigned;
    }
    else
    {
        controlType = instrumentInterface->getControlType(learntParameter);
        state = kAssigned;
    }
    // Only the upper end is limited; a negative id passes through and still marks the parameter as
    // unassigned.
    controlId = std::min(id, kMaxId);
    const auto type = static_cast<InstrumentInterface::Type>(controlType);
    // The bounds are read for an unassigned parameter too, so the sliders have a range to show in
    // either state.
    lowerBound = instrumentInterface->getControlMin(type, controlId, learntParameter);
    upperBound = instrumentInterface->getControlMax(type, controlId, learntParameter);
}

void AMidiLearnPanel::showCtrlValue()
{
    // Type 2 is an NRPN, with its number split over two menus; type 1 is a plain controller with a
    // single menu.
    const bool nrpn = controlType == 2;
    if (controlMenu != nullptr)
        controlMenu->setVisible(!nrpn);
    if (msbMenu != nullptr)
        msbMenu->setVisible(nrpn);
    if (lsbMenu != nullptr)
        lsbMenu->setVisible(nrpn);
    if (stateDisplay != nullptr)
    {
        // The two styles differ in colour alone: white for assigned, grey for unassigned.
        stateDisplay->setStyle(state == kUnassigned ? unassignedStyle : assignedStyle);
        stateDisplay->setText(state == kUnassigned ? "UNASSIGNED" : "ASSIGNED");
    }
    if (nrpn)
    {
        if (lsbMenu != nullptr)
            lsbMenu->setValue(currentLsb());
        if (msbMenu != nullptr)
            msbMenu->setValue(currentMsb());
        if (nrpnBox != nullptr)
            nrpnBox->setStatus(1);
    }
    else
    {
        if (controlMenu != nullptr)
            controlMenu->setValue(controlId);
        if (nrpnBox != nullptr)
            nrpnBox->setStatus(0);
    }
    // Shown only: a slider's setValue would write the bound back, and a bound read before a
    // change (a clear) would become the client's default range.
    if (lowerSlider != nullptr)
        lowerSlider->setParameter(lowerSlider->getParameterId(), lowerBound);
    if (upperSlider != nullptr)
        upperSlider->setParameter(upperSlider->getParameterId(), upperBound);
}

void AMidiLearnPanel::close()
{
    if (instrumentInterface != nullptr && instrumentInterface->isLearningControl())
    {
        // From here on assign() sends nothing, since it wants a parameter id of at least 0.
        learntParameter = -1;
        instrumentInterface->startLearningControl(-1);
    }
}

void AMidiLearnPanel::paint(CDrawContext* context, int px, int py)
{
    context->setFontColor(kWhiteCColor);
    context->setFont(kNormalFontSmall, 10, kNormalFace);
    char learning[96];
    std::snprintf(learning, sizeof learning, "Learning:   %s", name);
    // Shifts a rectangle from panel coordinates to those of the drawing context.
    auto at = [px, py](int l, int t, int r, int b) { return CRect(px + l, py + t, px + r, py + b); };
    context->drawString(learning, at(8, 8, 208, 28), false, kLeftText);
    context->drawString("Min", at(208, 8, 238, 28), false, kLeftText);
    context->drawString("Max", at(233, 8, 263, 28), false, kLeftText);
    context->drawString("Use NRPN", at(26, 44, 190, 70), false, kLeftText);
    // The base class paints after the labels, so whatever it draws lies on top of them.
    APanel::paint(context, px, py);
}

void AMidiLearnPanel::idle()
{
    // Reading comes before showing, as showCtrlValue works from the fields alone and asks the
    // instrument nothing.
    getState();
    showCtrlValue();
}

void AMidiLearnPanel::assign()
{
    state = kAssigned;
    // A closed panel has learntParameter at -1, which keeps a late menu or button event from
    // assigning anything.
    if (instrumentInterface != nullptr && learntParameter >= 0)
        instrumentInterface->assignControl(static_cast<InstrumentInterface::Type>(controlType), controlId,
                                           learntParameter);
    showCtrlValue();
}

void AMidiLearnPanel::choiceChanged(AChoice* choice, int index)
{
    if (choice == controlMenu)
    {
        controlId = std::clamp(index, 0, 119);
        controlType = 1;
    }
    else if (choice == msbMenu || choice == lsbMenu)
    {
        // The double modulo wraps in both directions: -1 becomes 127 and 128 becomes 0. The half
        // that was not touched is kept, or is 0 when coming from a plain controller.
        const int msb = choice == msbMenu ? ((index % 128) + 128) % 128 : currentMsb();
        const int lsb = choice == lsbMenu ? ((index % 128) + 128) % 128 : currentLsb();
        controlId = msb * 128 + lsb + kNrpnBase;
        controlType = 2;
    }
    else
    {
        return;
    }
    assign();
}

void AMidiLearnPanel::buttonPressed(AButton* button, int)
{
    if (button == nrpnBox)
    {
        // The number moves as the low 7 bits: controller n is NRPN LSB n and back, so what is
        // stored is what the menus show and a controller id always names a real controller.
        if (nrpnBox->getStatus() == 0)
        {
            controlType = 2;
            // Controller 7 becomes MSB 0, LSB 7. The maximum turns the negative id of an
            // unassigned parameter into number 0.
            controlId = std::max(controlId, 0) + kNrpnBase;
        }
        else
        {
            controlType = 1;
            // Going back drops the MSB, and an LSB above 119 is held at 119: MSB 3, LSB 125
            // becomes controller 119.
            controlId = std::min(currentLsb(), 119);
        }
        assign();
    }
    else if (button == clearButton)
    {
        try
        {
            if (instrumentInterface != nullptr)
                instrumentInterface->clearControl(learntParameter);
            // The range shown becomes the one an unassigned parameter has.
            getState();
            // Set after getState, which writes state as well, so that the display reads UNASSIGNED
            // at once.
            state = kUnassigned;
            showCtrlValue();
            clearButton->setStatus(1);
        }
        catch (const std::exception&)
        {
        }
    }
}

void AMidiLearnPanel::buttonReleased(AButton* button)
{
    // Only the clear button springs back; the NRPN box keeps its status, which shows the current
    // mode.
    if (button == clearButton)
        clearButton->setStatus(0);
}
