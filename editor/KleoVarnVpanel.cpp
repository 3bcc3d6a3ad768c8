#include "KleoVarnVpanel.h"

#include "BitmapManager.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "KleoVarnVClosedControlPanel.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"
#include "KleoVarnVKeyboardPanel.h"
#include "KleoVarnVOpenControlPanel.h"
#include "Singleton.h"
#include "WidgetUtilities.h"
#include "juce_kleoPreferencesManagerImplementation.h"

namespace
{
constexpr int kClosedBackground = 1000;
constexpr int kOpenBackground = 1001;
constexpr int kFirstTransition = 4000;
// Backgrounds are drawn in the editor's rows: the panel's own rows start 31 below the toolbar's top.
constexpr int kBackgroundRowOffset = 31;
// Where the transition frames go, in the frame host's image: from 4 rows above the panel's top.
const CRect kTransitionArea(0, -4, 1016, 409);
// Transition steps are whole 100 ms, rounded to the nearest.
constexpr long kStepMs = 100;
constexpr long kHalfStepMs = 50;

int readSkinPreference()
{
    auto* prefs = Singleton<juce_kleoPreferencesManagerImplementation>::getInstance();
    return prefs != nullptr ? prefs->getPrefValueIfExists("skin", "0").getIntValue() : 0;
}
} // namespace

KleoVarnVpanel::KleoVarnVpanel(AFrame*, KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui)
    : APanel(instrument, gui), instrument(instrument), gui(gui)
{
    skin = skinFromPreference(readSkinPreference());
    if (gui != nullptr)
        gui->setMainPanel(this);
    direction = 0;
    startTime = 0;
    loadBitmaps();
    chooseBack();

    openPage = new KleoVarnVOpenControlPanel(instrument, gui);
    openPage->setBounds(0, 0, kPageWidth, kOpenPageHeight);
    closedPage = new KleoVarnVClosedControlPanel(instrument, gui);
    closedPage->setBounds(0, 0, kPageWidth, kClosedPageHeight);
    keyboardPanel = new KleoVarnVKeyboardPanel(instrument, gui);
    keyboardPanel->setBounds(0, kKeyboardTop, kPageWidth, kKeyboardHeight);
    // The strip first: a page added after it lies above it, as one does after a transition.
    addComponent(keyboardPanel);

    if (getPage() != 0)
    {
        addComponent(openPage);
        animationFrame = kOpenFrame;
    }
    else
    {
        addComponent(closedPage);
        animationFrame = 0;
    }
}

KleoVarnVpanel::~KleoVarnVpanel()
{
    removeComponent(closedPage);
    removeComponent(openPage);
    removeComponent(keyboardPanel);
    delete closedPage;
    delete openPage;
    delete keyboardPanel;
    if (gui != nullptr && gui->getMainPanel() == this)
        gui->setMainPanel(nullptr);
}

int KleoVarnVpanel::skinFromPreference(int value)
{
    return value == 100 || value == 200 ? value : 0;
}

void KleoVarnVpanel::loadBitmaps()
{
    // The ten transition frames (1016 x 413 each, 17 MB decoded) come at the first switch that
    // shows them, and each page's background (2.5 MB) when its page shows (chooseBack): an editor
    // that never changes page holds its page's background only.
    transitions.fill(nullptr);
}

int KleoVarnVpanel::getPage()
{
    return instrument != nullptr ? instrument->getGuiPage() : 0;
}

void KleoVarnVpanel::chooseBack()
{
    shownBack = BitmapManager::getBitmap((getPage() != 0 ? kOpenBackground : kClosedBackground) + skin);
}

void KleoVarnVpanel::skinChanged()
{
    ++skinChanges;
    skin = skinFromPreference(readSkinPreference());
    loadBitmaps();
    chooseBack();
    repaint();
}

void KleoVarnVpanel::setPage(int page)
{
    if (page == getPage())
        return;
    if (page != 0)
    {
        removeComponent(openPage);
        removeComponent(closedPage);
        direction = 1;
    }
    else
    {
        if (openPage != nullptr)
            openPage->closeCurveWindow();
        removeComponent(openPage);
        removeComponent(closedPage);
        direction = -1;
    }
    startTime = -1;
    if (instrument != nullptr)
        instrument->setGuiPage(page);
}

void KleoVarnVpanel::idle()
{
    if (direction != 0)
    {
        const long now = getTimeMillis();
        if (startTime == -1)
        {
            // The clock of a transition starts at the idle after the switch.
            startTime = now;
            return;
        }
        const int steps = static_cast<int>((now - startTime + kHalfStepMs) / kStepMs) * direction;
        if (steps != 0)
        {
            startTime = now;
            animationFrame += steps;
            if (animationFrame <= 0)
            {
                direction = 0;
                animationFrame = 0;
                chooseBack();
                addComponent(closedPage);
            }
            else if (animationFrame > kTransitionFrames)
            {
                direction = 0;
                animationFrame = kOpenFrame;
                chooseBack();
                addComponent(openPage);
            }
            repaint();
        }
    }
    APanel::idle();
}

void KleoVarnVpanel::paintBack(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha)
{
    if (shownBack != nullptr)
        shownBack->drawAlphaBlend(context, rect, CPoint(offset.x + x, offset.y + y + kBackgroundRowOffset), alpha);
    if (direction != 0 && animationFrame >= 1 && animationFrame <= kTransitionFrames)
    {
        CBitmap*& t = transitions[static_cast<std::size_t>(animationFrame - 1)];
        if (t == nullptr)
            t = BitmapManager::getBitmap(kFirstTransition + skin + animationFrame - 1);
        t->drawAlphaBlend(context, kTransitionArea, CPoint(0, 0), alpha);
    }
}

void KleoVarnVpanel::sendNoteOn(int note)
{
    lastNote = note;
    lastNoteOn = true;
    if (keyboardPanel != nullptr)
        keyboardPanel->sendNoteOn(note);
}

void KleoVarnVpanel::sendNoteOff(int note)
{
    lastNote = note;
    lastNoteOn = false;
    if (keyboardPanel != nullptr)
        keyboardPanel->sendNoteOff(note);
}
