#pragma once

// The JUCE side of the layer, for code that needs pixels or components: tests, benchmarks and the
// artwork generator. Widget and editor code does not include this.
#include "vstgui.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vstgui_juce
{
// The image a context draws into (the frame's backing image, or the off-screen image).
juce::Image& imageOf(CDrawContext& context);
// The decoded image of a bitmap (null image when not loaded).
const juce::Image& imageOf(const CBitmap& bitmap);
// The frame's component (what is put into the host's window).
juce::Component& componentOf(CFrame& frame);
// Brings the backing image up to date and renders the frame as the screen shows it.
juce::Image renderFrame(CFrame& frame);
// The JUCE text editor of a text edit while it edits, else null.
juce::TextEditor* textEditorOf(CTextEdit& edit);
// PNG bytes of an image, for bitmap tables made at run time.
juce::MemoryBlock encodePNG(const juce::Image& image);
// Runs every message pending for the message thread, on it (the caller must be it); returns at
// once when nothing is pending.
void dispatchPending();
} // namespace vstgui_juce
