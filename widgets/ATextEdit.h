#pragma once

#include "AComponent.h"
#include "AParameterReceptor.h"
#include "CColor.h"
#include "CControlListener.h"
#include "ParameterRegistrations.h"

class ADisplayStyle;
class AFrame;
class ATextEdit;
class CFrame;
class CTextEdit;
class InstrumentInterface;

// Told when the user ends editing a free-text field.
class ATextEditListener
{
public:
    virtual ~ATextEditListener() = default;
    virtual void textEditChanged(ATextEdit* edit) = 0;
};

// A text field: a platform text edit (owned) living on the editor's frame at the widget's place,
// drawn into the frame host's image as one of its extra views so the screen copy carries it.
// Free text goes to a listener; integer and real fields edit a parameter: what the user typed is
// parsed (base 10, '.' as decimal point whatever the locale, overflow refused) and written when
// it is not 0, else the parameter's value is put back.
//
// The edit joins the frame at the widget's first idle while shown (never while the frame draws,
// whose view list must not change under its walk) and follows the widget's place at every idle.
// An ATextEdit goes before its frame host.
//
// Thread: the editor's thread only.
class ATextEdit : public AComponent, public CControlListener, public AParameterReceptor
{
public:
    enum TextType
    {
        kFreeText = 0,
        kInteger = 1,
        kReal = 2,
    };

    // parameter -1: not bound. With a style the widget takes its size and the edit its background.
    ATextEdit(ADisplayStyle* style, InstrumentInterface* instrumentInterface, int parameter);
    ~ATextEdit() override;

    void setText(const char* text);
    const char* getText() const;
    // The edit takes the focus (starts editing) at the next idle.
    void takeFocus() { focusRequested = true; }
    void looseFocus();
    void setListener(ATextEditListener* l) { listener = l; }
    void setTextType(int type);
    int getTextType() const { return textType; }
    void setEditBackColor(CColor colour);
    CTextEdit* getEditView() const { return edit; }

    // The user ended editing.
    void valueChanged(CControl* control) override;
    // Shows the value in the field's form (integer or two decimals).
    void setParameter(int id, float value) override;
    void setHighlight(float) override {}

    void setBounds(int x, int y, int w, int h) override;
    void paint(CDrawContext* context, int x, int y) override;
    void idle() override;
    void setVisible(bool visible) override;

    // Locale-independent parsing of a whole text (spaces around it allowed); false for anything
    // else, and for values out of range.
    static bool parseInteger(const char* text, int& out);
    static bool parseReal(const char* text, float& out);

private:
    // Joins the frame host's extra views and the frame, and places the edit.
    void attach();
    void detach();
    void place();

    InstrumentInterface* instrumentInterface = nullptr;
    int parameter = -1;
    ADisplayStyle* style = nullptr;
    CTextEdit* edit = nullptr;
    ATextEditListener* listener = nullptr;
    AFrame* host = nullptr;
    CFrame* frame = nullptr;
    bool focusRequested = false;
    int textType = kFreeText;
    ParameterRegistrations registrations;
};
