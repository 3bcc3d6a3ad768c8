#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reading and writing helpers shared by the configuration and index files.
//
// Tag and attribute names are matched without regard to letter case (files written by older
// versions may differ in case); attribute values are always compared exactly. Numbers are read
// and written without the C locale functions, so a host that switched the process to a locale
// with a decimal comma still reads and writes "0.300000012".
namespace kleo::controlmap::xml
{
// Parses a whole document held in memory, or answers nullptr. Refused before parsing, because
// the XML parser can be driven into an endless loop by them (a plug-in that never finishes
// starting) and our files never carry them: a document type declaration (its entities can
// also pull in other files), and any processing instruction other than the declaration that
// opens the document (one followed by text inside an element makes the parser spin), and any
// "&" that does not start a complete standard reference (the parser reads past the end of the
// text on an unterminated "&#x" and parses unknown references as markup). Refused as well, on
// any thread: elements nested deeper than kMaxNesting levels. The parser takes a call of its own
// for every level, so a few thousand levels end the process on a small thread stack; our files
// nest four levels (configuration, mapping, control, entry), the index file two.
std::unique_ptr<juce::XmlElement> parseDocument(const juce::String& text);

constexpr int kMaxNesting = 8;

bool hasTag(const juce::XmlElement& element, const char* tag);

// The first attribute whose name equals `name` in any letter case, or nullptr.
const juce::String* findAttribute(const juce::XmlElement& element, const char* name);

// A leading decimal integer (spaces and one sign allowed before it, anything after it ignored).
// Text without digits, or a number outside the int range, reads as `fallback`.
int parseInt(const juce::String& text, int fallback = 0);

// A leading decimal number in single precision. Text that does not start with a number, and
// numbers that are not finite or do not fit a float, read as `fallback`.
float parseFloat(const juce::String& text, float fallback = 0.0f);

// Up to nine significant digits, the shortest text that reads back as the same float
// (0.3f is written as "0.300000012").
juce::String formatFloat(float value);

int intAttribute(const juce::XmlElement& element, const char* name, int fallback = 0);
float floatAttribute(const juce::XmlElement& element, const char* name, float fallback = 0.0f);
} // namespace kleo::controlmap::xml
