#include "ControlMapXml.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string>

namespace kleo::controlmap::xml
{
namespace
{
const char* skipSpaces(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    return p;
}
} // namespace

namespace
{
// A complete reference at `p` (just after its "&"): a predefined entity, or a character
// reference to a real character, closed by ";".
bool isCompleteReference(juce::CharPointer_UTF8 p)
{
    for (const char* name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        if (p.compareUpTo(juce::CharPointer_ASCII(name), static_cast<int>(std::strlen(name))) == 0)
            return true;
    if (*p != '#')
        return false;
    ++p;
    const bool hex = (*p == 'x' || *p == 'X');
    if (hex)
        ++p;
    int64_t code = 0;
    int digits = 0;
    for (; *p != ';'; ++p)
    {
        const int d = hex ? juce::CharacterFunctions::getHexDigitValue(*p) : (*p >= '0' && *p <= '9' ? int(*p - '0') : -1);
        if (d < 0 || ++digits > 8)
            return false;
        code = code * (hex ? 16 : 10) + d;
    }
    return digits > 0 && code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
}
} // namespace

std::unique_ptr<juce::XmlElement> parseDocument(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p == '&' && !isCompleteReference(p + 1))
            return nullptr;

    juce::String body = text.trimStart();
    if (body.startsWith("<?"))
    {
        const int end = body.indexOf("?>");
        if (end < 0)
            return nullptr;
        body = body.substring(end + 2);
    }
    if (body.contains("<?") || body.containsIgnoreCase("<!DOCTYPE"))
        return nullptr;
    return juce::XmlDocument::parse(text);
}

bool hasTag(const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase(tag);
}

const juce::String* findAttribute(const juce::XmlElement& element, const char* name)
{
    const int n = element.getNumAttributes();
    for (int i = 0; i < n; ++i)
        if (element.getAttributeName(i).equalsIgnoreCase(name))
            return &element.getAttributeValue(i);
    return nullptr;
}

int parseInt(const juce::String& text, int fallback)
{
    const std::string s = text.toStdString();
    const char* p = skipSpaces(s.data(), s.data() + s.size());
    const char* end = s.data() + s.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = (*p++ == '-');
    if (p == end || *p < '0' || *p > '9')
        return fallback;

    // Accumulated in 64 bits and checked, so a huge id in a file cannot overflow anything.
    int64_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
    {
        v = v * 10 + (*p - '0');
        if (v > static_cast<int64_t>(std::numeric_limits<int>::max()) + 1)
            return fallback;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(v);
}

float parseFloat(const juce::String& text, float fallback)
{
    const std::string s = text.toStdString();
    const char* end = s.data() + s.size();
    const char* p = skipSpaces(s.data(), end);
    if (p < end && *p == '+')
        ++p;
    double d = 0.0;
    const auto r = std::from_chars(p, end, d, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return fallback;
    return static_cast<float>(d);
}

juce::String formatFloat(float value)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value),
                                 std::chars_format::general, 9);
    return juce::String(buffer, static_cast<size_t>(r.ptr - buffer));
}

int intAttribute(const juce::XmlElement& element, const char* name, int fallback)
{
    const juce::String* v = findAttribute(element, name);
    return v == nullptr ? fallback : parseInt(*v, fallback);
}

float floatAttribute(const juce::XmlElement& element, const char* name, float fallback)
{
    const juce::String* v = findAttribute(element, name);
    return v == nullptr ? fallback : parseFloat(*v, fallback);
}
} // namespace kleo::controlmap::xml
