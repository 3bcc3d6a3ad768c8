/*
 * Writes control configurations to XML and reads them back, checking both the text on disk and the
 * values that return. The save test goes through a real file in a temporary home, while the tables
 * of reading rules and nesting depths feed literal documents to loadFromText. Reading has two
 * outcomes: a document is refused as a whole and the map keeps its content, or it loads and odd
 * parts are ignored, counted or read as 0. The number helpers underneath are tested last, on their
 * own. Each test builds its own maps, so the tests can run in any order.
 */
#include "ControlMap.h"
#include "ControlMapTestSupport.h"
#include "ControlMapXml.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using T = ControlMapInterface;
using kleo::test::TempHome;

TEST(ControlMapFile, SaveThenLoadKeepsEveryField)
{
    TempHome home;
    ControlMap map(12, "Live Rig");
    // Added first but expected last in the file, so the order checks below cannot pass on
    // insertion order alone. The stored id is the sum, 428, which is also what the getters and the
    // XML use.
    map.addEntry(T::kNRPN, 128 + 300, 40);
    map.addEntry(T::kCC, 74, 20);
    map.addEntry(T::kCC, 1, 13);
    map.addEntry(T::kCC, 74, 21); // second parameter on cc 74
    map.setMin(T::kCC, 74, 20, 0.3f);
    // The minimum, 0.3, lies above the maximum, so the comparison after loading covers a reversed
    // range too.
    map.setMax(T::kCC, 74, 20, -1.5f);
    map.setMin(T::kCC, 74, 21, 1.0f);
    map.setMax(T::kCC, 74, 21, 0.0f);
    map.setMax(T::kNRPN, 428, 40, 1e-5f);

    const juce::File file = home.file("Live Rig.xml");
    ASSERT_TRUE(map.save(file));

    // Id -1 and an empty name differ from what was saved, so the values checked next must come
    // from the file.
    ControlMap back(-1, {});
    ASSERT_TRUE(back.load(file));
    EXPECT_EQ(back.getId(), 12);
    EXPECT_EQ(back.getName(), "Live Rig");
    EXPECT_EQ(back.compare(map), 0);
    EXPECT_EQ(back.getMin(T::kCC, 74, 20), 0.3f) << "nine digits give back the same float";
    EXPECT_EQ(back.getMax(T::kNRPN, 428, 40), 1e-5f);

    // Controls are written once per key, in key order; entries of a key in insertion order.
    const juce::String text = file.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // 0.3f is really about 0.3000000119, which nine significant digits write as 0.300000012. Nine
    // digits are enough to recover any IEEE single-precision value, hence the exact comparisons
    // above.
    EXPECT_TRUE(text.contains("min=\"0.300000012\""));
    const int cc1 = text.indexOf("type=\"cc\" id=\"1\"");
    const int cc74 = text.indexOf("type=\"cc\" id=\"74\"");
    const int nrpn = text.indexOf("type=\"nrpn\" id=\"428\"");
    // indexOf gives -1 for missing text. With cc1 at least 0, the rising chain proves that the
    // other two are present as well.
    EXPECT_TRUE(cc1 >= 0 && cc1 < cc74 && cc74 < nrpn);
    // Searches from one character past the first match: a second element for cc 74 would mean that
    // parameters 20 and 21 were not grouped under one control.
    EXPECT_EQ(text.indexOf(cc74 + 1, "type=\"cc\" id=\"74\""), -1);
    EXPECT_LT(text.indexOf("param=\"20\""), text.indexOf("param=\"21\""));
    std::unique_ptr<juce::XmlElement> root = juce::XmlDocument::parse(text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTagName(), "map");
    // Stops the test here on a wrong count, because the next line dereferences the first child.
    ASSERT_EQ(root->getNumChildElements(), 1);
    EXPECT_EQ(root->getChildElement(0)->getStringAttribute("name"), "map");
}

