#pragma once

#include "APanel.h"
#include "AParameterReceptor.h"

#include <array>

class AFrame;
class CBitmap;
class KleoVarnVClosedControlPanel;
class KleoVarnVGuiInterface;
class KleoVarnVInterface;
class KleoVarnVKeyboardPanel;
class KleoVarnVOpenControlPanel;

// The frame host's content: one of two pages above the keyboard strip, the front page (page 0)
// or the open page (page 1), and the background of the page shown, in the current skin. A page
// switch plays a ten-frame transition over the backgrounds, one frame per 100 ms of the widget
// clock (getTimeMillis), while neither page is shown.
//
// The page itself is the plug-in's (its GUI page), so it survives closing the editor. Skins are
// the preference "skin": 0, 100 or 200; any other value draws as skin 0. Backgrounds are
// 1000 + skin (front) and 1001 + skin (open), transition frames 4000 + skin to 4009 + skin.
//
// The open page holds controls down to y 392, over the top of the keyboard strip: it is made tall
// enough to hold them and always lies above the keyboard strip, so that its lower controls take
// the mouse and hide the strip's top rows, but for its cut-away lower left corner, where the
// strip's glide, release and legato switches show and work (see KleoVarnVOpenControlPanel).
//
// Thread: the editor's thread.
class KleoVarnVpanel : public APanel, public AParameterReceptor
{
public:
    static constexpr int kPageWidth = 1016;
    static constexpr int kClosedPageHeight = 295;
    static constexpr int kOpenPageHeight = 409;
    static constexpr int kKeyboardTop = 300;
    static constexpr int kKeyboardHeight = 288;
    static constexpr int kTransitionFrames = 10;
    static constexpr int kOpenFrame = kTransitionFrames + 1;

    KleoVarnVpanel(AFrame* frame, KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui);
    ~KleoVarnVpanel() override;

    void setParameter(int id, float value) override {}
    void setHighlight(float level) override {}

    void setPage(int page);
    int getPage();
    void chooseBack();
    void skinChanged();
    // Shown on the keyboard; note -1 off releases every key.
    virtual void sendNoteOn(int note);
    virtual void sendNoteOff(int note);

    void idle() override;
    void paintBack(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha) override;

    // The skin drawn for a preference value: 0, 100 or 200.
    static int skinFromPreference(int value);

    // ---- state, for tests ---------------------------------------------------------------------------
    int getSkin() const { return skin; }
    int getAnimationFrame() const { return animationFrame; }
    int getAnimationDirection() const { return direction; }
    CBitmap* getShownBackground() const { return shownBack; }
    KleoVarnVClosedControlPanel* getClosedPage() const { return closedPage; }
    KleoVarnVOpenControlPanel* getOpenPage() const { return openPage; }
    KleoVarnVKeyboardPanel* getKeyboardPanel() const { return keyboardPanel; }
    // What the panel was last told.
    int getLastNote() const { return lastNote; }
    bool isLastNoteOn() const { return lastNoteOn; }
    int getSkinChanges() const { return skinChanges; }

private:
    void loadBitmaps();

    KleoVarnVInterface* instrument = nullptr;
    KleoVarnVGuiInterface* gui = nullptr;
    KleoVarnVOpenControlPanel* openPage = nullptr;
    KleoVarnVClosedControlPanel* closedPage = nullptr;
    KleoVarnVKeyboardPanel* keyboardPanel = nullptr;
    CBitmap* shownBack = nullptr;
    std::array<CBitmap*, kTransitionFrames> transitions{};
    int animationFrame = 0;
    int direction = 0;
    long startTime = 0;
    int skin = 0;
    int lastNote = -1;
    bool lastNoteOn = false;
    int skinChanges = 0;
};
