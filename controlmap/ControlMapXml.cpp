/*
 * Turns XML text from the control folder into a document, and reads and writes the numbers held in
 * its attributes. Text passes through parseDocument first, whose checks run in a fixed order:
 * references, then processing instructions and document types, then nesting depth, and only then
 * the library's parser, each check relying on those before it. The attribute helpers work on the
 * resulting elements, looking a name up without regard to case and answering the caller's fallback
 * when it is absent or its number unusable. No state is kept between calls.
 */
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
    // Each name carries its ";", so "&amp" without one is refused. The comparison is
    // case-sensitive: "&AMP;" does not pass.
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
        // The terminating zero is no digit in either base, so an unclosed reference ends here with
        // -1 instead of running past the text. "&#x41;" gives 4, then 4 * 16 + 1 = 65.
        const int d = hex ? juce::CharacterFunctions::getHexDigitValue(*p) : (*p >= '0' && *p <= '9' ? int(*p - '0') : -1);
        // Eight digits at most, leading zeros included, so the code always fits in 64 bits.
        if (d < 0 || ++digits > 8)
            return false;
        code = code * (hex ? 16 : 10) + d;
    }
    // Refuses a reference without digits ("&#;"), the zero character, values above the Unicode
    // range and the surrogate halves, which are no characters on their own.
    return digits > 0 && code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
}
} // namespace

namespace
{
// Follows the GUI library's XML parser (juce::XmlDocument) step by step without building
// anything and without recursing: that parser reads each element's children in a call of its
// own, so a document nested a few thousand levels deep ends the process on a small thread stack.
// The probe counts those calls. It runs after the reference check of parseDocument, so every "&"
// starts a complete standard reference (none can expand to markup).
class NestingProbe
{
public:
    explicit NestingProbe(const juce::String& text) : p(text.getCharPointer()) {}

    // Whether the parser would read some element's children more than `limit` levels deep.
    bool deeperThan(int limit)
    {
        if (p.isEmpty() || !skipHeader() || !skipDocumentType())
            return false;
        if (readStartTag() != Tag::open)
            return false;
        int depth = 1;
        while (depth > 0 && !outOfData)
        {
            // Kept because white space before text belongs to the text, so skipText starts again
            // from here. This needs parseDocument's refusal of later "<?": going back to one that
            // text follows would stop skipText at its "<" without moving, and the loop would never
            // end.
            const auto before = p;
            skipNextWhiteSpace();
            if (outOfData)
                break;
            if (*p == '<')
            {
                if (p[1] == '/')
                {
                    // The closing name is not compared: any "</" ends the current level. Without a
                    // ">" the position stays, but the depth still drops on each pass, so the loop
                    // ends.
                    const int close = p.indexOf(static_cast<juce::juce_wchar>('>'));
                    if (close >= 0)
                        p += close + 1;
                    --depth;
                }
                else if (p[1] == '!' && juce::CharacterFunctions::compareUpTo(p + 2, juce::CharPointer_ASCII("[CDATA["), 7) == 0)
                {
                    // Steps over the nine characters of "<![CDATA[". Tags written inside the
                    // section are plain text and must not change the depth.
                    p += 9;
                    skipPast("]]>");
                }
                else
                {
                    const Tag tag = readStartTag();
                    if (tag == Tag::none)
                        --depth;
                    else if (tag == Tag::open && ++depth > limit)
                        return true;
                }
                continue;
            }
            p = before;
            skipText();
        }
        return false;
    }

private:
    enum class Tag
    {
        none,   // no element: its parent's children end here
        empty,  // an element without children ("/>", or a tag the parser gives up on)
        open,   // an element whose children follow
    };

    static bool isIdentifierChar(juce::juce_wchar c)
    {
        if (c < 160)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                || c == ':' || c == '.';
        return juce::CharacterFunctions::isLetterOrDigit(c);
    }