struct ReadCase
{
    const char* name;
    const char* xml;
    int id;
    const char* mapName;
    // Expected mapping of parameter 5 (type none: unmapped) and its range.
    T::Type type;
    // This and the range are compared only when type is not kNone, so the values in rows that
    // leave parameter 5 unmapped have no effect.
    int controlId;
    float min;
    float max;
    // Counts the entries of the whole configuration, not just parameter 5. A control of unknown
    // type still counts: the "CC" row expects 1 entry although parameter 5 reads as unmapped.
    int entries;
    int refused;
};

TEST(ControlMapFile, ReadingFollowsTheFileRules)
{
    // Absent and unparsable differ for the configuration's id: no attribute gives -1, while "x"
    // gives 0. A control's id and an entry's bounds read as 0 either way, so an entry without a
    // range gets 0..0, not 0..1.
    const ReadCase cases[] = {
        {"plain", R"(<map name="A" id="3"><map name="map"><control type="cc" id="7"><entry param="5" min="0.25" max="0.5"/></control></map></map>)",
         3, "A", T::kCC, 7, 0.25f, 0.5f, 1, 0},
        {"tags and attribute names in any case", R"(<MAP NAME="A" ID="3"><Map Name="map"><CONTROL TYPE="nrpn" Id="300"><ENTRY PARAM="5" MIN="0" MAX="1"/></CONTROL></Map></MAP>)",
         3, "A", T::kNRPN, 300, 0.0f, 1.0f, 1, 0},
        {"values are exact: CC is no controller", R"(<map id="1"><map name="map"><control type="CC" id="7"><entry param="5" min="0" max="1"/></control></map></map>)",
         1, "", T::kNone, 7, 0.0f, 1.0f, 1, 0},
        {"inner map named Map is ignored", R"(<map id="1"><map name="Map"><control type="cc" id="7"><entry param="5" min="0" max="1"/></control></map></map>)",
         1, "", T::kNone, -1, 0.0f, 1.0f, 0, 0},
        {"control without id, entry without range", R"(<map><map name="map"><control type="cc"><entry param="5"/></control></map></map>)",
         -1, "", T::kCC, 0, 0.0f, 0.0f, 1, 0},
        {"entry without param is parameter 0", R"(<map><map name="map"><control type="cc" id="2"><entry min="0" max="1"/></control></map></map>)",
         -1, "", T::kNone, -1, 0.0f, 1.0f, 1, 0},
        {"a parameter named twice keeps its last mapping", R"(<map><map name="map"><control type="cc" id="1"><entry param="5" min="0" max="1"/></control><control type="cc" id="2"><entry param="5" min="0.5" max="1"/></control></map></map>)",
         -1, "", T::kCC, 2, 0.5f, 1.0f, 1, 0},
        {"several inner maps add up", R"(<map><map name="map"><control type="cc" id="1"><entry param="4"/></control></map><map name="map"><control type="cc" id="2"><entry param="5" max="1"/></control></map></map>)",
         -1, "", T::kCC, 2, 0.0f, 1.0f, 2, 0},
        {"numbers that do not parse read as 0", R"(<map id="x"><map name="map"><control type="cc" id="seven"><entry param="5" min="abc" max="nan"/></control></map></map>)",
         0, "", T::kCC, 0, 0.0f, 0.0f, 1, 0},
        {"infinite and out-of-float numbers read as 0", R"(<map><map name="map"><control type="cc" id="99999999999"><entry param="5" min="inf" max="1e300"/></control></map></map>)",
         -1, "", T::kCC, 0, 0.0f, 0.0f, 1, 0},
        {"parameters outside 0..234 are refused", R"(<map><map name="map"><control type="cc" id="3"><entry param="235" max="1"/><entry param="-1" max="1"/><entry param="5" max="1"/><entry param="2147483647"/></control></map></map>)",
         -1, "", T::kCC, 3, 0.0f, 1.0f, 1, 3},
        {"another root tag: name and id only", R"(<config name="B" id="4"><map name="map"><control type="cc" id="7"><entry param="5"/></control></map></config>)",
         4, "B", T::kNone, -1, 0.0f, 1.0f, 0, 0},
        {"other children are ignored", R"(<map><notes/><map name="map"><foo/><control type="cc" id="7"><bar/><entry param="5" max="1"/></control></map></map>)",
         -1, "", T::kCC, 7, 0.0f, 1.0f, 1, 0},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ControlMap map(-1, {});
        // Even the row with a foreign root tag must load: unknown structure is skipped, not
        // treated as an error.
        ASSERT_TRUE(map.loadFromText(c.xml));
        EXPECT_EQ(map.getId(), c.id);
        EXPECT_EQ(map.getName(), juce::String(c.mapName));
        EXPECT_EQ(map.getControlType(5), c.type);
        if (c.type != T::kNone)
        {
            EXPECT_EQ(map.getControlId(5), c.controlId);
            // The bounds in the table (0, 0.25, 0.5 and 1) are exact in binary, so no tolerance is
            // needed.
            EXPECT_EQ(map.getMin(c.type, c.controlId, 5), c.min);
            EXPECT_EQ(map.getMax(c.type, c.controlId, 5), c.max);
        }
        EXPECT_EQ(static_cast<int>(map.getContent().getEntryCount()), c.entries);
        EXPECT_EQ(map.getRefusedEntryCount(), c.refused);
    }
}

