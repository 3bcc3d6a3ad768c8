#pragma once

#include "AButton.h"
#include "AWindow.h"

#include <string>

class ACloseButton;

// A titled window around a content panel: white with a black frame, a grey title bar holding the
// title, and a close box at the right of the bar that hides the window shown on the panel. The
// window owns its content and its close box, and gives way to any other window shown.
//
// Thread: the editor's thread only.
class APopupWindow : public AWindow, public AButtonListener
{
public:
    static constexpr int kTitleHeight = 20;

    APopupWindow(APanel* content, std::string title);
    ~APopupWindow() override;
    APopupWindow(const APopupWindow&) = delete;
    APopupWindow& operator=(const APopupWindow&) = delete;

    // Places the window; the content fills it below the title bar, the close box sits at the
    // bar's right end.
    void setBounds(int x, int y, int w, int h) override;
    bool canAutoHide() override { return true; }
    void paint(CDrawContext* context, int x, int y) override;

    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton* button) override;

    const std::string& getTitle() const { return title; }
    APanel* getContent() const { return content; }
    ACloseButton* getCloseButton() const { return closeButton; }

private:
    std::string title;
    APanel* content = nullptr;
    ACloseButton* closeButton = nullptr;
};
