/*
 * Builds a column of twelve type toggles with their icons and turns clicks on them into one bit
 * mask. A click comes in through buttonClicked, which sets the whole mask for the all/none pair or
 * hands a type to updateInst; both change instMask first, then the toggles that may no longer
 * match it, and end in sendMask. Listeners can read instMask inside that call, so the mask must be
 * final before it is sent.
 */
#include "CInstSelectorComponent.h"

namespace
{
struct TypeButton
{
    const char* name;
    const char* text;
    const char* tooltip;
    const char* icon;
};
// The position in this table is the type number, so it is also the bit in the mask and the icon's
// type: entry 1 (Pad) is bit 1, value 2. Reordering the rows would make the toggles filter other
// types.
constexpr TypeButton kTypeButtons[PresetMapButton::kTypes] = {
    {"none button", "Other", "Hide/Show Other Presets", "icn non"},
    {"pad button", "Pad", "Hide/Show Pad Presets", "icn pad"},
    {"bass button", "Bass", "Hide/Show Bass Presets", "icn bass"},
    {"lead button", "Lead", "Hide/Show Lead Presets", "icn lead"},
    {"EFX button", "EFX", "Hide/Show EFX Presets", "icn efx"},
    {"FM button", "FM", "Hide/Show FM Presets", "icn fm"},
    {"brass button", "Brass", "Hide/Show Brass Presets", "icn brass"},
    {"percussive button", "Percussive", "Hide/Show Percussive Presets", "icn perc"},
    {"sequence button", "Sequence", "Hide/Show Sequence/Arp Presets", "icn seq"},
    {"strings button", "Strings", "Hide/Show Strings Presets", "icn strings"},
    {"guitar button", "Guitar", "Hide/Show Guitar Presets", "icn guitar"},
    {"kbd button", "Keyboard", "Hide/Show Keyboard Presets", "icn kbd"},
};

std::unique_ptr<juce::ImageButton> maskButton(const char* name, const char* tooltip, const char* up, int upSize,
                                              const char* down, int downSize)
{
    auto button = std::make_unique<juce::ImageButton>(name);
    button->setTooltip(tooltip);
    const auto normal = juce::ImageCache::getFromMemory(up, upSize);
    const auto pressed = juce::ImageCache::getFromMemory(down, downSize);
    // The missing hover image makes JUCE show the normal one; the images scale with the button and
    // keep their proportions.
    button->setImages(false, true, true, normal, 1.0f, juce::Colours::transparentBlack, juce::Image(), 1.0f,
                      juce::Colours::transparentBlack, pressed, 1.0f, juce::Colours::transparentBlack);
    return button;
}
}  // namespace

CInstSelectorComponent::CInstSelectorComponent()
{
    m_all = maskButton("all", "Select all instrument types", all_png, all_pngSize, alldown_png, alldown_pngSize);
    m_all->addListener(this);
    addAndMakeVisible(*m_all);
    m_none = maskButton("none", "Unselect all instrument types", none_png, none_pngSize, nonedown_png,
                        nonedown_pngSize);
    m_none->addListener(this);
    addAndMakeVisible(*m_none);

    for (int t = 0; t < PresetMapButton::kTypes; ++t)
    {
        const auto& spec = kTypeButtons[t];
        auto toggle = std::make_unique<juce::ToggleButton>(spec.text);
        toggle->setName(spec.name);
        toggle->setTooltip(spec.tooltip);
        // Starts checked to match the full mask, without a notification.
        toggle->setToggleState(true, juce::dontSendNotification);
        toggle->addListener(this);
        toggle->setColour(juce::ToggleButton::textColourId, juce::Colour(0xffdce0df));
        // To JUCE 0 means that no order was set, so type 0 is left out.
        if (t > 0)
            toggle->setExplicitFocusOrder(t);
        addAndMakeVisible(*toggle);
        m_types[static_cast<std::size_t>(t)] = std::move(toggle);

        auto icon = std::make_unique<PresetMapButton>(nullptr, t);
        icon->setName(spec.icon);
        addAndMakeVisible(*icon);
        m_icons[static_cast<std::size_t>(t)] = std::move(icon);
    }
    instMask = kAllTypes;
}

CInstSelectorComponent::~CInstSelectorComponent()
{
    m_all->removeListener(this);
    m_none->removeListener(this);
    for (auto& toggle : m_types)
        toggle->removeListener(this);
}

// Moves the toggles to match mask without notifying, so buttonClicked is not called back; instMask
// is left to the caller.
void CInstSelectorComponent::updateInstButtons(int mask)
{
    for (int t = 0; t < PresetMapButton::kTypes; ++t)
        m_types[static_cast<std::size_t>(t)]->setToggleState((mask & (1 << t)) != 0, juce::dontSendNotification);
}

void CInstSelectorComponent::sendMask()
{
    sendSynchronousChangeMessage();
}

// Without Shift one bit changes: Pad switched off takes 4095 to 4093.
void CInstSelectorComponent::updateInst(int type, bool on)
{
    const int bit = 1 << (static_cast<unsigned>(type) % 32u);
    // With Shift, on is ignored: the click has already flipped the toggle, perhaps to off, so all
    // toggles are set again from the mask. Type 3 leaves 8.
    if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
    {
        instMask = bit;
        updateInstButtons(instMask);
    }
    else if (on)
        instMask |= bit;
    else
        instMask &= ~bit;
    sendMask();
}

void CInstSelectorComponent::buttonClicked(juce::Button* button)
{
    if (button == m_all.get())
    {
        instMask = kAllTypes;
        updateInstButtons(instMask);
        m_none->setVisible(true);
        sendMask();
        return;
    }
    if (button == m_none.get())
    {
        instMask = 0;
        updateInstButtons(instMask);
        // Uncovers the "all" button, which lies under this one.
        m_none->setVisible(false);
        sendMask();
        return;
    }
    for (int t = 0; t < PresetMapButton::kTypes; ++t)
        if (button == m_types[static_cast<std::size_t>(t)].get())
        {
            updateInst(t, button->getToggleState());
            return;
        }
}

void CInstSelectorComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff292b2a));
}

void CInstSelectorComponent::resized()
{
    for (int t = 0; t < PresetMapButton::kTypes; ++t)
    {
        // Rows are 24 pixels high: the twelfth ends at 8 + 24 * 12 = 296, above the pair at 307.
        // The 12-pixel icon sits 6 pixels down its row.
        m_types[static_cast<std::size_t>(t)]->setBounds(8, 8 + 24 * t, 112, 24);
        m_icons[static_cast<std::size_t>(t)]->setBounds(107, 14 + 24 * t, 12, 12);
    }
    // Both share one rectangle; "none" was added later and so covers "all" while it is visible.
    m_all->setBounds(42, 307, 38, 23);
    m_none->setBounds(42, 307, 38, 23);
}
