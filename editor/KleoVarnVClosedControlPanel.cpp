#include "KleoVarnVClosedControlPanel.h"

#include "ADoubleKnob.h"
#include "AKnob.h"
#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"

using kleo::editor::ControlKind;
using kleo::editor::kFrontPanelControls;

namespace
{
// The invisible page button over the page's top band: a press opens the open page. It draws
// nothing; the band's words are on the background.
class PageBand : public AComponent
{
public:
    explicit PageBand(KleoVarnVClosedControlPanel* owner) : owner(owner) {}
    void paint(CDrawContext*, int, int) override { upToDate = true; }
    bool mousePressed(int, int, int) override
    {
        owner->pageButtonPressed();
        return true;
    }
    bool mouseReleased(int, int) override { return true; }

private:
    KleoVarnVClosedControlPanel* owner;
};
}  // namespace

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
            auto* knob = new ADoubleKnob(KleoVarnVGuiInterface::getKnobStyle(c.style), instrument, c.param, c.second, true);
            knobs.push_back(knob);
            made = knob;
            break;
        }
        case ControlKind::PageButton:
            pageButton = new PageBand(this);
            pageButton->setBounds(c.x, c.y, c.width, c.height);
            made = pageButton;
            break;
        default:
            break;
        }
        if (made == nullptr)
            continue;
        if (c.kind != ControlKind::PageButton)
            made->setLocation(c.x, c.y);
        addComponent(made);
        byNumber[static_cast<std::size_t>(c.number)] = made;
    }
}

void KleoVarnVClosedControlPanel::deleteComponents()
{
    removeAllComponents();
    for (AKnob* knob : knobs)
        delete knob;
    knobs.clear();
    delete pageButton;
    pageButton = nullptr;
    byNumber.clear();
}

AComponent* KleoVarnVClosedControlPanel::getControl(int number) const
{
    return number > 0 && number < static_cast<int>(byNumber.size()) ? byNumber[static_cast<std::size_t>(number)]
                                                                      : nullptr;
}

void KleoVarnVClosedControlPanel::idle()
{
    APanel::idle();
}

void KleoVarnVClosedControlPanel::pageButtonPressed()
{
    if (gui != nullptr)
        gui->setPage(1);
    if (instrument != nullptr)
        instrument->closeLearnWindow();
}
