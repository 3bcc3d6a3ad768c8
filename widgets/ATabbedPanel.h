#pragma once

#include "APanel.h"

#include <map>

// A panel that shows one of several tab contents (owned) at a time, each filling the panel.
class ATabbedPanel : public APanel
{
public:
    ATabbedPanel(InstrumentInterface* instrumentInterface, GuiInterface* guiInterface);
    ~ATabbedPanel() override;

    // Takes the component over under the id, giving it the panel's size at (0, 0).
    void addTab(AComponent* component, int id);
    // Shows the tab of that id; an unknown id changes nothing.
    void selectTab(int id);
    AComponent* getCurrentTab() const { return currentTab; }

private:
    std::map<int, AComponent*> tabs;
    AComponent* currentTab = nullptr;
};