    juce::String::CharPointerType endOfToken() const
    {
        auto e = p;
        while (isIdentifierChar(*e))
            ++e;
        return e;
    }

    juce::juce_wchar readNextChar()
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
        {
            // Reading the terminating zero moved the pointer beyond it; stepping back keeps later
            // reads inside the text.
            outOfData = true;
            --p;
        }
        return c;
    }

    // Moves past the next `marker`; at the end of the text, stops there.
    void skipPast(const char* marker)
    {
        // indexOf counts characters, not bytes, and so does += on this pointer, so the two agree
        // for text outside ASCII too.
        const int at = p.indexOf(juce::CharPointer_ASCII(marker));
        if (at < 0)
        {
            outOfData = true;
            return;
        }
        p += at + static_cast<int>(std::strlen(marker));
    }

    void skipNextWhiteSpace()
    {
        // Loops because comments and white space may alternate. The tests below stop at the first
        // character that differs, so none looks beyond the terminating zero.
        for (;;)
        {
            p.incrementToEndOfWhitespace();
            if (p.isEmpty())
            {
                outOfData = true;
                return;
            }
            if (*p == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-')
            {
                p += 4;
                skipPast("-->");
            }
            else if (*p == '<' && p[1] == '?')
            {
                p += 2;
                skipPast("?>");
            }
            else
                return;
            if (outOfData)
                return;
        }
    }

    bool skipHeader()
    {
        skipNextWhiteSpace();
        if (juce::CharacterFunctions::compareUpTo(p, juce::CharPointer_ASCII("<?xml"), 5) == 0)
        {
            const auto end = juce::CharacterFunctions::find(p, juce::CharPointer_ASCII("?>"));
            if (end.isEmpty())
                return false;
            p = end + 2;
            skipNextWhiteSpace();
        }
        return true;
    }

    bool skipDocumentType()
    {
        if (juce::CharacterFunctions::compareUpTo(p, juce::CharPointer_ASCII("<!DOCTYPE"), 9) != 0)
            return true;
        p += 9;
        // Starts at 1 for the "<" already passed, so nested declarations are balanced: "<!DOCTYPE
        // a [<!ELEMENT b ANY>]>" counts 1, 2, 1, 0.
        for (int n = 1; n > 0;)
        {
            const auto c = readNextChar();
            if (outOfData)
                return false;
            n += c == '<' ? 1 : (c == '>' ? -1 : 0);
        }
        return true;
    }

    // A reference, "&" included; the parser's own reading of it (the reference check has passed).
    void skipReference()
    {
        ++p;
        for (const char* name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
            if (p.compareIgnoreCaseUpTo(juce::CharPointer_ASCII(name), static_cast<int>(std::strlen(name))) == 0)
            {
                p += static_cast<int>(std::strlen(name));
                return;
            }
        if (*p != '#')
        {
            const int semicolon = p.indexOf(static_cast<juce::juce_wchar>(';'));
            if (semicolon < 0)
                outOfData = true;
            else
                p += semicolon + 1;
            return;
        }
        ++p;
        while (*p != ';' && *p != 0)
            ++p;
        if (*p == ';')
            ++p;
    }

    // Consumes the value with both its quotes, so a "<" or ">" inside it is never taken for
    // markup. Only the quote character that opened the value closes it.
    void readQuotedString()
    {
        const auto quote = readNextChar();
        while (!outOfData)
        {
            const auto c = readNextChar();
            if (c == quote)
                return;
            // Puts the character back, so that skipReference finds its "&" and the inner loop sees
            // the character itself.
            --p;
            if (c == '&')
            {
                skipReference();
                continue;
            }
            for (;;)
            {
                const auto character = *p;
                if (character == quote)
                {
                    ++p;
                    return;
                }
                if (character == '&')
                    break;
                if (character == 0)
                {
                    outOfData = true;
                    break;
                }
                ++p;
            }
        }
    }

    // Malformed tags answer empty with the position left where reading stopped, and the caller
    // reads on from there as content of the parent. In "<a b>" the ">" is read where "=" was
    // expected, so the element is empty and the depth stays.
    Tag readStartTag()
    {
        skipNextWhiteSpace();
        if (outOfData || *p != '<')
            return Tag::none;
        ++p;
        auto end = endOfToken();
        if (end == p)
        {
            // A name may follow white space or a comment after the "<", as in "< a>".
            skipNextWhiteSpace();
            end = endOfToken();
            if (end == p)
                return Tag::none;
        }
        p = end;
        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *p;
            if (c == '/' && p[1] == '>')
            {
                p += 2;
                return Tag::empty;
            }
            if (c == '>')
            {
                ++p;
                return Tag::open;
            }
            if (!isIdentifierChar(c))
                return Tag::empty;
            p = endOfToken();
            skipNextWhiteSpace();
            if (readNextChar() != '=')
                return Tag::empty;
            skipNextWhiteSpace();
            if (*p != '"' && *p != '\'')
                return Tag::empty;
            readQuotedString();
        }
    }

    // Text between elements, up to the next markup (comments inside it are passed over).
    void skipText()
    {
        for (;;)
        {
            const auto c = *p;
            if (c == '<')
            {
                if (p[1] == '!' && p[2] == '-' && p[3] == '-')
                {
                    p += 4;
                    skipPast("-->");
                    if (outOfData)
                        return;
                    continue;
                }
                return;
            }
            if (c == 0)
            {
                outOfData = true;
                return;
            }
            if (c == '&')
                skipReference();
            else
                while (*p != '<' && *p != '&' && *p != 0)
                    ++p;
        }
    }

    juce::String::CharPointerType p;
    bool outOfData = false;
};
} // namespace

