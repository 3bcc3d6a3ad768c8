/*
 * Checks how a preset record is written as text and read back, and how a float is split into four
 * integers, one per byte. The encoder tests work in memory; the others format a record or go
 * through a file in the fixture's temporary folder. Literal text takes the same road as a written
 * file: it is put on disk, opened through CCPFileIO and read into a record that starts at its
 * defaults, so whatever the text leaves out can be compared with a default. The last test repeats
 * the round trip while the process uses a comma as decimal separator.
 */
#include "CCPFileIO.h"
#include "CPreset.h"
#include "Encoder.h"
#include "PluginSpecific.h"
#include "PresetTextFile.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace
{
using kleo::test::TempDataFolder;

// The descriptor table is filled once, on the first call, and then shared read-only by the tests.
// The record to read or change is passed in with each call, so no test can leave values behind in
// the table.
const CParamManager& manager()
{
    static const CParamManager m = [] {
        CParamManager table;
        table.initParamDescTable();
        return table;
    }();
    return m;
}

ParamProgramme defaults()
{
    // The braces initialise the record before setToDefault() runs. ReaderCases compares whole
    // records with memcmp, so a field left indeterminate could make two equal presets differ.
    ParamProgramme r{};
    r.setToDefault();
    return r;
}

float valueOf(const ParamProgramme& r, int id)
{
    return manager().getParameter(id, &r);
}

// Floats are compared through their bits where exactness counts: with ==, a NaN differs from
// itself and -0.0 equals 0.0.
uint32_t bitsOf(float f)
{
    return std::bit_cast<uint32_t>(f);
}

class PresetTextFileTest : public ::testing::Test
{
protected:
    TempDataFolder temp;
    PluginSpecific product = PluginSpecific::makeProductRecord();

    std::string path(const std::string& name) const { return (temp.root() / name).string(); }

    // Reads a file holding text into a record at its defaults; the attributes go to preset.
    ParamProgramme readText(const std::string& text, CPreset* preset = nullptr, int* stored = nullptr)
    {
        // Successive calls reuse this one file name, so a test can read many texts in a loop. The
        // text travels as a std::string with its length, which lets a case hold a zero byte.
        TempDataFolder::writeFile(path("Parametres"), text);
        return readFile(path("Parametres"), preset, stored);
    }

    ParamProgramme readFile(const std::string& file, CPreset* preset = nullptr, int* stored = nullptr)
    {
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function returns a record.
        EXPECT_EQ(io->OpenAbsolute(file.c_str(), "rt"), 0);
        ParamProgramme r = defaults();
        // Left empty when there is no preset, which makes the reader skip attributes. Otherwise
        // the answer of ConsiderAttribut() goes back to the reader, and a refused attribute ends
        // the reading. The sink holds a bare pointer, so the preset has to outlive the Read()
        // call.
        PresetTextFile::AttributeSink sink;
        if (preset != nullptr)
            sink = [preset](const char* t) { return preset->ConsiderAttribut(t); };
        const int n = PresetTextFile::Read(io.get(), r, manager(), sink);
        if (stored != nullptr)
            *stored = n;
        io->Close();
        return r;
    }

    void writeFile(const std::string& file, const ParamProgramme& r, const PresetTextFile::Names& names = {},
                   const PresetTextFile::Attributes& attributes = {})
    {
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product));
        ASSERT_EQ(io->OpenAbsolute(file.c_str(), "wb"), 0);
        ASSERT_EQ(PresetTextFile::Write(io.get(), r, manager(), names, attributes), 0);
        // The result of closing is checked too, since buffered output may reach the disk, and
        // fail, only at this point. A failed ASSERT leaves this helper but not the test that
        // called it.
        ASSERT_EQ(io->Close(), 0);
    }

    // A record whose every value with a key name differs from its default, many of them far
    // outside 0..1, and whose curves hold arbitrary points.
    static ParamProgramme scrambledRecord(unsigned seed)
    {
        // The generator is seeded by the caller, so a failing seed named in the trace can be run
        // again with the same values.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> wide(-1000.0f, 1000.0f);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        ParamProgramme r = defaults();
        // The walk starts from -1 and ends at the first negative id. Ids divisible by 3 get a
        // value in -1000..1000, the others one between 0.1 and 0.101, where neighbouring values
        // differ only in their later digits and a loss of precision shows.
        for (int id = manager().getNextParameterID(-1); id >= 0; id = manager().getNextParameterID(id))
            manager().setParameter(id, (id % 3 == 0) ? wide(rng) : unit(rng) * 1.0e-3f + 0.1f, &r);
        // Scaled by 1/1000, the points fall in -1..1.
        for (auto& block : r.Courbe)
            for (float& p : block.curve)
                p = wide(rng) * 1.0e-3f;
        return r;
    }

    // Every value that has a key name: scrambled internal values bit for bit, the others to the
    // seven significant digits of the text.
    static void expectSameValues(const ParamProgramme& expected, const ParamProgramme& actual)
    {
        for (int id = manager().getNextParameterID(-1); id >= 0; id = manager().getNextParameterID(id))
        {
            const auto* d = manager().find(id);
            // A parameter without a key name has no line in the file, and a curve is not a single
            // value: its points are compared below.
            if (d->keyName == nullptr || d->curve != 0)
                continue;
            SCOPED_TRACE(d->keyName);
            const float e = valueOf(expected, id), a = valueOf(actual, id);
            // A scrambled key alone does not mean an exact value. Host parameters, with ids below
            // 100, are written as plain numbers even then, so they get the tolerance of the text.
            if (d->scrambled != 0 && id >= 100)
                EXPECT_EQ(bitsOf(a), bitsOf(e));
            else
                EXPECT_NEAR(a, e, std::fabs(e) * 6.0e-7f);
        }
        // ASSERT stops at the first wrong point; four curves of 384 points could otherwise report
        // 1536 failures.
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < PresetTextFile::kCurvePoints; ++i)
                ASSERT_NEAR(actual.Courbe[k].curve[i], expected.Courbe[k].curve[i],
                            std::fabs(expected.Courbe[k].curve[i]) * 6.0e-7f)
                    << "curve " << k << " point " << i;
    }
};

