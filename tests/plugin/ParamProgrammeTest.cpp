/*
 * Pins the byte layout and the clean-up rules of ParamProgramme. The layout tests fill a whole
 * record with one byte value, run the defaults and then look at raw offsets, so a field that
 * moved, a default that was skipped and a write into a word that must be kept all fail. The other
 * tests set fields by name and check what normalize, upgrade, the curve queries and the origin
 * path methods make of them, mostly from case tables whose names show up in a failure's trace.
 */
#include "ParamProgramme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Copies the four bytes out instead of casting the pointer, so no aliasing rule is broken and
// words that have no field name can be read too. The caller keeps byte + 4 inside the record.
float wordAt(const ParamProgramme& r, std::size_t byte)
{
    float f;
    std::memcpy(&f, reinterpret_cast<const unsigned char*>(&r) + byte, 4);
    return f;
}

// Gives each byte of the record the same known value, so a word that a later call leaves alone can
// be told from one it writes.
ParamProgramme filledWith(unsigned char byte)
{
    ParamProgramme r;
    std::memset(&r, byte, sizeof r);
    return r;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct ByteDefault
{
    std::size_t byte;
    float value;
};

// Every word the defaults write, by byte offset, straight from the layout tables.
const std::vector<ByteDefault>& layoutDefaults()
{
    // Built once, on the first call, because part of the table comes from loops and cannot be a
    // plain initializer list.
    static const std::vector<ByteDefault> table = [] {
        std::vector<ByteDefault> t = {
            {0, 0.5f},    {4, 0.5f},    {8, 0.5f},    {12, 0.5f},   {16, 0.5f},   {20, 0.5f},   {24, 0.5f},
            {28, 0.5f},   {32, 0.5f},   {36, 0.5f},   {40, 0.5f},   {44, 0.0f},   {48, 0.0f},   {52, 0.0f},
            {56, 1.0f},   {60, 1.0f},   {64, 0.0f},   {68, 0.0f},   {72, 0.0f},   {76, 0.0f},   {80, 0.0f},
            {84, 0.0f},   {88, 0.0f},   {92, 0.0f},   {100, 0.0f},  {104, 0.0f},  {108, 0.0f},  {112, 1.0f},
            {116, 0.0f},  {124, 0.0f},  {128, 0.5f},  {132, 0.5f},  {136, 0.5f},  {140, 0.5f},  {144, 0.5f},
            {148, 0.5f},  {152, 0.5f},  {156, 0.5f},  {160, 0.0f},  {164, 0.5f},  {168, 0.0f},  {172, 0.5f},
            {176, 0.5f},  {180, 0.0f},  {184, 0.5f},  {188, 0.5f},  {432, 0.5f},  {436, 0.0f},  {440, 0.0f},
            {444, 0.5f},  {448, 0.5f},  {452, 0.5f},  {456, 0.0f},  {460, 0.0f},  {464, 0.0f},  {468, 0.0f},
            {472, 0.0f},  {476, 0.5f},  {480, 0.5f},  {484, 0.5f},  {488, 0.0f},  {492, 0.0f},  {496, 0.5f},
            {500, 0.5f},  {504, 0.5f},  {508, 0.5f},  {512, 0.0f},  {516, 1.0f},  {520, 0.0f},  {524, 0.5f},
            {528, 0.0f},  {532, 0.0f},  {536, 0.0f},  {540, 0.0f},  {544, 0.0f},  {548, 0.0f},  {552, 0.0f},
            {556, 0.0f},  {560, 0.0f},  {564, 0.0f},  {568, 1.0f},  {572, 1.0f},  {588, 0.0f},  {740, 1.0f},
            {744, 0.0f},  {748, 0.5f},  {752, 0.5f},  {756, 0.5f},  {760, 0.5f},  {764, 0.5f},  {768, 0.1f},
            {772, 0.8f},  {776, 0.4f},  {780, 0.7f},  {784, 0.7f},  {788, 0.3f},  {792, 0.7f},  {796, 0.2f},
            {800, 0.4f},  {804, 0.0f},  {808, 0.0f},  {812, 1.0f},  {816, 0.0f},  {7184, -1.0f},
        };
        // Twenty rows of three words, twelve bytes apart: row 0 starts at 192 and row 19 at 420,
        // so the last word written is at 428, right before the table's entry at 432.
        for (int r = 0; r < 20; ++r)
        {
            t.push_back({192u + 12u * r, 32.0f});
            t.push_back({196u + 12u * r, 12.0f});
            t.push_back({200u + 12u * r, 0.5f});
        }
        // The eleven words after one another that each of the four recorders starts with; word j
        // sits 4 * j bytes into its block.
        const float settings[11] = {32.0f, -1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 1.0f};
        for (std::size_t k = 0; k < 4; ++k)
        {
            // The table lists the first and last of a curve's 384 points, which pins where the
            // curve begins and ends; DefaultsSitAtTheirBytes walks the points between.
            t.push_back({ParamProgrammeLayout::kCurves[k], 0.0f});
            t.push_back({ParamProgrammeLayout::kCurves[k] + 4 * 383, 0.0f});
            for (std::size_t j = 0; j < 11; ++j)
                t.push_back({ParamProgrammeLayout::kRecorderSettings[k] + 4 * j, settings[j]});
        }
        return t;
    }();
    return table;
}
}  // namespace

