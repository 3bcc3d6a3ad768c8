/*
 * Cuts typed or pasted text to its first line, then to the room left in the field.
 */
#include "OneLineInput.h"

#include <algorithm>
#include <utility>

OneLineInput::OneLineInput(int characters, juce::String uncounted)
    : limit(std::max(0, characters)), prefix(std::move(uncounted))
{
}

juce::String OneLineInput::firstLine(const juce::String& text)
{
    // Leading breaks go first: "\nBass\nLead" gives "Bass", not an empty line.
    const juce::String rest = text.trimCharactersAtStart("\r\n");
    const int end = rest.indexOfAnyOf("\r\n");
    return end < 0 ? rest : rest.substring(0, end);
}

juce::String OneLineInput::filterNewText(juce::TextEditor& field, const juce::String& typed)
{
    const juce::String line = firstLine(typed);
    if (limit == 0)
        return line;
    const juce::String now = field.getText();
    const auto replaced = field.getHighlightedRegion();
    // The selected text counts as already gone, so typing over it works in a full field.
    const juce::String after = now.substring(0, replaced.getStart()) + line + now.substring(replaced.getEnd());
    int counted = after.length();
    if (prefix.isNotEmpty() && after.startsWith(prefix))
        counted -= prefix.length();
    const int excess = counted - limit;
    // With limit 8, 6 characters kept and 5 typed, the excess is 3 and the first 2 go in.
    return excess <= 0 ? line : line.substring(0, std::max(0, line.length() - excess));
}
