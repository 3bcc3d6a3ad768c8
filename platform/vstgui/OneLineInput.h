#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What a one-line text field takes of what is typed or pasted: of a paste, its first line (a line
// copied from a terminal or an editor often comes with its line break, and a name is one line; the
// library's own field would turn each break into a space), and at most `characters` characters
// (0: no limit of its own), a leading `uncounted` (a mark the field shows before its value) left
// out of the count, so that a paste stops where typing stops.
class OneLineInput : public juce::TextEditor::InputFilter
{
public:
    explicit OneLineInput(int characters = 0, juce::String uncounted = {});

    juce::String filterNewText(juce::TextEditor& field, const juce::String& typed) override;

    // The text up to its first line break, line breaks before it left out.
    static juce::String firstLine(const juce::String& text);

private:
    const int limit;
    const juce::String prefix;
};