TEST(ParamProgramme, DefaultsSitAtTheirBytes)
{
    // Four bytes of 0xA5 read as about -2.9e-16, which equals none of the defaults, so a word that
    // setToDefault skips fails its comparison.
    ParamProgramme r = filledWith(0xA5);
    r.setToDefault();
    for (const ByteDefault& d : layoutDefaults())
    {
        SCOPED_TRACE("byte " + std::to_string(d.byte));
        EXPECT_EQ(wordAt(r, d.byte), d.value);
    }
    // This word holds an integer, so it is copied into one and not read as a float through wordAt.
    int32_t id;
    std::memcpy(&id, reinterpret_cast<const unsigned char*>(&r) + 7180, 4);
    EXPECT_EQ(id, 0);
    EXPECT_STREQ(r.programName, "defaut");
    for (std::size_t k = 0; k < 4; ++k)
        for (int i = 0; i < 384; ++i)
            ASSERT_EQ(r.Courbe[k].curve[i], 0.0f);
}

TEST(ParamProgramme, DefaultsKeepChannelSelectorsPathAndReservedWords)
{
    ParamProgramme r = filledWith(0x3C);  // every word reads 0.0115
    const ParamProgramme before = r;
    r.setToDefault();

    // Words that have no entry in layoutDefaults. The fill reads as an ordinary number and not as
    // NaN, so comparing them as floats works.
    const std::size_t kept[] = {96, 120, 576, 580, 584};
    for (std::size_t byte : kept)
    {
        SCOPED_TRACE("byte " + std::to_string(byte));
        EXPECT_EQ(wordAt(r, byte), wordAt(before, byte));
    }
    EXPECT_EQ(0, std::memcmp(r.originPath, before.originPath, sizeof r.originPath));
    // "defaut" and its NUL take seven bytes; the rest of the name field must still hold the fill.
    EXPECT_EQ(0, std::memcmp(r.programName + 7, before.programName + 7, sizeof r.programName - 7));
    EXPECT_EQ(0, std::memcmp(r.reservedAttributes, before.reservedAttributes, sizeof r.reservedAttributes));

    // The older layer alone leaves everything from byte 740 on.
    ParamProgramme v1 = filledWith(0x3C);
    v1.setToDefaultV1();
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const unsigned char*>(&v1) + 740,
                             reinterpret_cast<const unsigned char*>(&before) + 740, sizeof v1 - 740));
}