TEST(EncoderTest, EveryBitPatternComesBackAndEachByteIsOnePositiveInteger)
{
    const Encoder& e = Encoder::getInstance();
    EXPECT_EQ(&e, &Encoder::getInstance());
    // Both zeros, one, infinity, NaNs, the smallest denormal, and patterns with a single byte set
    // at either end, which would show bytes stored in the wrong order.
    const uint32_t patterns[] = {0x00000000u, 0x80000000u, 0x3F800000u, 0xFFFFFFFFu, 0x7FC00001u, 0x7F800000u,
                                 0x00000001u, 0x12345678u, 0xA5A5A5A5u, 0x000000FFu, 0xFF000000u};
    std::mt19937 rng(7);
    std::vector<uint32_t> all(std::begin(patterns), std::end(patterns));
    for (int i = 0; i < 2000; ++i)
        all.push_back(rng());
    for (uint32_t bits : all)
    {
        SCOPED_TRACE(bits);
        int n[4];
        e.encodeFloat(std::bit_cast<float>(bits), n[0], n[1], n[2], n[3]);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_GT(n[k], 0);
            // m x byte + a: the byte is recoverable from the integer alone.
            EXPECT_EQ((n[k] - Encoder::kTable[k].addend) % Encoder::kTable[k].multiplier, 0);
            // Integer k carries byte k, counted from the lowest. For 0x12345678, n[0] must give
            // back 0x78 (120) and n[3] must give back 0x12 (18).
            EXPECT_EQ((n[k] - Encoder::kTable[k].addend) / Encoder::kTable[k].multiplier,
                      static_cast<int>((bits >> (8 * k)) & 0xFF));
        }
        float back = 0.0f;
        e.decodeFloat(n[0], n[1], n[2], n[3], back);
        EXPECT_EQ(bitsOf(back), bits);
    }
    // Integers no encoder wrote still decode (to some pattern), never trap.
    float any = 0.0f;
    // The addends are positive, so taking one from the smallest int leaves the range of int. Any
    // resulting float will do, hence no check of the value.
    e.decodeFloat(std::numeric_limits<int>::min(), -1, std::numeric_limits<int>::max(), 0, any);
    (void) any;
}

TEST(EncoderTest, TableIsTheOneStoredFilesWereWrittenWith)
{
    // Changing the table would make every scrambled value saved so far read back as another
    // number: this pins it.
    int n[4];
    // The three low bytes of 0.5 are zero, so the first three integers are the bare addends. The
    // fourth carries 0x3F, or 63: 4099 * (2113 + 63) = 8919424.
    Encoder::getInstance().encodeFloat(0.5f, n[0], n[1], n[2], n[3]);  // 0x3F000000
    EXPECT_EQ(n[0], 1373 * 9817);
    EXPECT_EQ(n[1], 28411 * 577);
    EXPECT_EQ(n[2], 613 * 40123);
    EXPECT_EQ(n[3], 4099 * (2113 + 0x3F));
}

