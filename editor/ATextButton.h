#pragma once

#include "AButton.h"

#include <string>

// A button that says what it does in words instead of a bitmap: the off text at status 0, the on
// text at status 1 (the off text when none is given), black on white in a black frame. The
// editor builds none today; it is the plain button of tools and tests.
class ATextButton : public AButton
{
public:
    explicit ATextButton(const char* offText, const char* onText = nullptr);

    void paint(CDrawContext* context, int x, int y) override;

    const std::string& getOffText() const { return offText; }
    const std::string& getOnText() const { return onText; }

private:
    std::string offText;
    std::string onText;
};