TEST(ParamProgramme, NormalizeSnapsSwitchesAndPairs)
{
    struct Case
    {
        const char* name;
        float onOsc2, levelOsc2, onExt, keybOsc2;
        float wantOn, wantLevel, wantExt, wantKeyb;
    };
    // Each row gives four values going in and four coming out. The first row shows that the two
    // rules for oscillator 2 do not chain: a level of 0.005 turns the switch off, yet the level
    // stays 0.005 and is not cleared to 0.
    const Case cases[] = {
        {"switch on, level at the floor: switch goes off", 1.0f, 0.005f, 0.0f, 0.0f, 0.0f, 0.005f, 0.0f, 0.0f},
        {"switch low: level cleared", 0.3f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"switch exactly 0.5 snaps off and clears", 0.5f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"switch on with a level is kept", 0.9f, 0.6f, 0.0f, 0.0f, 1.0f, 0.6f, 0.0f, 0.0f},
        {"external input middle", 1.0f, 0.5f, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f, 0.0f},
        {"external input high", 1.0f, 0.5f, 0.7f, 0.0f, 1.0f, 0.5f, 1.0f, 0.0f},
        {"external input low", 1.0f, 0.5f, 0.33f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f},
        {"external input NaN is the middle", 1.0f, 0.5f, kNaN, 0.0f, 1.0f, 0.5f, 0.5f, 0.0f},
        {"oscillator 2 keyboard switch", 1.0f, 0.5f, 0.0f, 0.6f, 1.0f, 0.5f, 0.0f, 1.0f},
        {"NaN switch is off", kNaN, 0.5f, 0.0f, kNaN, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParamProgramme r{};
        r.setToDefault();
        r.ON_OSC2 = c.onOsc2;
        r.LEVEL_OSC2 = c.levelOsc2;
        r.ON_EXT = c.onExt;
        r.KEYB_OSC2 = c.keybOsc2;
        // Both values would move if normalize snapped them, 0.4 to 0 and 0.7 to 1, so they show
        // that it leaves these fields alone.
        r.MODE_LEGATO = 0.4f;
        r.ON_CHORUS = 0.7f;
        r.normalize();
        EXPECT_EQ(r.ON_OSC2, c.wantOn);
        EXPECT_EQ(r.LEVEL_OSC2, c.wantLevel);
        EXPECT_EQ(r.ON_EXT, c.wantExt);
        EXPECT_EQ(r.KEYB_OSC2, c.wantKeyb);
        EXPECT_EQ(r.MODE_LEGATO, 0.4f);  // neither switches nor choices outside the list move
        EXPECT_EQ(r.ON_CHORUS, 0.7f);
    }
}

TEST(ParamProgramme, UpgradeDerivesTheExtendedLfoWaveform)
{
    struct Case
    {
        const char* name;
        float wave, ext, want;
    };
    // A negative ext means not yet derived. The wave is then scaled by 6/7, so 0.5 gives 3/7; 1.0
    // would give 0.8571429 and comes out 0.01 lower.
    const Case cases[] = {
        {"top position kept inside the last zone", 1.0f, -1.0f, 0.8471429f},
        {"middle", 0.5f, -1.0f, 3.0f / 7.0f},
        {"bottom", 0.0f, -1.0f, 0.0f},
        {"already extended", 1.0f, 0.25f, 0.25f},
        {"zero counts as extended", 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParamProgramme r{};
        r.setToDefault();
        r.LFO_WAVE = c.wave;
        r.LFO_WAVE_EXT = c.ext;
        r.upgrade();
        EXPECT_FLOAT_EQ(r.LFO_WAVE_EXT, c.want);
    }
    ParamProgramme r{};
    r.LFO_WAVE_EXT = kNaN;  // a NaN is not below 0
    r.upgrade();
    EXPECT_TRUE(std::isnan(r.LFO_WAVE_EXT));
}

TEST(ParamProgramme, CurvePresence)
{
    ParamProgramme r{};
    r.setToDefault();
    // Both indexes outside 0..3 answer false, as do the first and last curve while they are all
    // zeros.
    for (int k : {-1, 0, 3, 4})
        EXPECT_FALSE(r.isMRCurvePresent(k)) << k;

    r.Courbe[1].curve[383] = 0.25f;  // only the last point
    EXPECT_TRUE(r.isMRCurvePresent(1));
    r.Courbe[2].curve[0] = kNaN;
    EXPECT_TRUE(r.isMRCurvePresent(2));
    r.Courbe[3].curve[10] = -0.0f;  // negative zero is still zero
    EXPECT_FALSE(r.isMRCurvePresent(3));

    // The editor's convention: 0..2 name themselves, anything else the fourth curve.
    EXPECT_EQ(r.getCurve(1), r.Courbe[1].curve);
    EXPECT_EQ(r.getCurve(7), r.Courbe[3].curve);
    EXPECT_EQ(r.getCurve(-1), r.Courbe[3].curve);
}

TEST(ParamProgramme, OriginPathSplit)
{
    struct Case
    {
        const char* name;
        std::string path;
        const char* bank;
        const char* subBank;
        const char* preset;
    };
    // Three parts of 30 and two slashes make 92 characters, which still fit the path field; only
    // the split cuts each part to 23 plus its NUL.
    const std::string long30(30, 'x');
    const Case cases[] = {
        {"three parts", "Factory/Leads/Saw", "Factory", "Leads", "Saw"},
        {"four parts: the rest is the preset", "A/B/C/D", "A", "B", "C/D"},
        {"empty path", "", "", "", ""},
        {"bank only", "Solo", "Solo", "", ""},
        {"empty middle", "A//C", "A", "", "C"},
        {"long parts cut to 23", long30 + "/" + long30 + "/" + long30, "xxxxxxxxxxxxxxxxxxxxxxx",
         "xxxxxxxxxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxxxxxxxxx"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParamProgramme r{};
        std::memcpy(r.originPath, c.path.c_str(), c.path.size() + 1);
        char bank[24], subBank[24], preset[24];
        r.getOriginNames(bank, subBank, preset);
        EXPECT_STREQ(bank, c.bank);
        EXPECT_STREQ(subBank, c.subBank);
        EXPECT_STREQ(preset, c.preset);
    }

    // A path that fills its field without a NUL is still read inside it.
    ParamProgramme r{};
    // Neither text field has a NUL now, so a split that trusted one to be there would run on past
    // the path.
    std::memset(r.originPath, 'y', sizeof r.originPath);
    std::memset(r.programName, 'z', sizeof r.programName);
    char bank[24], subBank[24], preset[24];
    r.getOriginNames(bank, subBank, preset);
    EXPECT_EQ(std::strlen(bank), 23u);
    EXPECT_STREQ(subBank, "");
}

TEST(ParamProgramme, OriginPathJoin)
{
    ParamProgramme r{};
    // The fill shows what the join writes: "Bank/Sub/Preset" ends after 15 characters, yet byte 97
    // must be NUL as well.
    std::memset(r.originPath, 'q', sizeof r.originPath);
    r.setOriginNames("Bank", "Sub", "Preset");
    EXPECT_STREQ(r.originPath, "Bank/Sub/Preset");
    EXPECT_EQ(r.originPath[97], '\0');

    const std::string long40(40, 'n');
    // An empty and a null part both count as empty but keep their slashes, so a path always splits
    // back into the same three places.
    r.setOriginNames(long40.c_str(), "", nullptr);
    EXPECT_STREQ(r.originPath, (std::string(23, 'n') + "//").c_str());

    char bank[24], subBank[24], preset[24];
    r.setOriginNames("A", "B", "C");
    r.getOriginNames(bank, subBank, preset);
    EXPECT_STREQ(preset, "C");
}
