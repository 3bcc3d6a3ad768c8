/*
 * Distributes parameter values and highlight levels to registered receptors, and hands out styles
 * from lists filled on demand. The three setters each pass a small call to walk, which finds the
 * receptors of the id. Removals consult walkDepth to choose between erasing an entry and nulling
 * it, and endWalk sweeps the nulled ones. The style getters share lookup, which runs the matching
 * filler when needed.
 */
#include "GuiInterface.h"

#include "AParameterReceptor.h"

#include <iterator>

// A walk counts the registrations of its id first and visits only that many, so registrations
// added during the walk (a multimap puts equal keys after the existing ones) wait for the next
// value. Removals during a walk only null their slot, so no iterator of any running walk dies;
// the outermost walk erases the null slots when it ends.
template <typename Receptor>
void GuiInterface::walk(int id, Receptor&& tell)
{
    // With entries 3:A, 7:B and 7:C, a walk of 7 starts at B with n = 2; if B registers D under 7,
    // D lands after C and is not reached. For an id without entries n stays 0 and the iterator is
    // never dereferenced.
    auto it = receptors.lower_bound(id);
    std::size_t n = 0;
    for (auto e = it; e != receptors.end() && e->first == id; ++e)
        ++n;
    ++walkDepth;
    // The iterator advances only after the call, so a receptor may remove itself: its node is
    // still there to step from.
    for (; n > 0; --n, ++it)
        if (it->second != nullptr)
            tell(it->second);
    endWalk();
}

void GuiInterface::endWalk()
{
    // A receptor that sets another value starts a nested walk; that one brings the depth from 2 to
    // 1 and returns here, leaving the sweep to the outer walk.
    if (--walkDepth > 0 || !removedDuringWalk)
        return;
    removedDuringWalk = false;
    for (auto it = receptors.begin(); it != receptors.end();)
        it = it->second == nullptr ? receptors.erase(it) : std::next(it);
}

void GuiInterface::setParameter(int id, float value)
{
    walk(id, [&](AParameterReceptor* r) { r->setParameter(id, value); });
}

void GuiInterface::setIntParameter(int id, int value)
{
    walk(id, [&](AParameterReceptor* r) { r->setIntParameter(id, value); });
}

void GuiInterface::setHighlight(int id, float level)
{
    walk(id, [&](AParameterReceptor* r) { r->setHighlight(level); });
}

void GuiInterface::addParameterListener(int id, AParameterReceptor* receptor)
{
    if (receptor != nullptr)
        receptors.emplace(id, receptor);
}

// Only the first match goes, so a receptor registered twice under one id is still called once
// after a single removal.
void GuiInterface::removeParameterListener(int id, AParameterReceptor* receptor)
{
    if (receptor == nullptr)
        return;
    auto [it, end] = receptors.equal_range(id);
    for (; it != end; ++it)
    {
        if (it->second != receptor)
            continue;
        // Erasing now could free the node a running walk stands on.
        if (walkDepth > 0)
        {
            it->second = nullptr;
            removedDuringWalk = true;
        }
        else
        {
            receptors.erase(it);
        }
        return;
    }
}

void GuiInterface::removeParameterListener(AParameterReceptor* receptor)
{
    if (receptor == nullptr)
        return;
    for (auto it = receptors.begin(); it != receptors.end();)
    {
        if (it->second != receptor)
        {
            ++it;
        }
        else if (walkDepth > 0)
        {
            it->second = nullptr;
            removedDuringWalk = true;
            ++it;
        }
        else
        {
            it = receptors.erase(it);
        }
    }
}

void GuiInterface::removeAllParameterListeners()
{
    if (walkDepth == 0)
    {
        receptors.clear();
        return;
    }
    // Clearing the map would invalidate the iterators of running walks, so the entries are nulled
    // and left to endWalk.
    for (auto& entry : receptors)
        entry.second = nullptr;
    removedDuringWalk = true;
}

std::size_t GuiInterface::getParameterListenerCount() const
{
    std::size_t n = 0;
    // Nulled entries are still in the map during a walk, so its size would count too many.
    for (const auto& entry : receptors)
        n += entry.second != nullptr ? 1 : 0;
    return n;
}

std::size_t GuiInterface::getParameterListenerCount(int id) const
{
    std::size_t n = 0;
    auto [it, end] = receptors.equal_range(id);
    for (; it != end; ++it)
        n += it->second != nullptr ? 1 : 0;
    return n;
}

// The filler runs only for a list that is still empty, so styles put in earlier are kept. The
// result points into the vector: growing the list afterwards could move its elements and leave
// that pointer dangling.
template <typename Style>
Style* GuiInterface::lookup(std::vector<Style>& list, bool& created, void (GuiInterface::*create)(), int index)
{
    if (!created && list.empty())
    {
        // Set before the filler runs, so a filler that looks up its own list does not call itself
        // again.
        created = true;
        (this->*create)();
    }
    created = true;
    // With three styles, 0 to 2 are valid, while -1 and 3 give null.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

ASliderStyle* GuiInterface::GetSliderStyle(int index)
{
    return lookup(sliderStyles, sliderStylesCreated, &GuiInterface::CreateSliderStyles, index);
}

AKnobStyle* GuiInterface::GetKnobStyle(int index)
{
    return lookup(knobStyles, knobStylesCreated, &GuiInterface::CreateKnobStyles, index);
}

ASwitchStyle* GuiInterface::GetSwitchStyle(int index)
{
    return lookup(switchStyles, switchStylesCreated, &GuiInterface::CreateSwitchStyles, index);
}

ACableConnectorStyle* GuiInterface::GetConnectorStyle(int index)
{
    return lookup(connectorStyles, connectorStylesCreated, &GuiInterface::CreateConnectorStyles, index);
}

AButtonStyle* GuiInterface::GetButtonStyle(int index)
{
    return lookup(buttonStyles, buttonStylesCreated, &GuiInterface::CreateButtonStyles, index);
}

ADisplayStyle* GuiInterface::GetDisplayStyle(int index)
{
    return lookup(displayStyles, displayStylesCreated, &GuiInterface::CreateDisplayStyles, index);
}

AChoiceStyle* GuiInterface::GetChoiceStyle(int index)
{
    return lookup(choiceStyles, choiceStylesCreated, &GuiInterface::CreateChoiceStyles, index);
}
