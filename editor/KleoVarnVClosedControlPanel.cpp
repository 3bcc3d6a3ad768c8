/*
 * Turns the rows of the front layout table into live controls and owns them until the page goes.
 * The constructor builds everything in one pass, filing each control both in an owning member and
 * in a lookup by row number that owns nothing. After that the page only reacts: each idle
 * refreshes the lamp, and a button press switches the page through the gui facade. The destructor
 * takes the controls out of the panel before freeing them.
 */
#include "KleoVarnVClosedControlPanel.h"

#include "AButtonStyle.h"
#include "ADoubleKnob.h"
#include "AKnob.h"
#include "ALamp.h"
#include "ASwitch.h"
#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"

using kleo::editor::ControlKind;
using kleo::editor::kFrontPanelControls;

KleoVarnVClosedControlPanel::KleoVarnVClosedControlPanel(KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui)
    : APanel(instrument, gui), instrument(instrument), gui(gui)
{
    createComponents();
}

KleoVarnVClosedControlPanel::~KleoVarnVClosedControlPanel()
{
    deleteComponents();
}

void KleoVarnVClosedControlPanel::createComponents()
{
    // Row numbers start at 1, so a table of 40 rows needs 41 slots and slot 0 stays null. Rows
    // that build nothing keep their null as well.
    byNumber.assign(kFrontPanelControls.size() + 1, nullptr);
    for (const auto& c : kFrontPanelControls)
    {
        AComponent* made = nullptr;
        switch (c.kind)
        {
        case ControlKind::Knob: {
            auto* knob = new AKnob(KleoVarnVGuiInterface::getKnobStyle(c.style), instrument, c.param, c.second, true);
            knobs.push_back(knob);
            made = knob;
            break;
        }
        case ControlKind::DoubleKnob: {
            // Kept among the plain knobs, so it is deleted through an AKnob pointer.
            auto* knob = new ADoubleKnob(KleoVarnVGuiInterface::getKnobStyle(c.style), instrument, c.param, c.second, true);
            knobs.push_back(knob);
            made = knob;
            break;
        }
        case ControlKind::Switch: {
            auto* sw = new ASwitch(KleoVarnVGuiInterface::getSwitchStyle(c.style), instrument, c.param, true);
            switches.push_back(sw);
            made = sw;
            break;
        }
        case ControlKind::Lamp:
            // Driven by this page's idle, not bound to a lamp of the plug-in.
            clipLamp = new ALamp(KleoVarnVGuiInterface::getSwitchStyle(c.style));
            made = clipLamp;
            break;
        case ControlKind::PageButton:
            // No bitmap: the band's words are on the background. Added last, over the top band.
            pageButtonStyle = new AButtonStyle(nullptr, 10, 10);
            pageButton = new AButton(pageButtonStyle, instrument);
            pageButton->setListener(this);
            pageButton->setBounds(c.x, c.y, c.width, c.height);
            made = pageButton;
            break;
        default:
            break;
        }
        if (made == nullptr)
            continue;
        // The page button already has its place and size from setBounds.
        if (c.kind != ControlKind::PageButton)
            made->setLocation(c.x, c.y);
        addComponent(made);
        byNumber[static_cast<std::size_t>(c.number)] = made;
    }
}

void KleoVarnVClosedControlPanel::deleteComponents()
{
    // Detach first, so that the panel holds no pointer to a control being deleted.
    removeAllComponents();
    for (AKnob* knob : knobs)
        delete knob;
    knobs.clear();
    for (ASwitch* sw : switches)
        delete sw;
    switches.clear();
    delete clipLamp;
    clipLamp = nullptr;
    delete pageButton;
    pageButton = nullptr;
    // The button was built on this style, so the style goes after it.
    delete pageButtonStyle;
    pageButtonStyle = nullptr;
    byNumber.clear();
}

AComponent* KleoVarnVClosedControlPanel::getControl(int number) const
{
    // Zero, negative and too large numbers give null instead of reading outside the vector.
    return number > 0 && number < static_cast<int>(byNumber.size()) ? byNumber[static_cast<std::size_t>(number)]
                                                                      : nullptr;
}

void KleoVarnVClosedControlPanel::idle()
{
    if (clipLamp != nullptr && instrument != nullptr)
        clipLamp->setValue(instrument->GetEtatOverload() ? 1 : 0);
    APanel::idle();
}

// The arguments can be ignored because this page listens to one button only.
void KleoVarnVClosedControlPanel::buttonPressed(AButton*, int)
{
    if (gui != nullptr)
        gui->setPage(1);
    if (instrument != nullptr)
        instrument->closeLearnWindow();
}
