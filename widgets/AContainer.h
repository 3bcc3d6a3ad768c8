#pragma once

#include <list>

class AComponent;
class APanel;

// The child list of a panel, in insertion order (the last added child is the topmost). It does not
// own its children: destroying it frees only the list. `changed` is set by every change of the
// list, so that a walk over the children can see that a child changed it under its feet.
class AContainer
{
public:
    AContainer() = default;
    virtual ~AContainer();

    AContainer(const AContainer&) = delete;
    AContainer& operator=(const AContainer&) = delete;

    virtual void addComponent(AComponent* c);
    virtual void removeComponent(AComponent* c);
    virtual void repaintComponent(AComponent* c) = 0;

    bool containsComponent(AComponent* c) const;
    // The last child in list order that contains the point (container coordinates), or null.
    AComponent* getSubComponentAt(int x, int y) const;
    void removeAllComponents();
    // As removeAllComponents, deleting every child first.
    void removeDeleteAllComponents();

    // The panel this list belongs to (null for a bare list).
    virtual APanel* getPanel() { return nullptr; }

    const std::list<AComponent*>& getComponents() const { return components; }

protected:
    std::list<AComponent*> components;
    bool changed = false;
};
