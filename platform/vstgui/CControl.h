#pragma once

#include "CView.h"

class CControlListener;

// A view with a value (from min to max, 0 to 1 unless set), a tag naming it to its listener, and
// an optional background bitmap. A user change goes: beginEdit, setValue, valueChanged (the
// listener's valueChanged), endEdit; begin and end edit also reach the frame's editor as edit
// gestures on the tag (AEffGUIEditor::beginEdit / endEdit), which the plug-in passes to the host.
class CControl : public CView
{
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
             CBitmap* background = nullptr);
    ~CControl() override;

    virtual void setValue(float value);
    virtual float getValue() const { return value; }
    virtual void setMin(float value) { vmin = value; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float value) { vmax = value; }
    virtual float getMax() const { return vmax; }
    virtual void setOldValue(float value) { oldValue = value; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float value) { defaultValue = value; }
    virtual float getDefaultValue() const { return defaultValue; }
    // Limits the value to min .. max.
    virtual void bounceValue();

    virtual void setTag(long newTag) { tag = newTag; }
    long getTag() const { return tag; }
    virtual void setListener(CControlListener* newListener) { listener = newListener; }
    CControlListener* getListener() const { return listener; }

    // Tells the listener (when set) that the value changed.
    virtual void valueChanged();
    virtual void beginEdit();
    virtual void endEdit();
    bool isEditing() const { return editing; }

    // Dirty also while the value differs from the old value; setDirty (false), which the frame
    // calls after drawing the control, makes the current value the old one.
    bool isDirty() const override;
    void setDirty(const bool state = true) override;

protected:
    CControlListener* listener = nullptr;
    long tag = 0;
    float value = 0.0f;
    float oldValue = 1.0f;
    float defaultValue = 0.5f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    bool editing = false;
};
