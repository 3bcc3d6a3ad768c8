/*
 * Fills and serves two toolbar controls, a learn button and a configuration menu, on behalf of a
 * ControlMapClient. A control event enters through process, which sorts it by tag; menu choices go
 * on to processMenu, which asks the user where needed and then calls the client. The client holds
 * the state: after a click the menu is rebuilt and the button is set from what the client reports.
 * create must run first, because the update methods do nothing while their control is null.
 */
#include "LearnMenuSupport.h"

#include "BitmapManager.h"
#include "CFontDesc.h"
#include "CMenuItem.h"
#include "COnOffButton.h"
#include "COptionMenu.h"
#include "CViewContainer.h"
#include "ControlMapAlreadyExists.h"
#include "ControlMapClient.h"
#include "ControlMapInvalidName.h"
#include "ControlMapNotFound.h"
#include "ControlMapNotSaved.h"
#include "LearnMenuSupportListener.h"
#include "ToolbarViews.h"
#include "UserDialogs.h"

#include <cmath>

namespace
{
constexpr int kMenuBitmap = 99100;
constexpr int kMenuPressedBitmap = 99101;
constexpr int kLearnBitmap = 99102;
// No text, a check mark on every marked entry.
constexpr long kMenuStyle = 3073;

// The repository's refusals carry the text the user sees.
template <typename Action>
void guarded(Action&& action)
{
    // Just these four refusals become a dialog; any other exception passes through to the caller.
    // After a caught one the caller carries on as normal, so processMenu still rebuilds its menu.
    try
    {
        action();
    }
    catch (const ControlMapAlreadyExists& e)
    {
        UserDialogs::get().showInfo("Error", juce::String::fromUTF8(e.what()));
    }
    catch (const ControlMapNotFound& e)
    {
        UserDialogs::get().showInfo("Error", juce::String::fromUTF8(e.what()));
    }
    catch (const ControlMapInvalidName& e)
    {
        UserDialogs::get().showInfo("Error", juce::String::fromUTF8(e.what()));
    }
    catch (const ControlMapNotSaved& e)
    {
        UserDialogs::get().showInfo("Error", juce::String::fromUTF8(e.what()));
    }
}
}  // namespace

LearnMenuSupport::LearnMenuSupport(LearnMenuSupportListener* menuListener) : listener(menuListener) {}

void LearnMenuSupport::create(const CRect& menuRect, const CRect& buttonRect, CControlListener* controlListener,
                              CViewContainer* holder, ControlMapClient& client)
{
    // A null holder is accepted: both controls are still made and filled, but no view shows them.
    container = holder;
    configMenu = new COptionMenu(menuRect, controlListener, kMenuTag, BitmapManager::getBitmap(kMenuBitmap),
                                 BitmapManager::getBitmap(kMenuPressedBitmap), kMenuStyle);
    setViewTooltip(configMenu, "MIDI assignment menu");
    configMenu->setFont(kNormalFontSmall);
    configMenu->setFontColor(CColor{203, 188, 169, 255});
    updateLearnMenu(client);
    if (container != nullptr)
        container->addView(configMenu);

    learnButton = new COnOffButton(buttonRect, controlListener, kLearnTag, BitmapManager::getBitmap(kLearnBitmap), 0);
    setViewTooltip(learnButton, "Learn MIDI assignment");
    if (container != nullptr)
        container->addView(learnButton);
}

void LearnMenuSupport::process(CControl* control, ControlMapClient* client)
{
    if (control == nullptr || client == nullptr)
        return;
    switch (control->getTag())
    {
    case kLearnTag: {
        // Read before the toggle, so the tests below speak of the state before the click: true
        // means this click ends learning.
        const bool wasLearning = client->isLearning();
        client->setLearning(!wasLearning);
        // Without a configuration a moved controller has nowhere to go and nothing would happen;
        // the learn stays on, so it works as soon as one is made.
        if (!wasLearning && client->getCurrent() == nullptr)
            UserDialogs::get().showInfo(kNoConfigurationTitle, kNoConfigurationText);
        if (wasLearning && listener != nullptr)
            listener->closeLearnWindow();
        // The button takes its value from the client, not from the click, so it shows the mode the
        // client really is in.
        updateLearnMenu(*client);
        updateLearnMode(*client);
        break;
    }
    case kMenuTag: processMenu(control, *client); break;
    default: break;
    }
}

