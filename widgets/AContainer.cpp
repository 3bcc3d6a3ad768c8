/*
 * Keeps a panel's child list and each child's link back to it in step. Each change to the list
 * also raises the changed flag, which nothing here lowers.
 */
#include "AContainer.h"

#include "AComponent.h"

#include <algorithm>

AContainer::~AContainer() = default;

void AContainer::addComponent(AComponent* c)
{
    if (c == nullptr)
        return;
    c->setContainer(this);
    components.push_back(c);
    c->setUpToDate(false);
    changed = true;
}

void AContainer::removeComponent(AComponent* c)
{
    if (c == nullptr)
        return;
    c->setContainer(nullptr);
    // Takes out every entry equal to c, so a child added twice goes at once; the widget itself is
    // not deleted.
    components.remove(c);
    changed = true;
}

bool AContainer::containsComponent(AComponent* c) const
{
    return std::find(components.begin(), components.end(), c) != components.end();
}

AComponent* AContainer::getSubComponentAt(int x, int y) const
{
    // Walks backwards, so where children overlap the topmost one wins.
    for (auto it = components.rbegin(); it != components.rend(); ++it)
        if ((*it)->contains(x, y))
            return *it;
    return nullptr;
}

void AContainer::removeAllComponents()
{
    for (AComponent* c : components)
        c->setContainer(nullptr);
    components.clear();
    changed = true;
}

void AContainer::removeDeleteAllComponents()
{
    // Taken out first: a child's destructor may look at the list it was in.
    std::list<AComponent*> doomed;
    doomed.swap(components);
    changed = true;
    for (AComponent* c : doomed)
    {
        c->setContainer(nullptr);
        delete c;
    }
}
