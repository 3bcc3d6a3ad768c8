/*
 * Keeps its tabs in a map by id and has at most one of them, currentTab, added as a child.
 */
#include "ATabbedPanel.h"

ATabbedPanel::ATabbedPanel(InstrumentInterface* instrumentInterface, GuiInterface* guiInterface)
    : APanel(instrumentInterface, guiInterface)
{
}

ATabbedPanel::~ATabbedPanel()
{
    // Takes the shown tab out first, so the base panel holds no pointer to a component deleted
    // below.
    removeAllComponents();
    for (auto& [id, tab] : tabs)
        delete tab;
}

void ATabbedPanel::addTab(AComponent* component, int id)
{
    if (component == nullptr)
        return;
    auto it = tabs.find(id);
    if (it != tabs.end() && it->second != component)
    {
        // A tab replaced under its id goes with its place.
        if (currentTab == it->second)
        {
            removeComponent(currentTab);
            currentTab = nullptr;
        }
        delete it->second;
    }
    // A component belongs under one id only, since the destructor deletes every entry.
    tabs[id] = component;
    component->setBounds(0, 0, width, height);
}

void ATabbedPanel::selectTab(int id)
{
    auto it = tabs.find(id);
    if (it == tabs.end() || it->second == currentTab)
        return;
    if (currentTab != nullptr)
        removeComponent(currentTab);
    currentTab = it->second;
    addComponent(currentTab);
}
