/*
 * Forwards registrations to the GUI facade and keeps no list of ids: removeAll passes just the
 * receptor, without an id.
 */
#include "ParameterRegistrations.h"

#include "GuiInterface.h"

void ParameterRegistrations::add(int id)
{
    if (gui != nullptr)
        gui->addParameterListener(id, receptor);
}

void ParameterRegistrations::remove(int id)
{
    if (gui != nullptr)
        gui->removeParameterListener(id, receptor);
}

void ParameterRegistrations::removeAll()
{
    if (gui != nullptr)
        gui->removeParameterListener(receptor);
}
