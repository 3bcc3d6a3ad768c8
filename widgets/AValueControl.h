#pragma once

#include "AAssignableComponent.h"
#include "AHoverPopup.h"
#include "AParameterReceptor.h"
#include "LinearDrag.h"
#include "ParameterRegistrations.h"

#include <string>

class AControlPopup;
class CDrawContext;
class InstrumentInterface;

// What the knob and the slider share: the parameter they are bound to and the facade they reach
// it through, their registration with the GUI facade (removed when the control goes), the drag's
// two sensitivities and the wheel's step, the value popup shown after the pointer rests over the
// control or on a press, the highlight outline and the several-values state of a selection.
//
// Thread: the editor's thread only.
class AValueControl : public AAssignableComponent, public AParameterReceptor
{
public:
    static constexpr float kNormalSensitivity = 128.0f;
    static constexpr float kFineSensitivity = 2000.0f;
    static constexpr float kWheelStep = 0.0625f;
    static constexpr long kHoverDelay = AHoverPopup::kHoverDelay;
    // The popup goes left of a control whose absolute x is past this, above one past kPopupMaxY.
    static constexpr int kPopupMaxX = 500;
    static constexpr int kPopupMaxY = 400;

    ~AValueControl() override;

    // Levels 0 to 3 outline the control red, yellow, green or blue; others draw no outline.
    void setHighlight(float level) override;
    virtual void showControlPopup() = 0;
    virtual void hideControlPopup();

    void idle() override;
    bool mouseMoved(int x, int y) override;
    bool mouseExited() override;

    void setName(const char* text) { name = text != nullptr ? text : ""; }
    const char* getName() const { return name.c_str(); }

    // ---- state, for owners and tests -----------------------------------------------------------------
    int getParameterId() const { return parameterId; }
    int getHighlight() const { return highlight; }
    bool isMixed() const { return mixed; }
    bool isDragging() const { return dragging; }
    AControlPopup* getPopup() const { return popup; }

protected:
    // The popup is made by the control, which knows what it shows.
    AValueControl(InstrumentInterface* instrumentInterface, int parameterId, bool assignable, const char* name);

    bool isPopupShown() const;
    // The outline of the highlight level over the control drawn at (x, y).
    void paintHighlight(CDrawContext* context, int x, int y) const;

    InstrumentInterface* instrumentInterface = nullptr;
    ParameterRegistrations registrations;
    int parameterId = -1;
    LinearDrag drag;
    bool dragging = false;
    float normalSensitivity = kNormalSensitivity;
    float fineSensitivity = kFineSensitivity;
    AControlPopup* popup = nullptr;
    std::string name;
    int highlight = -1;
    bool mixed = false;
    AHoverPopup hover;
};
