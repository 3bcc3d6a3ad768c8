#pragma once

#include "CRect.h"

#include <juce_core/juce_core.h>

class CControl;
class CControlListener;
class COnOffButton;
class COptionMenu;
class CViewContainer;
class ControlMapClient;
class LearnMenuSupportListener;

// The toolbar's two MIDI-assignment controls: the learn button, which switches the instance's
// learn mode, and the configuration menu, which lists the named configurations, makes one
// current, and creates, copies and deletes them. It works only through the instance's
// ControlMapClient; every question and error goes through the process's dialogs (UserDialogs).
//
// Thread: the editor's (message) thread, as the toolbar that holds it.
class LearnMenuSupport
{
public:
    static constexpr long kLearnTag = 99000;
    static constexpr long kMenuTag = 99001;
    // Menu positions: three commands and a separator, then one entry per configuration.
    static constexpr long kNewConfig = 0;
    static constexpr long kSaveConfigAs = 1;
    static constexpr long kDeleteConfig = 2;
    static constexpr long kFirstConfig = 4;
    // What the learn button says when it is switched on while the instance has no configuration.
    static constexpr const char* kNoConfigurationTitle = "No MIDI configuration";
    static constexpr const char* kNoConfigurationText =
        "MIDI learn needs a configuration to keep what it learns. Create one with \"New Config\" in "
        "the MIDI assignment menu beside the learn button.";

    explicit LearnMenuSupport(LearnMenuSupportListener* listener);

    // Builds both controls into the container (which then holds them).
    void create(const CRect& menuRect, const CRect& buttonRect, CControlListener* controlListener,
                CViewContainer* container, ControlMapClient& client);
    // Any control the toolbar does not handle itself; only the two tags above do something.
    void process(CControl* control, ControlMapClient* client);
    void processMenu(CControl* control, ControlMapClient& client);

    void createLearnMenu(ControlMapClient& client);
    void updateLearnMenu(ControlMapClient& client);
    void updateLearnMode(ControlMapClient& client);
    // The name dialog: closes the learn window first; the text comes back whatever the answer.
    bool learnSaveAs(juce::String& name);

    COptionMenu* getMenu() const { return configMenu; }
    COnOffButton* getLearnButton() const { return learnButton; }

private:
    COptionMenu* configMenu = nullptr;
    COnOffButton* learnButton = nullptr;
    CViewContainer* container = nullptr;
    LearnMenuSupportListener* listener = nullptr;
};
