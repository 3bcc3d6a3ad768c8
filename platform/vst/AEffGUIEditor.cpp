/*
 * Relays calls between the plug-in and an attached frame: edit gestures go to the effect, idle and
 * key calls to the frame, and a null target drops them.
 */
#include "AEffGUIEditor.h"

#include "AudioEffect.h"
#include "IEditorFrame.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() = default;

void AEffGUIEditor::beginEdit(VstInt32 index)
{
    if (effect)
        effect->beginEdit(index);
}

void AEffGUIEditor::endEdit(VstInt32 index)
{
    if (effect)
        effect->endEdit(index);
}

// The host receives a pointer into this object, valid only while the editor lives.
bool AEffGUIEditor::getRect(ERect** out)
{
    if (out == nullptr)
        return false;
    *out = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr)
{
    // The base's answer is false even for a real window, so it is ignored.
    AEffEditor::open(ptr);
    return ptr != nullptr;
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode)
{
    knobMode = mode;
    return true;
}

void AEffGUIEditor::idle()
{
    if (editorFrame)
        editorFrame->idle();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode)
{
    return editorFrame ? editorFrame->editorKeyDown(keyCode) : false;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode)
{
    return editorFrame ? editorFrame->editorKeyUp(keyCode) : false;
}