std::unique_ptr<juce::XmlElement> parseDocument(const juce::String& text)
{
    // Covers the whole text, comments and CDATA sections included, so a bare "&" refuses the
    // document even there.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p == '&' && !isCompleteReference(p + 1))
            return nullptr;

    juce::String body = text.trimStart();
    // Only the first instruction is cut off, and only from this copy; the probe and the parser
    // still get the full text. Any "<?" left afterwards is refused, even inside a comment or an
    // attribute value.
    if (body.startsWith("<?"))
    {
        const int end = body.indexOf("?>");
        if (end < 0)
            return nullptr;
        body = body.substring(end + 2);
    }
    if (body.contains("<?") || body.containsIgnoreCase("<!DOCTYPE"))
        return nullptr;
    if (NestingProbe(text).deeperThan(kMaxNesting))
        return nullptr;
    return juce::XmlDocument::parse(text);
}

bool hasTag(const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase(tag);
}

// The pointer leads into the element's own attribute, so it holds only while the element lives and
// that attribute stays in place.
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
    // A digit must follow the sign directly: "- 5" gives the fallback, "-12ab" gives -12.
    if (p == end || *p < '0' || *p > '9')
        return fallback;

    // Accumulated in 64 bits and checked, so a huge id in a file cannot overflow anything.
    int64_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
    {
        v = v * 10 + (*p - '0');
        // One more than the largest int is let through, because "-2147483648" needs that magnitude
        // before its sign is applied. The same digits without the sign are refused by the range
        // check below.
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
    // std::from_chars does not accept a leading plus sign.
    if (p < end && *p == '+')
        ++p;
    double d = 0.0;
    const auto r = std::from_chars(p, end, d, std::chars_format::general);
    // from_chars also reads "inf" and "nan", hence the finite check. A value such as 1e39 fits a
    // double but not a float, and is refused before the narrowing.
    if (r.ec != std::errc() || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return fallback;
    return static_cast<float>(d);
}

juce::String formatFloat(float value)
{
    char buffer[64];
    // Nine significant digits are enough to tell any two floats apart. The longest result is far
    // shorter than the buffer, so the call cannot run out of room; it writes no terminating zero,
    // so the length is passed on.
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