TEST(ControlMapFile, UnreadableDocumentsAreRefusedWithoutTouchingTheConfiguration)
{
    TempHome home;
    const char* broken[] = {
        "", "not xml at all", "<map name=\"A\"><map name=\"map\">",
        // Each of these sends the XML parser into an endless loop or past the end of the text.
        "<map id=\"1\"><?pi?>text</map>",
        "<map name=\"x\">&#x5",
        "<map name=\"&<b>&#x5;\"/>",
        "<map name=\"&unknown;\"/>",
        "<map name=\"&#x110000;\"/>",
        "<!DOCTYPE map [<!ENTITY a \"&a;\">]><map name=\"&a;\"/>",
    };
    for (const char* text : broken)
    {
        SCOPED_TRACE(text);
        // Filled beforehand so that a partial read shows. The unclosed document, for instance,
        // carries the name "A", which must not replace "kept" when the load fails.
        ControlMap map(7, "kept");
        map.addEntry(T::kCC, 1, 1);
        EXPECT_FALSE(map.loadFromText(text));
        EXPECT_EQ(map.getId(), 7);
        EXPECT_EQ(map.getName(), "kept");
        EXPECT_EQ(map.getContent().getEntryCount(), 1u);
    }

    ControlMap map(7, "kept");
    EXPECT_FALSE(map.load(home.file("missing.xml")));
    // The folder does exist, so a check for mere existence would let it through.
    EXPECT_FALSE(map.load(juce::File(home.root().string()))) << "a folder is no configuration";

    // An external entity must not pull another file into the configuration.
    kleo::test::writeText(home.file("secret.txt"), "42");
    // Lies beside secret.txt, so the relative SYSTEM name would resolve if the entity were
    // followed.
    kleo::test::writeText(home.file("ext.xml"),
                          "<?xml version=\"1.0\"?><!DOCTYPE map [<!ENTITY s SYSTEM \"secret.txt\">]>"
                          "<map name=\"&s;\" id=\"1\"/>");
    ControlMap ext(-1, {});
    EXPECT_FALSE(ext.load(home.file("ext.xml")));
    EXPECT_FALSE(ext.getName().contains("42"));

    // What our own writer produces stays readable: the opening declaration and the standard
    // references.
    ControlMap fine(-1, {});
    // Covers named, decimal and hexadecimal references: 233 and xE9 are the same character, so the
    // expected name holds the bytes c3 a9 twice.
    ASSERT_TRUE(fine.loadFromText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<map name=\"R&amp;B &#233;t&#xE9; &lt;1&gt; &quot;&apos;\" id=\"2\"/>"));
    EXPECT_EQ(fine.getName(), juce::String::fromUTF8("R&B \xc3\xa9t\xc3\xa9 <1> \"'"));
}