TEST_F(PresetTextFileTest, WritesTheHeaderAttributesAndEveryKindOfLine)
{
    ParamProgramme r = defaults();
    r.VOLUME = 0.5f;
    r.FORMANT_Q = 0.25f;     // host parameter: written plain although its key is scrambled
    r.Courbe[1].curve[0] = -0.125f;
    r.Courbe[1].curve[383] = 1.0f;
    const PresetTextFile::Attributes attributes = {{"author", "me"}, {"mood", "a=b"}};
    const std::string text = PresetTextFile::Format(r, manager(), {"Factory", "Pads", "Warm"}, attributes);

    // rfind with position 0 is a "starts with" test: it fixes the order of header, attributes and
    // first parameter. The value a=b shows that a further = belongs to the value.
    EXPECT_EQ(text.rfind("Nom du fichier      : Factory\nNom de la banque    : Pads\nNom de l'instrument : Warm\n"
                         "@ATTR author=me\n@ATTR mood=a=b\nVOLUME 5.000000e-01\n",
                         0),
              0u);
    // The leading line break in the searched text makes sure the key starts its line and is not
    // the tail of a longer name.
    EXPECT_NE(text.find("\nFORMANT_Q 2.500000e-01\n"), std::string::npos);
    // A curve: its count as a float with a blank before the line end, then 384 points.
    const std::size_t curve = text.find("\nCOURBE2_RECORDER 3.840000e+02 \n-1.250000e-01\n0.000000e+00\n");
    ASSERT_NE(curve, std::string::npos);
    // A scrambled internal value: four lines of its key and one integer each.
    int n[4];
    // The expected integers come from the record's own DEST, so this check holds whatever its
    // default is. TableIsTheOneStoredFilesWereWrittenWith pins the numbers themselves.
    Encoder::getInstance().encodeFloat(r.Courbe[0].DEST, n[0], n[1], n[2], n[3]);
    const std::string dest = "\nCOURBE1_DEST " + std::to_string(n[0]) + "\nCOURBE1_DEST " + std::to_string(n[1]) +
                             "\nCOURBE1_DEST " + std::to_string(n[2]) + "\nCOURBE1_DEST " + std::to_string(n[3]) + "\n";
    EXPECT_NE(text.find(dest), std::string::npos);
    // Nothing for the selectors, which have no key name, nor for ids without a descriptor.
    EXPECT_EQ(text.find("param"), std::string::npos);
    // A line break inside a name cannot start a line of its own.
    const std::string broken = PresetTextFile::Format(r, manager(), {"A\nVOLUME 9", "S", "P"}, {});
    // The break becomes a blank. Had it been kept, the reader would take VOLUME 9 for a parameter
    // line and change the sound.
    EXPECT_EQ(broken.rfind("Nom du fichier      : A VOLUME 9\n", 0), 0u);
}

TEST_F(PresetTextFileTest, RoundTripKeepsScrambledValuesExactlyAndTheOthersToSevenDigits)
{
    for (unsigned seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        const ParamProgramme r = scrambledRecord(seed);
        writeFile(path("round"), r, {"B", "S", "P"}, {{"x", "1"}});
        CPreset preset;
        const ParamProgramme back = readFile(path("round"), &preset);
        expectSameValues(r, back);
        ASSERT_EQ(preset.GetNbAttributs(), 1);
        EXPECT_STREQ(preset.GetAttributAt(0)->GetAttr(), "x");
        // What the file does not carry keeps the record's defaults.
        EXPECT_EQ(back.bankSelector, defaults().bankSelector);
        // Matrix rows with index 8 to 19, compared as raw bytes.
        EXPECT_EQ(std::memcmp(back.Modulation + 8, defaults().Modulation + 8, sizeof(ParamModul) * 12), 0);
    }
}

