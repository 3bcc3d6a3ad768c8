// The property list that carries class info across the component entry: counting, containers,
// and the XML text both ways, including text the reader must refuse.
#include "PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The holder takes over the reference that plistFromXML returns, and tests false when the text was
// refused.
PlistHolder readXml(const std::string& text, std::string* error = nullptr)
{
    // The size goes along with the pointer, so the reader does not depend on a terminating zero.
    return PlistHolder(plistFromXML(text.data(), text.size(), error));
}

std::string wrap(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// A dictionary of every kind of value, nested.
PlistHolder sample()
{
    PlistHolder dict(plistNewDictionary());
    // Takes over the reference in v: the dictionary adds its own and held drops ours on return, so
    // a freshly made value can be passed straight in without leaking.
    auto put = [&](PlistRef into, const char* key, PlistRef v) {
        PlistHolder held(v);
        EXPECT_TRUE(plistDictSet(into, key, held.get()));
    };
    put(dict.get(), "text", plistNewString("a < b & c > d \"q\" 'a' \xC3\xA9"));
    // Six bytes with a zero as the second, so the length has to be given; a plain C string would
    // end after the x.
    const char controls[] = {'x', 0, 1, '\r', '\t', 'y'};
    put(dict.get(), "controls", plistNewString(controls, sizeof controls));
    // Ten bytes are three groups of three and one left over, so the base64 text has to end in
    // padding.
    const unsigned char bytes[] = {0, 1, 2, 250, 251, 252, 253, 254, 255, 'a'};
    put(dict.get(), "data", plistNewData(bytes, sizeof bytes));
    put(dict.get(), "empty data", plistNewData(nullptr, 0));
    put(dict.get(), "int", plistNewInteger(-1234567890123LL));
    // The magnitude of this value is one more than INT64_MAX, so it cannot be read as a positive
    // number and then negated.
    put(dict.get(), "min", plistNewInteger(INT64_MIN));
    // 0.1 has no exact binary form; the text needs enough digits to give back the very same
    // double.
    put(dict.get(), "real", plistNewReal(0.1));
    put(dict.get(), "inf", plistNewReal(-HUGE_VAL));
    put(dict.get(), "yes", plistNewBoolean(true));
    PlistHolder array(plistNewArray());
    PlistHolder inner(plistNewDictionary());
    put(inner.get(), "k", plistNewBoolean(false));
    // Appending leaves our own reference in place, and inner drops it at the end of the function.
    plistArrayAppend(array.get(), inner.get());
    PlistHolder emptyArray(plistNewArray());
    plistArrayAppend(array.get(), emptyArray.get());
    // put releases what it is given, so the holder must let go here; with get() the same reference
    // would be dropped twice.
    put(dict.get(), "list", array.release());
    return dict;
}
} // namespace

