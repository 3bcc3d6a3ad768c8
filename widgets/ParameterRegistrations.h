#pragma once

class AParameterReceptor;
class GuiInterface;

// The registrations of one bound widget with the GUI facade, taken away when the widget goes, so
// that no fan-out ever reaches a widget that no longer exists (windows and panels may drop their
// widgets while the editor stays open). A widget holds one as a member, built with the facade it
// registers with (null: the widget is not bound and nothing is registered).
class ParameterRegistrations
{
public:
    ParameterRegistrations(GuiInterface* gui, AParameterReceptor* receptor) : gui(gui), receptor(receptor) {}
    ~ParameterRegistrations() { removeAll(); }
    ParameterRegistrations(const ParameterRegistrations&) = delete;
    ParameterRegistrations& operator=(const ParameterRegistrations&) = delete;

    void add(int id);
    // One registration of the id.
    void remove(int id);
    void removeAll();
    GuiInterface* getGuiInterface() const { return gui; }

private:
    GuiInterface* gui;
    AParameterReceptor* receptor;
};