TEST_F(PresetTextFileTest, NonFiniteValuesAreWrittenAsDefaultsAndReadAsDefaults)
{
    ParamProgramme r = defaults();
    r.VOLUME = std::numeric_limits<float>::quiet_NaN();
    r.FORMANT_Q = std::numeric_limits<float>::infinity();  // scrambled key, host parameter
    r.Courbe[0].DEST = -std::numeric_limits<float>::infinity();  // scrambled internal value
    r.Courbe[2].curve[5] = std::numeric_limits<float>::quiet_NaN();
    r.NBR_VOIES = 9.0f;  // outside 0..1 and legitimate
    // Names and attributes are left empty, so a "nan" or "inf" found in the text could not come
    // from them.
    const std::string text = PresetTextFile::Format(r, manager(), {}, {});
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
    const ParamProgramme back = readText(text);
    const ParamProgramme d = defaults();
    EXPECT_EQ(back.VOLUME, d.VOLUME);
    EXPECT_EQ(back.FORMANT_Q, d.FORMANT_Q);
    EXPECT_EQ(back.Courbe[0].DEST, d.Courbe[0].DEST);
    EXPECT_EQ(back.Courbe[2].curve[5], 0.0f);
    // The writer replaces what is not finite but does not clamp: 9 passes through unchanged.
    EXPECT_EQ(back.NBR_VOIES, 9.0f);

    // Written by someone else: non-finite numbers in a file.
    const ParamProgramme read = readText("VOLUME nan\nTUNE -inf\nCUT_OFF 1e39\nEMPHASIS -7.5\n"
                                         "COURBE1_RECORDER 2\ninf\nnan\n");
    EXPECT_EQ(read.VOLUME, d.VOLUME);
    EXPECT_EQ(read.TUNE, d.TUNE);
    EXPECT_EQ(read.CUT_OFF, d.CUT_OFF);  // 1e39 overflows a float
    // Finite values outside a parameter's range are kept by Read(). Bringing them into range is a
    // separate step, CParamManager::holdToRange().
    EXPECT_EQ(read.EMPHASIS, -7.5f);
    EXPECT_EQ(read.Courbe[0].curve[0], 0.0f);
    EXPECT_EQ(read.Courbe[0].curve[1], 0.0f);
}

