#pragma once

#include "AComponent.h"
#include "AWindow.h"

#include <string>

class AButton;
class AButtonStyle;
class InstrumentInterface;

// Told of the presses and releases of a button.
class AButtonListener
{
public:
    virtual ~AButtonListener() = default;
    virtual void buttonPressed(AButton* button, int buttons) = 0;
    virtual void buttonReleased(AButton* button) = 0;
};

// The small box naming a button under the pointer; owned by the button and alive only while shown.
class ANamePopup : public AWindow
{
public:
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 20;
    static constexpr int kFontSize = 12;
    // The text starts 4 pixels in and ends 8 before the right edge.
    static constexpr int kMargins = 12;

    explicit ANamePopup(const std::string& name);

    void paint(CDrawContext* context, int x, int y) override;
    const std::string& getName() const { return name; }

private:
    std::string name;
};

// A bitmap button bound to no parameter: a row of its style's strip shows its status, and presses
// and releases go to its listener (or group), which sets the status of a toggle button. A
// momentary button is on only between its press and its release. Held still under the pointer, a
// named button shows its name beside itself after a second, or at once when the pointer comes
// from a button whose name was shown a moment ago, so moving along a row passes the name on.
//
// Every delay reads getTimeMillis. Thread: the editor's thread only.
class AButton : public AComponent
{
public:
    static constexpr long kHoverDelay = 1000;
    // A name popup hidden no longer ago than this hands over to the next button at once.
    static constexpr long kHandOverTime = 49;
    // The popup goes left of a button whose absolute x is past this, above one past kPopupMaxY.
    static constexpr int kPopupMaxX = 700;
    static constexpr int kPopupMaxY = 400;

    // When the last name popup of any button was hidden; 0 when none was.
    static long last_exited;

    AButton(AButtonStyle* style, InstrumentInterface* instrumentInterface);
    ~AButton() override;

    virtual void showControlPopup();
    virtual void hideControlPopup();

    // ---- AComponent -------------------------------------------------------------------------------
    void paint(CDrawContext* context, int x, int y) override;
    void idle() override;
    bool mouseMoved(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool mouseExited() override;

    // Stores s and repaints when it changed.
    void setStatus(int s);
    int getStatus() const { return status; }
    void setListener(AButtonListener* l) { listener = l; }
    AButtonListener* getListener() const { return listener; }
    void setName(const std::string& text) { name = text; }
    const std::string& getName() const { return name; }
    // A momentary button: on while pressed.
    void setAuto(bool value) { autoRelease = value; }
    // The group of rows to show (see AButtonStyle::getOffset); -1 none.
    void setLookOption(int look);
    int getLookOption() const { return lookOption; }
    AButtonStyle* getStyle() const { return style; }
    ANamePopup* getNamePopup() const { return namePopup; }
    bool isPopupShown() const;

protected:
    AButtonStyle* style = nullptr;
    int status = 0;
    AButtonListener* listener = nullptr;
    std::string name;
    ANamePopup* namePopup = nullptr;
    InstrumentInterface* instrumentInterface = nullptr;
    long hoverStart = 0;
    bool autoRelease = false;
    int lookOption = -1;
};
