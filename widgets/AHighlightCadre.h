#pragma once

#include "AComponent.h"

// An invisible zone that outlines itself in white while the pointer is over it.
class AHighlightCadre : public AComponent
{
public:
    AHighlightCadre() = default;

    bool isHovered() const { return hovered; }

    void paint(CDrawContext* context, int x, int y) override;
    bool mouseMoved(int x, int y) override;
    bool mouseExited() override;

private:
    bool hovered = false;
};