TEST_F(PresetTextFileTest, ReaderCases)
{
    int q[4];
    Encoder::getInstance().encodeFloat(0.75f, q[0], q[1], q[2], q[3]);
    // Builds the four lines of one scrambled value, 0.75, under the given key, lowest byte first
    // as the encoder returns them.
    auto scrambled = [&](const char* key) {
        std::string s;
        for (int k = 0; k < 4; ++k)
            s += std::string(key) + " " + std::to_string(q[k]) + "\n";
        return s;
    };
    // Point i holds i + 1, so a shifted or lost point shows in its value. The closing VOLUME line
    // proves that the reader finds its way back to the keys after the surplus numbers.
    std::string fiveHundred = "COURBE2_RECORDER 500\n";
    for (int i = 0; i < 500; ++i)
        fiveHundred += std::to_string(i + 1) + "\n";
    fiveHundred += "VOLUME 0.125\n";

    struct Case
    {
        const char* name;
        std::string text;
        std::function<void(const ParamProgramme&)> check;
    };
    const ParamProgramme d = defaults();
    const Case cases[] = {
        {"only the volume", "VOLUME 1\n",
         [&](const ParamProgramme& r) {
             ParamProgramme expected = d;
             expected.VOLUME = 1.0f;
             // Comparing all bytes shows that reading one line touched nothing else in the record.
             EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
         }},
        {"a scrambled key with a plain number", "FORMANT_Q 0.25\nCOURBE1_DEST 3.5\n",
         [&](const ParamProgramme& r) {
             // A single line under a scrambled key is taken as the number itself; the encoded form
             // needs four lines with that key.
             EXPECT_EQ(r.FORMANT_Q, 0.25f);
             EXPECT_EQ(r.Courbe[0].DEST, 3.5f);
         }},
        {"a scrambled internal value", scrambled("COURBE3_START"),
         [&](const ParamProgramme& r) { EXPECT_EQ(r.Courbe[2].START, 0.75f); }},
        // A zero byte ends the text, as the end of the data does: a stream of them never ends.
        {"a zero byte ends the reading", std::string("VOLUME 0.5\n\0TUNE 0.25\n", 22),
         [&](const ParamProgramme& r) {
             // The length 22 is 11 characters of the first line, the zero byte and 10 of the
             // second. Without it the string would be built only up to the zero byte and TUNE
             // would not be in the file at all.
             EXPECT_EQ(r.VOLUME, 0.5f);
             EXPECT_EQ(r.TUNE, d.TUNE);
         }},
        {"a scrambled value cut short is not stored and stops the reading",
         "TUNE 0.5\nCOURBE3_START " + std::to_string(q[0]) + "\nCOURBE3_START " + std::to_string(q[1]) +
             "\nCOURBE3_START",
         [&](const ParamProgramme& r) {
             EXPECT_EQ(r.TUNE, 0.5f);
             // Only two of the four integers are there. A float put together from half of its
             // bytes would be an unrelated number, so the default stays, while TUNE, read earlier,
             // is kept.
             EXPECT_EQ(r.Courbe[2].START, d.Courbe[2].START);
         }},
        {"an @ATTR after the first parameter is skipped like any unknown name",
         "VOLUME 0.5\n@ATTR late=1\nTUNE 0.25\n",
         [&](const ParamProgramme& r) {
             EXPECT_EQ(r.VOLUME, 0.5f);
             EXPECT_EQ(r.TUNE, 0.25f);
         }},
        {"a count of 500 fills 384 points; the other numbers are names, skipped", fiveHundred,
         [&](const ParamProgramme& r) {
             EXPECT_EQ(r.Courbe[1].curve[0], 1.0f);
             // The last point takes 384; the numbers 385 to 500 are left over.
             EXPECT_EQ(r.Courbe[1].curve[383], 384.0f);
             EXPECT_EQ(r.VOLUME, 0.125f);
         }},
        {"a negative count reads no point", "COURBE1_RECORDER -3\n0.5\nVOLUME 0.5\n",
         [&](const ParamProgramme& r) {
             // With no point to read, the 0.5 is met as an unknown name and skipped, and VOLUME
             // after it is still found.
             EXPECT_EQ(r.Courbe[0].curve[0], 0.0f);
             EXPECT_EQ(r.VOLUME, 0.5f);
         }},
        {"a NaN or huge count is clamped", "COURBE4_RECORDER nan\nCOURBE1_RECORDER 1e30\n0.5\n",
         [&](const ParamProgramme& r) {
             EXPECT_EQ(r.Courbe[3].curve[0], 0.0f);
             // The NaN count must act as zero: with any point expected, the key COURBE1_RECORDER
             // would be swallowed as a value of curve 4. The count of 1e30 is cut to the curve's
             // size, and the data ends after one point.
             EXPECT_EQ(r.Courbe[0].curve[0], 0.5f);
         }},
        {"fewer points than announced keep what was read", "COURBE1_RECORDER 384\n0.25\n0.5\n",
         [&](const ParamProgramme& r) {
             EXPECT_EQ(r.Courbe[0].curve[0], 0.25f);
             EXPECT_EQ(r.Courbe[0].curve[1], 0.5f);
             EXPECT_EQ(r.Courbe[0].curve[2], 0.0f);
         }},
        {"a last number without a line end is not stored", "TUNE 0.25\nVOLUME 0.75",
         [&](const ParamProgramme& r) {
             EXPECT_EQ(r.TUNE, 0.25f);
             // At the end of the data, 0.75 could be the front part of a longer number, so without
             // its line end it is not trusted.
             EXPECT_EQ(r.VOLUME, d.VOLUME);
         }},
        {"header lines, comments, unknown and lower-case names", "Nom du fichier : VOLUME 0.1\n# VOLUME 0.2\n"
                                                                  "volume 0.3\nNONSENSE 0.4\nTUNE 0.6\n",
         [&](const ParamProgramme& r) {
             // VOLUME stands inside the header line and the comment line as well: both are skipped
             // whole, not word by word. Key names are case-sensitive.
             EXPECT_EQ(r.VOLUME, d.VOLUME);
             EXPECT_EQ(r.TUNE, 0.6f);
         }},
        {"a name twice takes the later value; a value that is no number reads as 0", "VOLUME 0.1\nVOLUME 0.9\nTUNE x\n",
         [&](const ParamProgramme& r) {
             EXPECT_EQ(r.VOLUME, 0.9f);
             EXPECT_EQ(r.TUNE, 0.0f);
         }},
        {"matrix cells and values outside 0..1", "MODULATION03_OUTPUT 17\nMODULATION03_AMOUNT -2.5\n",
         [&](const ParamProgramme& r) {
             // Keys count matrix rows from 01 and the array from 0, so MODULATION03 is
             // Modulation[2].
             EXPECT_EQ(r.Modulation[2].destination, 17.0f);
             EXPECT_EQ(r.Modulation[2].amount, -2.5f);
         }},
        {"a bank import's file: name and value lines only", "CUT_OFF 0.3\nPOLY_ON 1\n",
         [&](const ParamProgramme& r) {
             EXPECT_EQ(r.CUT_OFF, 0.3f);
             EXPECT_EQ(r.POLY_ON, 1.0f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.check(readText(c.text));
    }
}

TEST_F(PresetTextFileTest, AttributesAreHandedOverInTheHeaderOnly)
{
    struct Case
    {
        const char* name;
        const char* text;
        int attributes;
        float volume;  // 0.5 read, else the reading stopped before it
    };
    const Case cases[] = {
        {"two attributes, the first value of a name wins", "Nom du fichier : B\n@ATTR a=1\n@ATTR a=2\n@ATTR b=\nVOLUME 0.5\n",
         2, 0.5f},
        {"an attribute without = stops the reading", "@ATTR a=1\n@ATTR broken\nVOLUME 0.5\n", 1, defaults().VOLUME},
        {"an @ATTR at the end of the file", "@ATTR", 0, defaults().VOLUME},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh preset for each case, so that attributes do not add up from one case to the
        // next.
        CPreset preset;
        const ParamProgramme r = readText(c.text, &preset);
        EXPECT_EQ(preset.GetNbAttributs(), c.attributes);
        EXPECT_EQ(r.VOLUME, c.volume);
    }
    CPreset preset;
    readText("@ATTR a=x=y\n", &preset);
    ASSERT_EQ(preset.GetNbAttributs(), 1);
    EXPECT_STREQ(preset.GetAttributAt(0)->GetValue(), "x=y");
    // Without anyone to hand them to, attributes are skipped and the reading goes on.
    EXPECT_EQ(readText("@ATTR broken\nVOLUME 0.5\n").VOLUME, 0.5f);
}

// A locale whose decimal separator is a comma, compiled into the test's folder (the machine may
// have none installed). Process-wide while it lives; the tests of this file run on one thread.
class CommaLocale
{
public:
    explicit CommaLocale(const std::filesystem::path& folder)
    {
        const auto source = folder / "comma.def";
        TempDataFolder::writeFile(source, "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
                                          "END LC_NUMERIC\n");
        const auto compiled = folder / "locales";
        std::filesystem::create_directories(compiled);
        // The paths are quoted for the shell, as a temporary folder's name may hold blanks. The
        // tool's messages are discarded.
        const std::string command = "localedef -c -i '" + source.string() + "' -f ANSI_X3.4-1968 '" +
                                    (compiled / "xx_XX").string() + "' >/dev/null 2>&1";
        // It warns of the categories the source leaves out (and answers so), but writes them all.
        if (std::system(command.c_str()) == -1)
            return;
        ::setenv("LOCPATH", compiled.c_str(), 1);
        // LOCPATH has to be set before this call, as it tells the C library where to look for
        // compiled locales. A missing compiler also shows here: nothing was built, setlocale
        // answers null and the object stays inactive.
        m_active = std::setlocale(LC_NUMERIC, "xx_XX") != nullptr;
    }
    ~CommaLocale()
    {
        // "C" is the locale a program starts in. Leaving the comma in force would change how later
        // tests print and parse numbers.
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
    }
    bool active() const { return m_active; }

private:
    bool m_active = false;
};

TEST_F(PresetTextFileTest, RoundTripUnderACommaDecimalLocale)
{
    const ParamProgramme r = scrambledRecord(11);
    CommaLocale comma(temp.root());
    // Being a local object, comma also puts the locale back when the test is skipped or an
    // assertion leaves it early.
    if (!comma.active())
        GTEST_SKIP() << "no locale compiler on this machine";
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    ASSERT_STREQ(text, "0,5");  // the locale is really in force

    writeFile(path("comma"), r, {"B", "S", "P"});
    const std::string written = TempDataFolder::readFile(path("comma"));
    EXPECT_NE(written.find("\nVOLUME "), std::string::npos);
    // The names hold no comma, so one found here would come from a number written with the
    // locale's separator.
    EXPECT_EQ(written.find(','), std::string::npos);
    // Read while the comma is still in force, so the parser is tested under it as well as the
    // writer.
    expectSameValues(r, readFile(path("comma")));
    // A file written elsewhere reads the same here.
    EXPECT_EQ(readText("VOLUME 0.25\n").VOLUME, 0.25f);
}
}  // namespace
