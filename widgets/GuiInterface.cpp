#include "GuiInterface.h"

#include "AParameterReceptor.h"

// The walks take the receptors of one id in registration order (a multimap keeps equal keys in
// insertion order). A receptor being told must not remove registrations of that id.
void GuiInterface::setParameter(int id, float value)
{
    auto [it, end] = receptors.equal_range(id);
    for (; it != end; ++it)
        it->second->setParameter(id, value);
}

void GuiInterface::setIntParameter(int id, int value)
{
    auto [it, end] = receptors.equal_range(id);
    for (; it != end; ++it)
        it->second->setIntParameter(id, value);
}

void GuiInterface::setHighlight(int id, float level)
{
    auto [it, end] = receptors.equal_range(id);
    for (; it != end; ++it)
        it->second->setHighlight(level);
}

void GuiInterface::addParameterListener(int id, AParameterReceptor* receptor)
{
    receptors.emplace(id, receptor);
}

void GuiInterface::removeParameterListener(int id, AParameterReceptor* receptor)
{
    auto [it, end] = receptors.equal_range(id);
    for (; it != end; ++it)
    {
        if (it->second == receptor)
        {
            receptors.erase(it);
            return;
        }
    }
}