void LearnMenuSupport::processMenu(CControl* control, ControlMapClient& client)
{
    const float value = control->getValue();
    // Converting a NaN or an infinity to long is undefined in C++, so such a value becomes -1,
    // which matches no command and lies below kFirstConfig: nothing is chosen.
    const long choice = std::isfinite(value) ? static_cast<long>(value) : -1;
    juce::String name;
    switch (choice)
    {
    case kNewConfig:
        // The name may be filled in even when the dialog was cancelled, so the returned bool
        // decides, not the text.
        if (learnSaveAs(name))
            guarded([&] { client.create(name); });
        break;
    case kSaveConfigAs:
        if (learnSaveAs(name))
            guarded([&] { client.duplicate(name); });
        break;
    case kDeleteConfig: {
        const auto current = client.getCurrent();
        const int count = client.getConfigCount();
        // The last configuration is kept. With several but none current, or with no configuration
        // at all, the command ends without a message.
        if (count > 1 && current != nullptr)
        {
            const juce::String currentName = current->getName();
            if (UserDialogs::get().askOkCancelInfo("Remove " + currentName + "?",
                                                   "Are you sure you want to remove " + currentName + "?", "Yes", "No"))
                guarded([&] { client.remove(); });
        }
        else if (count == 1)
        {
            UserDialogs::get().showInfo("Cannot remove the last configuration",
                                        "There must be one configuration at least");
        }
        break;
    }
    default: {
        // Only an entry that names a configuration; the separator and anything past the list do
        // nothing.
        auto* menu = dynamic_cast<COptionMenu*>(control);
        // Positions below kFirstConfig never reach getItem. With configurations A and B, value 4
        // picks A, 5 picks B, and 3, the separator, gives a null item.
        CMenuItem* item = menu != nullptr && choice >= kFirstConfig ? menu->getItem(choice) : nullptr;
        if (item != nullptr && !item->isSeparator())
        {
            // Learning is switched off before the selection, and stays off if the client then
            // refuses the name.
            client.setLearning(false);
            guarded([&] { client.select(juce::String::fromUTF8(item->getTitle())); });
        }
        break;
    }
    }
    // Runs after a cancelled or refused command too, which puts the menu's value back to -1 and
    // the check mark on the current configuration.
    updateLearnMenu(client);
}

void LearnMenuSupport::createLearnMenu(ControlMapClient& client)
{
    // Only appends, so the menu must be empty when this is called; updateLearnMenu clears it
    // first. On a filled menu the new entries would land behind the old ones and no longer match
    // the position constants.
    if (configMenu == nullptr)
        return;
    configMenu->setValue(-1.0f);
    configMenu->addEntry("New Config", kNewConfig);
    configMenu->addEntry("Save Config As", kSaveConfigAs);
    configMenu->addEntry("Delete Current Config", kDeleteConfig);
    // The separator takes position 3, which puts the first configuration at kFirstConfig.
    configMenu->addSeparator();
    const juce::StringArray names = client.getConfigNames();
    for (const juce::String& configName : names)
    {
        configMenu->addEntry(configName.toRawUTF8());
        const auto configuration = client.getControlMap(configName);
        // The entry just added is the last one: for the first configuration the count is 5 and the
        // index 4.
        if (configuration != nullptr && client.isCurrent(configuration.get()))
            configMenu->checkEntry(configMenu->getNbEntries() - 1, true);
    }
    configMenu->setDirty();
}

void LearnMenuSupport::updateLearnMenu(ControlMapClient& client)
{
    if (configMenu == nullptr)
        return;
    configMenu->removeAllEntry();
    createLearnMenu(client);
}

void LearnMenuSupport::updateLearnMode(ControlMapClient& client)
{
    if (learnButton == nullptr)
        return;
    learnButton->setValue(client.isLearning() ? 1.0f : 0.0f);
    learnButton->setDirty();
}

bool LearnMenuSupport::learnSaveAs(juce::String& name)
{
    if (listener != nullptr)
        listener->closeLearnWindow();
    return UserDialogs::get().askText("New configuration name", "Please enter the name of the configuration being saved",
                                      "Configuration name:", "New Config", "Save", "Cancel", name);
}