// Our files nest four levels; a document nested deeper than kMaxNesting is refused before the
// parser (which takes a call per level) sees it, and one up to that depth still reads, whatever
// the extra levels hide in (attributes, comments, text).
TEST(ControlMapFile, NestingBeyondWhatOurFilesUseIsRefused)
{
    using kleo::controlmap::xml::kMaxNesting;
    // Puts all opening texts before all closing ones: 2 levels of x give <x><x></x></x>. With an
    // empty close, the result is unclosed elements, or siblings if the opening text closes itself.
    auto nested = [](int levels, const juce::String& open, const juce::String& close) {
        return juce::String::repeatedString(open, levels) + juce::String::repeatedString(close, levels);
    };
    const juce::String entry = R"(<control type="cc" id="7"><entry param="5" min="0" max="1"/></control>)";
    // The mapping sits beside the extra markup, not inside it, so a document that reads must yield
    // exactly one entry whatever the depth.
    auto config = [&](const juce::String& inside) {
        return R"(<map name="A" id="3"><map name="map">)" + entry + inside + "</map></map>";
    };
    // The two map elements use two levels, so free nested elements reach exactly kMaxNesting and
    // free + 1 exceeds it by one.
    const int free = kMaxNesting - 2; // levels left below the inner map
    struct Case
    {
        const char* name;
        juce::String text;
        bool reads;
    };
    // The 40 self-closed siblings all stay at level three, so a count of tags instead of depth
    // would wrongly refuse them. In the row with hidden end tags, a scanner that believed them
    // would cancel every level and let the document through.
    const Case cases[] = {
        {"as deep as allowed", config(nested(free, "<x>", "</x>")), true},
        {"one level more", config(nested(free + 1, "<x>", "</x>")), false},
        {"closed elements do not add up", config(nested(40, "<x/>", "")), true},
        {"markup in attribute values, comments and CDATA is no element",
         config(nested(40, "<x a=\"&lt;y>\"/><!-- <z> --><![CDATA[<w>]]>", "")), true},
        {"end tags inside comments and attribute values close nothing",
         config(nested(free + 1, "<x a='</x>'><!-- </x> -->", "</x>")), false},
        {"a start tag with a gap after its bracket still opens", config(nested(free + 1, "< x>", "</x>")), false},
        {"unclosed elements count too", config(nested(free + 1, "<x>", "")), false},
        {"a plain run of open tags", nested(40000, "<a>", ""), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ControlMap map(-1, {});
        EXPECT_EQ(map.loadFromText(c.text), c.reads);
        if (c.reads)
            EXPECT_EQ(map.getContent().getEntryCount(), 1u);
    }
}

TEST(ControlMapXml, NumbersRoundTripWithoutTheLocale)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // Each row is checked in both directions. Trailing zeros are dropped, so 1.0f becomes "1",
    // while 0.1f needs all nine digits.
    const Case cases[] = {{0.3f, "0.300000012"}, {1.0f, "1"}, {0.0f, "0"}, {-1.5f, "-1.5"}, {0.1f, "0.100000001"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kleo::controlmap::xml::formatFloat(c.value), c.text);
        EXPECT_EQ(kleo::controlmap::xml::parseFloat(c.text), c.value);
    }

    struct IntCase
    {
        const char* text;
        int value;
    };
    // Leading space and a sign are accepted, and text after the digits is ignored. Overflow gives
    // 0 instead of the nearest limit: 2147483647 is kept, 2147483648 becomes 0. The lowest int
    // comes from numeric_limits because 2147483648 does not fit an int, so negating that literal
    // gives a wider type.
    const IntCase ints[] = {{"12", 12},       {" -7", -7},          {"+3", 3},         {"12abc", 12},
                            {"abc", 0},       {"", 0},              {"-", 0},          {"2147483647", 2147483647},
                            {"-2147483648", std::numeric_limits<int>::min()}, {"2147483648", 0}, {"99999999999999999999", 0}};
    for (const IntCase& c : ints)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kleo::controlmap::xml::parseInt(c.text), c.value);
    }
}
} // namespace