// Follows the reference counts through set, replace and remove, then tries dictionary and string
// calls on an integer.
TEST(PropertyList, CountsReferencesAndReplacesValues)
{
    PlistHolder dict(plistNewDictionary());
    PlistRef value = plistNewInteger(1);
    ASSERT_TRUE(plistDictSet(dict.get(), "a", value));
    // One reference is ours from plistNewInteger, the other belongs to the dictionary.
    EXPECT_EQ(plistRetainCount(value), 2);
    // From here the dictionary alone keeps the value alive, so value must not be used once the key
    // is replaced.
    plistRelease(value);
    PlistHolder other(plistNewInteger(2));
    ASSERT_TRUE(plistDictSet(dict.get(), "a", other.get()));
    EXPECT_EQ(plistCount(dict.get()), 1u);
    std::int64_t v = 0;
    EXPECT_TRUE(plistNumber(plistDictGet(dict.get(), "a"), &v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(plistDictRemove(dict.get(), "a"));
    EXPECT_EQ(plistDictGet(dict.get(), "a"), nullptr);
    // The count went from 1 to 2 when the value was set and back to 1 on removal, which leaves
    // only the holder's reference.
    EXPECT_EQ(plistRetainCount(other.get()), 1);
    EXPECT_FALSE(plistDictSet(other.get(), "a", dict.get())) << "an integer is no dictionary";
    // A value of the wrong kind gives an empty string and not null.
    EXPECT_STREQ(plistString(other.get()), "");
}

// Checks equality of the values and then that writing the copy gives the same text again, which
// also needs the entries to come out in a steady order.
TEST(PropertyList, XmlTextReadsBackEqual)
{
    PlistHolder original = sample();
    const std::string xml = plistToXML(original.get());
    std::string error;
    PlistHolder back = readXml(xml, &error);
    ASSERT_TRUE(back) << error << "\n" << xml;
    EXPECT_TRUE(plistEqual(original.get(), back.get())) << xml;
    EXPECT_EQ(plistToXML(back.get()), xml);
    EXPECT_NE(xml.find("&lt; b &amp; c &gt;"), std::string::npos);
    // All of x, 0, 1, CR, tab and y must survive. A bare CR would not, since XML readers turn it
    // into a line feed, and a length taken up to the first zero would be 1.
    EXPECT_EQ(plistStringLength(plistDictGet(back.get(), "controls")), 6u);
}

TEST(PropertyList, ReaderTakesWhatOtherWritersProduce)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* key;
        std::string expected;
    };
    // The document type holds a '>' inside its brackets, so it does not end at the first one. In
    // the wrapped data YWJj gives abc and ZA== gives d once the white space is skipped. &#x41; is
    // A in hexadecimal and &#66; is B in decimal.
    const Case cases[] = {
        {"document type and comments",
         "<?xml version=\"1.0\"?><!DOCTYPE plist PUBLIC \"x\" \"y\" [ <!ENTITY a 'b'> ]><!-- c -->"
         "<plist version=\"1.0\"><dict><!-- d --><key>k</key><string>v</string></dict></plist>\n",
         "k", "v"},
        {"wrapped base64 with spaces", wrap("<dict><key>k</key><data>\n\tYWJj\n\tZA==\n</data></dict>"), "k", "abcd"},
        {"cdata and references", wrap("<dict><key>k</key><string>a<![CDATA[<&>]]>&#x41;&#66;</string></dict>"), "k",
         "a<&>AB"},
        {"a key given twice keeps its last value",
         wrap("<dict><key>k</key><string>1</string><key>j</key><string>x</string><key>k</key><string>2</string></dict>"),
         "k", "2"},
        {"empty elements", wrap("<dict><key>k</key><string/><key>e</key><dict/></dict>"), "k", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        PlistHolder p = readXml(c.text, &error);
        ASSERT_TRUE(p) << error;
        PlistRef v = plistDictGet(p.get(), c.key);
        // Data and strings have separate accessors; both are copied by length, so a zero byte
        // would not cut the comparison short.
        const std::string got = plistType(v) == PlistType::Data
                                    ? std::string(reinterpret_cast<const char*>(plistDataBytes(v)), plistDataLength(v))
                                    : std::string(plistString(v), plistStringLength(v));
        EXPECT_EQ(got, c.expected);
    }
    PlistHolder numbers = readXml(wrap("<array><integer> 0x10 </integer><integer>-9223372036854775808</integer>"
                                       "<real>2.5e3</real><real>nan</real><true/></array>"));
    ASSERT_TRUE(numbers);
    std::int64_t i = 0;
    double d = 0;
    // The type of the pointer picks the form of the number: std::int64_t here, double for the
    // reals below.
    EXPECT_TRUE(plistNumber(plistArrayAt(numbers.get(), 0), &i));
    EXPECT_EQ(i, 16);
    EXPECT_TRUE(plistNumber(plistArrayAt(numbers.get(), 1), &i));
    EXPECT_EQ(i, INT64_MIN);
    EXPECT_TRUE(plistNumber(plistArrayAt(numbers.get(), 2), &d));
    EXPECT_EQ(d, 2500.0);
    EXPECT_TRUE(plistNumber(plistArrayAt(numbers.get(), 3), &d));
    // NaN is unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(d));
}

TEST(PropertyList, ReaderRefusesWhatIsNoPropertyList)
{
    std::string deep;
    // The <= makes one level more than kPlistMaxDepth; the closing loop matches it, so depth is
    // the only thing wrong with this text.
    for (int i = 0; i <= kPlistMaxDepth; ++i)
        deep += "<array>";
    for (int i = 0; i <= kPlistMaxDepth; ++i)
        deep += "</array>";
    // D800 is the first surrogate and 110000 lies one past the last code point, 10FFFF. The twenty
    // nines exceed INT64_MAX, which has nineteen digits.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"plain text", "hello"},
        {"unclosed", wrap("<dict><key>k</key><string>v</string>")},
        {"mismatched tags", wrap("<array></dict>")},
        {"value without key", wrap("<dict><string>v</string></dict>")},
        {"key without value", wrap("<dict><key>k</key></dict>")},
        {"unknown element", wrap("<date>2012-06-18T18:06:19Z</date>")},
        {"unknown entity", wrap("<string>&nbsp;</string>")},
        {"surrogate reference", wrap("<string>&#xD800;</string>")},
        {"reference past Unicode", wrap("<string>&#x110000;</string>")},
        {"integer overflow", wrap("<integer>99999999999999999999</integer>")},
        {"integer with text", wrap("<integer>12a</integer>")},
        {"real with text", wrap("<real>1.5x</real>")},
        {"base64 after padding", wrap("<data>YQ==YQ==</data>")},
        {"bad base64", wrap("<data>Y*Q=</data>")},
        {"text in a boolean", wrap("<true>yes</true>")},
        {"two roots", wrap("<true/><false/>")},
        {"trailing text", wrap("<true/>") + "x"},
        {"zero byte in a key", wrap("<dict><key>a&#0;b</key><true/></dict>")},
        {"nested too deeply", wrap(deep)},
        {"unterminated comment", wrap("<!-- <true/>")},
    };
    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE(name);
        // Made anew for each case, so a message from an earlier refusal cannot satisfy the check
        // below.
        std::string error;
        PlistHolder p = readXml(text, &error);
        EXPECT_FALSE(p);
        EXPECT_FALSE(error.empty());
    }
}
