/*
 * Holds the parameter table and the engine calls it leads to against recorded values. One test
 * walks CParamManager's descriptors beside kGoldenRows. Another changes each id from 0 to 256 on a
 * fresh PluginRig through routeOfId, which has routeOf shorten the calls the fake engine noted
 * into a readable text and a digest, and compares both with kGoldenRoutes. The last test ties the
 * two sides together: the engine code named in a row of kParamRows must turn up in that id's
 * recorded route. An intended change to a descriptor or a route therefore needs its golden entry
 * changed too.
 */
#include "ControlMapBase.h"
#include "PluginFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// A control-map file may name exactly the record's parameters.
static_assert(ControlMapBase::kFirstParameterId == kParamVolume && ControlMapBase::kLastParameterId == kParamLastRecordId);

namespace
{
using Desc = CParamManager::Desc;

// FNV-1a over the bits of every value an engine call carries.
struct Digest
{
    // The starting value of 32-bit FNV-1a. It is not zero, so leading zero bytes change the hash
    // as well. The state carries on from one add to the next, which makes the result depend on the
    // order of the values and not just on which values came.
    uint32_t h = 2166136261u;
    // Takes the bytes as they lie in memory. The recorded digests therefore hold for machines with
    // the same byte order and float format as the one they were made on.
    void bytes(const void* data, std::size_t n)
    {
        // Unsigned bytes matter here: a signed char of 0x80 or more would be sign-extended before
        // the XOR and flip the upper 24 bits of the hash.
        const auto* b = static_cast<const unsigned char*>(data);
        // XOR first, then multiply, is what makes this the 1a variant; swapping the two gives
        // other digests. The product wraps at 32 bits, which is well defined because both operands
        // are unsigned.
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 16777619u;
    }
    // Whole numbers go in as eight bytes whatever their own type, so a field that changes from int
    // to a wider type keeps its digest. Passing an int, a bool or a double without a cast does not
    // compile, because it converts equally well to int64_t and to float; that is why routeOf
    // casts.
    void add(int64_t v) { bytes(&v, sizeof v); }
    // Hashes the bit pattern and not the numeric value. There is no tolerance: a result that is
    // off by its last bit, or -0.0 in place of 0.0, gives another digest.
    void add(float v) { bytes(&v, sizeof v); }
    // Goes through the fields one by one instead of hashing the struct's memory, since padding
    // bytes have no fixed value and would make the digest vary from run to run. A field that is
    // not listed here is not watched by the tests. Adding one, or moving one, changes the digest
    // of each route that has at least one call.
    void add(const ParamKleo& p)
    {
        // The comma operator evaluates from left to right, so the values enter the hash in the
        // order they are written, on these lines and on the ones below.
        add(p.sampleRate), add(p.count), add(p.op), add(p.note), add(p.velocity), add(p.voiceMode);
        add(p.legato);
        // The elements go in by index, so two envelope values that trade places change the digest.
        for (float e : p.envelope)
            add(e);
        add(p.voice), add(p.keyOsc3), add(p.keyOsc2), add(p.width), add(p.value), add(p.coarse);
        add(p.saw), add(p.pulse), add(p.triangle), add(p.triShape), add(p.range), add(p.syncOsc2);
        add(p.syncOsc3), add(p.emphasis), add(p.cutOff), add(p.option), add(p.bend), add(p.wheel);
        add(p.pressure), add(p.modMix), add(p.glideTime), add(p.row), add(p.level), add(p.modOsc);
        add(p.amount), add(p.amount2), add(p.dryWet), add(p.speed), add(p.shape), add(p.sync);
        add(p.tempo), add(p.ratio), add(p.arpOn), add(p.hold), add(p.period), add(p.octaves);
        add(p.repeats), add(p.arpMode);
    }
};

// What one parameter change sends to the engine: each run of alike calls as "C<code>x<count>"
// (command) or "<setter>x<count>", then the numbers of connections made ("+") and freed ("-"),
// and a digest of every call in its order with every value it carries.
struct Route
{
    // The part meant for reading. "C3x32 C33x32" says that 32 calls of command 3 were followed by
    // 32 of command 33; had they alternated, the text would be a long row of x1 entries.
    std::string runs;
    // Covers what the text leaves out: the values each call carries and where the connections fall
    // between the other calls. It leaves out a setter's name, which is only in the text, so a
    // comparison needs both members.
    uint32_t digest = 0;
};

// One pass over the calls does both jobs. Each call goes into the digest, and then it either
// lengthens the current run, closes it and opens a new one, or, for a connection, only raises a
// counter. An empty list gives an empty text and the digest's starting value.
Route routeOf(const std::vector<EngineCall>& calls)
{
    Route r;
    Digest d;
    // Starts empty, and no call that reaches the comparison below has an empty label, so the first
    // one opens a new run.
    std::string last;
    // Length of the run that is still open. Zero means there is none yet, which keeps the first
    // flush from writing an entry without a label.
    int count = 0;
    // Connections are totalled over the whole change and not kept as runs, so the text says how
    // many there were but not when they came.
    int made = 0, freed = 0;
    // Writes the open run to the text. It captures by reference because it has to see last and
    // count as they are at the moment of the call. It resets neither of them; the loop does that
    // when it opens the next run.
    auto flush = [&] {
        // The space goes in front of each entry but the first, so the text has no blank at either
        // end and can be compared as it is.
        if (count > 0)
            r.runs += (r.runs.empty() ? "" : " ") + last + "x" + std::to_string(count);
    };
    for (const EngineCall& c : calls)
    {
        // Stays empty for connections made and freed, which is how the code below tells them from
        // calls that belong to a run.
        std::string what;
        switch (c.kind)
        {
        // The code becomes part of the label, so two different commands never share a run: codes
        // 265, 264 and 263 in a row give "C265x1 C264x1 C263x1".
        case EngineCall::kCommand: what = "C" + std::to_string(c.code); break;
        // Only counted; the label stays empty, and the same goes for a freed connection.
        case EngineCall::kConnect: ++made; break;
        case EngineCall::kDisconnect: ++freed; break;
        // A panic has a label of its own, so one that slipped into a parameter change would show
        // in the text at once.
        case EngineCall::kPanic: what = "P"; break;
        // A direct call is labelled with its setter's name. This is the one place where the name
        // is used: ids 44 and 45 have the same digest, and only SetPosFormantX against
        // SetPosFormantY tells them apart.
        case EngineCall::kDirect: what = c.name; break;
        }
        // The digest is fed before the connections are skipped further down, so it holds them too,
        // in their true place among the commands. The cast is needed because a plain number or
        // enum fits neither overload of add better than the other.
        d.add(static_cast<int64_t>(c.kind));
        d.add(static_cast<int64_t>(c.code));
        // The full parameter block goes in whatever the kind of call, and so do the fields after
        // it. The digest is steady only as long as the fields that a kind of call does not use
        // hold fixed values.
        d.add(c.p);
        d.add(static_cast<int64_t>(c.a)), d.add(static_cast<int64_t>(c.b)), d.add(static_cast<int64_t>(c.c));
        d.add(static_cast<int64_t>(c.k)), d.add(static_cast<int64_t>(c.i)), d.add(c.x);
        // A connection does not break a run. With C20, a connection and C20 again, last is still
        // "C20" at the third call and count goes to 2, so the text reads "C20x2 +1 -0".
        if (what.empty())
            continue;
        // Only neighbours are joined. C3, C33, C3 gives "C3x1 C33x1 C3x1" and not "C3x2 C33x1", so
        // the text keeps the order of the calls.
        if (what == last)
            ++count;
        else
        {
            // The finished run has to be written before last and count are overwritten on the next
            // two lines, or its label and length would be lost.
            flush();
            last = what;
            count = 1;
        }
    }
    // The loop writes a run only when another one starts, so the last run is still open here. With
    // no labelled calls count is 0 and this adds nothing.
    flush();
    // Comes after the runs wherever the connections really happened: "C6x32 C18x32 +0 -32" does
    // not say that the 32 were freed last. Both numbers are written as soon as one of them is not
    // zero. The inner parentheses make a std::string first; without them two character pointers
    // would be added, which does not compile.
    if (made + freed > 0)
        r.runs += (r.runs.empty() ? "" : " ") + ("+" + std::to_string(made)) + " -" + std::to_string(freed);
    r.digest = d.h;
    return r;
}

// Every id's change to 0.75 and then to 1.0 on a fresh instance, with the matrix switched off
// (the default) and on.
Route routeOfId(int id)
{
    // Collects four steps in a fixed order: 0.75 and 1.0 with the matrix off, then 0.75 and 1.0
    // with it on.
    Route all;
    // A second digest, over the digests of the four steps, so that one number per id is enough in
    // the golden table.
    Digest d;
    // Both states are needed because some ids send nothing while the matrix is off. Id 168 reads
    // "- | - | +32 -0 | +32 -32": its connections appear only in the second half.
    for (int matrixOn = 0; matrixOn < 2; ++matrixOn)
    {
        // A new rig for each matrix state, so connections and record values left by the first half
        // cannot reach the second. Inside one half the rig is kept on purpose, see the two values
        // below.
        PluginRig rig;
        // Goes to the manager with the record directly and not through rig.params.setParameter,
        // which is the call under test. Whatever the rig has noted up to here is dropped by the
        // clear below.
        if (matrixOn != 0)
            rig.params.getParamManager().setParameter(kParamTrappeModul, 1.0f, &rig.params.getRecord());
        // The second value lands on what the first one left, so the order counts. Id 125 frees 32
        // connections at 0.75 and has none to free at 1.0; id 188 makes 32 at 0.75, then frees
        // those and makes 32 new ones at 1.0.
        for (float v : {0.75f, 1.0f})
        {
            // Drops the calls noted so far, from building the rig, switching the matrix or the
            // previous value. Without it each step would repeat the calls of the steps before it.
            rig.clear();
            // The one call that is measured; everything in rig.engine.calls after this line comes
            // from it.
            rig.params.setParameter(id, v);
            const Route r = routeOf(rig.engine.calls);
            // A step without calls is written as "-", so each id has four parts and a part's place
            // tells its step. An empty part would be hard to see, and an empty first one would
            // also lose the separator after it.
            all.runs += (all.runs.empty() ? "" : " | ") + (r.runs.empty() ? std::string("-") : r.runs);
            // Enters as an eight-byte number. The order counts here as well, so two steps that
            // trade their calls give another digest even if each step's own digest is the same as
            // before.
            d.add(static_cast<int64_t>(r.digest));
        }
    }
    // Four steps without a call always come to 0x05785595, whatever the id, which is why that
    // number stands beside each "- | - | - | -" in the table.
    all.digest = d.h;
    return all;
}

// Every descriptor of the parameter table as it stood before the table was written as one row
// per parameter: id, key, display and short names, byte offset, matrix row and cell, range,
// applied range, held to range, sound-map weight, MIDI, curve, interpolated, scrambled.
struct GoldenRow
{
    // Ascending, with gaps: 47 is followed by 100, 111 by 113 and 183 by 187. The walk in the
    // first test depends on this order.
    int id;
    // Null where the parameter has no key, as for ids 120 to 122. Null and an empty text are
    // different entries and are compared as such.
    const char* key;
    // Can be null, or an empty text as for ids 104, 143, 147 and 148.
    const char* display;
    // Set for ids 0 to 47 and null from 100 on.
    const char* shortName;
    // Place of the value from the start of the record, or -1 when it is reached another way:
    // through a matrix row and cell, or as a whole curve.
    int64_t byteOffset;
    // For a matrix parameter the row, counted from 0, so MODULATION08 is row 7. The four curve
    // entries use it for the curve's number, counted from 1. It is -1 for a parameter with a byte
    // offset.
    int row;
    // Bytes into the matrix row: 0 for the output, 4 for the input and 8 for the amount. It is -1
    // for a curve entry, which has a row but no cell, and for parameters with a byte offset.
    int64_t cellOffset;
    // The range and the applied range are separate and need not agree. Id 148 has a rangeMax of 0
    // and is applied from 0 to 16; id 188 has 1 and is applied from 0 to 35; id 189 has 1 and is
    // applied from -1 to 1.
    float rangeMax, appliedLow, appliedHigh;
    // In this table it is 0 for the parameters that count or choose, such as the matrix inputs and
    // outputs, and 1 for those applied from 0 to 1 or from -1 to 1.
    int heldToRange;
    // Compared exactly, so a fraction is written with enough digits to give back the same float:
    // 0.666666687 for id 147 is the float nearest to 2/3.
    float weight;
    // Flags as 0 or 1. Curve is set only for ids 187, 199, 211 and 223, and interpolated is clear
    // only for 16, 17, 129 and 130, the fine and coarse tuning of oscillators 2 and 3.
    int midi, curve, interpolated, scrambled;
};

// To read a row, take id 43: no byte offset (-1), matrix row 7, cell 8, so it is the amount in the
// eighth row; its range is 0 to 1 and it is held to it, its weight is 0, and the closing 1, 0, 1,
// 1 says MIDI yes, curve no, interpolated yes, scrambled yes. The initializers go by position, so
// a new member in GoldenRow has to go at the end or into each row at its place.
const GoldenRow kGoldenRows[] = {
    {0, "VOLUME", "General Level", "Volume", 444, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {1, "PORTAMENTO", "Glide", "Glide", 448, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {2, "TUNE", "Tune", "Tune", 452, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {3, "DETUNE_VOIES", "Voices/Osc detune", "VoicTune", 456, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {4, "SPEED_CHORUS", "Chorus Speed", "SpeCho", 476, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {5, "DEPTH_CHORUS", "Chorus Depth", "DepCho", 480, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {6, "DRY_WET_CHORUS", "Chorus Dry/Wet", "DrWeCho", 484, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {7, "SPEED_DELAI_LEFT", "Delay Time Left", "SpeDelL", 496, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {8, "DEPTH_DELAI_LEFT", "Delay FeedBack Left", "DepDelL", 500, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {9, "SPEED_DELAI_RIGHT", "Delay Time Right", "SpeDelR", 504, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {10, "DEPTH_DELAI_RIGHT", "Delay FeedBack Right", "DepDelR", 508, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {11, "DRY_WET_DELAI", "Delay Wet", "DryWeDel", 512, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {12, "PITCH_WHEEL_CONTROL", "Pitch Bend Wheel", "Bend", 524, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {13, "MODULATION_WHEEL_CONTROL", "Modulation Wheel", "Mod", 528, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {14, "FOOT_WHEEL_CONTROL", "Expression Pedal", "exp", 532, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {15, "MIXE_MODULATION", "Mix Modulation", "defMixModul", 124, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {16, "FINE_OSC2", "Fine Osc2", "defTuneOsc2", 128, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 0, 0},
    {17, "FINE_OSC3", "Fine Osc3", "defTuneOsc3", 132, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 0, 0},
    {18, "LEVEL_OSC1", "Level Osc1", "defVolOsc1", 136, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {19, "LEVEL_OSC2", "Level Osc2", "defVolOsc2", 140, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {20, "LEVEL_OSC3", "Level Osc3", "defVolOsc3", 144, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {21, "WIDTH_OSC1", "Width Osc1", "defWidtOsc1", 24, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {22, "WIDTH_OSC2", "Width Osc2", "defWidtOsc2", 28, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {23, "WIDTH_OSC3", "Width Osc3", "defWidtOsc3", 32, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {24, "LEVEL_NOISE", "Level Noise", "defVolNoise", 148, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {25, "LEVEL_EXT", "Level Ext", "defVolExt", 152, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {26, "CUT_OFF", "CutOff", "defCutOff", 156, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {27, "EMPHASIS", "Emphasis", "defEmphasis", 160, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {28, "AMOUNT", "Amount", "defAmount", 164, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {29, "TEMPS_ATTAQUE_VCF", "VCF Attack", "defAttVcf", 168, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {30, "TEMPS_DECAY_VCF", "VCF Decay", "defDecVcf", 172, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {31, "LEVEL_SUSTAIN_VCF", "VCF Sustain", "defSustVcf", 176, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {32, "TEMPS_ATTAQUE_VCA", "VCA Attack", "defAttVca", 180, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {33, "TEMPS_DECAY_VCA", "VCA Decay", "defDecVca", 184, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {34, "LEVEL_SUSTAIN_VCA", "VCA Sustain", "defSustVca", 188, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {35, "LFO_RATE", "Lfo Rate", "defLfoRate", 432, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {36, "MODULATION01_AMOUNT", "Amount Mod0", "defMod1Am", -1, 0, 8, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {37, "MODULATION02_AMOUNT", "Amount Mod1", "defMod2Am", -1, 1, 8, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {38, "MODULATION03_AMOUNT", "Amount Mod2", "defMod3Am", -1, 2, 8, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {39, "MODULATION04_AMOUNT", "Amount Mod3", "defMod4Am", -1, 3, 8, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {40, "MODULATION05_AMOUNT", "Amount Mod4", "defMod5Am", -1, 4, 8, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {41, "MODULATION06_AMOUNT", "Amount Mod5", "defMod6Am", -1, 5, 8, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {42, "MODULATION07_AMOUNT", "Amount Mod6", "defMod7Am", -1, 6, 8, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 1},
    {43, "MODULATION08_AMOUNT", "Amount Mod7", "defMod8Am", -1, 7, 8, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 1},
    {44, "FORMANT_LISTENER_X", "Vocal Filter X", "vocFltrX", 756, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 1},
    {45, "FORMANT_LISTENER_Y", "Vocal Filter Y", "vocFltrY", 760, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 1},
    {46, "FORMANT_DRY_WET", "Vocal Filter Dry/wet", "VocDW", 748, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 1},
    {47, "FORMANT_Q", "Vocal Filter resonance", "VocQ", 752, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 1},
    {100, "ON_GLIDE", "Glide On", nullptr, 460, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {101, "ON_RELEASE", "Release On", nullptr, 464, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {102, "PEDAL_GLIDE", "Pedal Glide", nullptr, 468, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {103, "PEDAL_RELEASE", "Pedal Release", nullptr, 472, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {104, "ON_A440", "", nullptr, 588, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {105, "ARP_MODE", "Arpegiator Mode", nullptr, 536, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {106, "ARP_SPEED", "Arpegiator Speed", nullptr, 540, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {107, "ARP_SYNC", "Arpegiator Sync", nullptr, 544, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {108, "ARP_HOLD", "Arpegiator Hold", nullptr, 548, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {109, "ARP_OCTAVE", "Arpegiator Octave ", nullptr, 552, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {110, "ARP_PLAY", "Arpegiator Play", nullptr, 556, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {111, "ARP_REPEAT", "Arpegiator Repeat", nullptr, 560, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {113, "ON_CHORUS", "Chorus On", nullptr, 488, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {114, "TYPE_CHORUS", "Chorus Type", nullptr, 492, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 0, 0, 1, 0},
    {115, "ON_DELAI", "Delay On", nullptr, 516, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {116, "SYNC_DELAI", "Delay Sync", nullptr, 520, -1, -1, 1.0f, 0.0f, 1.0f, 1, 2.0f, 1, 0, 1, 0},
    {117, "PITCH_BEND_COARSE", "PitchBend Coarse ", nullptr, 568, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {118, "PITCH_BEND_ACTIF", nullptr, nullptr, 572, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {119, "TRAPPE_MODUL", nullptr, nullptr, 564, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {120, nullptr, nullptr, nullptr, 576, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {121, nullptr, nullptr, nullptr, 580, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {122, nullptr, nullptr, nullptr, 584, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {123, "RANGE_OSC1", "Range Osc1", nullptr, 0, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {124, "RANGE_OSC2", "Range Osc2", nullptr, 4, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {125, "RANGE_OSC3", "Range Osc3", nullptr, 8, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {126, "WAVE_OSC1", "Wave Osc1", nullptr, 12, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {127, "WAVE_OSC2", "Wave Osc2", nullptr, 16, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {128, "WAVE_OSC3", "Wave Osc3", nullptr, 20, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 1, 0},
    {129, "ACCORD_OSC2", "Coarse Osc2", nullptr, 36, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 0, 0},
    {130, "ACCORD_OSC3", "Coarse Osc3", nullptr, 40, -1, -1, 1.0f, 0.0f, 1.0f, 1, 10.0f, 1, 0, 0, 0},
    {131, "KEYB_OSC3", "Osc3 Keyb. Ctrl.", nullptr, 44, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {132, "MODUL_OSC", "Osc. Modulation", nullptr, 48, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {133, "SYNCHRO_OSC1", "Sync. Osc1=>Osc2", nullptr, 52, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {134, "ON_OSC1", "Osc1 On", nullptr, 56, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {135, "ON_OSC2", "Osc2 On", nullptr, 60, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {136, "ON_OSC3", "Osc3 On", nullptr, 64, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {137, "ON_NOISE", "Noise On", nullptr, 68, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {138, "ON_EXT", "Ext. On", nullptr, 72, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {139, "ON_ROSE", "Pink Noise", nullptr, 76, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {140, "MODUL_FILTRE", "Filter Modulation", nullptr, 80, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {141, "KEYB_FOLLOW1_ON", "Keyb. Follow1", nullptr, 84, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {142, "KEYB_FOLLOW2_ON", "Keyb. Follow2", nullptr, 88, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {143, "MODE_ZONE", "", nullptr, 92, -1, -1, 2.0f, 0.0f, 2.0f, 0, 0.0f, 0, 0, 1, 0},
    {144, "MODE_LEGATO", "Legato On", nullptr, 100, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {145, "POLY_ON", "Poly On", nullptr, 104, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {146, "UNISSON_ON", "Unison On", nullptr, 108, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {147, "NBR_VOIES", "", nullptr, 112, -1, -1, 9.0f, 0.0f, 9.0f, 0, 0.666666687f, 0, 0, 1, 0},
    {148, "CANAL_MIDI", "", nullptr, 96, -1, -1, 0.0f, 0.0f, 16.0f, 0, 0.0f, 0, 0, 1, 0},
    {149, "SOFT_DIST", "Soft Clipping", nullptr, 116, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {150, "LFO_WAVE", "Wave Lfo", nullptr, 436, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {151, "LFO_SYNC", "Lfo Sync", nullptr, 440, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {152, "KEYB_OSC2", "Osc2 Keyb. Ctrl.", nullptr, 740, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 1},
    {153, "FORMANT_A_X", "Vocal Filter 'A' X", nullptr, 764, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {154, "FORMANT_A_Y", "Vocal Filter 'A' Y", nullptr, 768, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {155, "FORMANT_E_X", "Vocal Filter 'E' X", nullptr, 772, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {156, "FORMANT_E_Y", "Vocal Filter 'E' Y", nullptr, 776, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {157, "FORMANT_I_X", "Vocal Filter 'I' X", nullptr, 780, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {158, "FORMANT_I_Y", "Vocal Filter 'I' Y", nullptr, 784, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {159, "FORMANT_O_X", "Vocal Filter 'O' X", nullptr, 788, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {160, "FORMANT_O_Y", "Vocal Filter 'O' Y", nullptr, 792, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {161, "FORMANT_U_X", "Vocal Filter 'U' X", nullptr, 796, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {162, "FORMANT_U_Y", "Vocal Filter 'U' Y", nullptr, 800, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {163, "FORMANT_LFO_RATE", "Vocal Filter Lfo Rate", nullptr, 808, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 1},
    {164, "FORMANT_LFO_ON", "Vocal Filter Lfo On", nullptr, 812, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {165, "LFO_WAVE_EXT", "Wave Lfo", nullptr, 7184, -1, -1, 1.0f, 0.0f, 1.0f, 1, 6.0f, 1, 0, 1, 0},
    {166, "ON_FORMANT_FILTER", nullptr, nullptr, 804, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {167, "ON_MOTION_RECORDER", nullptr, nullptr, 816, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {168, "MODULATION01_OUTPUT", nullptr, nullptr, -1, 0, 0, 35.0f, 0.0f, 35.0f, 0, 0.0f, 0, 0, 1, 0},
    {169, "MODULATION01_INPUT", nullptr, nullptr, -1, 0, 4, 15.0f, 0.0f, 15.0f, 0, 0.0f, 0, 0, 1, 0},
    {170, "MODULATION02_OUTPUT", nullptr, nullptr, -1, 1, 0, 35.0f, 0.0f, 35.0f, 0, 0.0f, 0, 0, 1, 0},
    {171, "MODULATION02_INPUT", nullptr, nullptr, -1, 1, 4, 15.0f, 0.0f, 15.0f, 0, 0.0f, 0, 0, 1, 0},
    {172, "MODULATION03_OUTPUT", nullptr, nullptr, -1, 2, 0, 35.0f, 0.0f, 35.0f, 0, 0.0f, 0, 0, 1, 0},
    {173, "MODULATION03_INPUT", nullptr, nullptr, -1, 2, 4, 15.0f, 0.0f, 15.0f, 0, 0.0f, 0, 0, 1, 0},
    {174, "MODULATION04_OUTPUT", nullptr, nullptr, -1, 3, 0, 35.0f, 0.0f, 35.0f, 0, 0.0f, 0, 0, 1, 0},
    {175, "MODULATION04_INPUT", nullptr, nullptr, -1, 3, 4, 15.0f, 0.0f, 15.0f, 0, 0.0f, 0, 0, 1, 0},
    {176, "MODULATION05_OUTPUT", nullptr, nullptr, -1, 4, 0, 35.0f, 0.0f, 35.0f, 0, 0.0f, 0, 0, 1, 0},
    {177, "MODULATION05_INPUT", nullptr, nullptr, -1, 4, 4, 15.0f, 0.0f, 15.0f, 0, 0.0f, 0, 0, 1, 0},
    {178, "MODULATION06_OUTPUT", nullptr, nullptr, -1, 5, 0, 35.0f, 0.0f, 35.0f, 0, 0.0f, 0, 0, 1, 0},
    {179, "MODULATION06_INPUT", nullptr, nullptr, -1, 5, 4, 15.0f, 0.0f, 15.0f, 0, 0.0f, 0, 0, 1, 0},
    {180, "MODULATION07_OUTPUT", nullptr, nullptr, -1, 6, 0, 35.0f, 0.0f, 35.0f, 0, 0.0f, 0, 0, 1, 1},
    {181, "MODULATION07_INPUT", nullptr, nullptr, -1, 6, 4, 15.0f, 0.0f, 15.0f, 0, 0.0f, 0, 0, 1, 1},
    {182, "MODULATION08_OUTPUT", nullptr, nullptr, -1, 7, 0, 35.0f, 0.0f, 35.0f, 0, 0.0f, 0, 0, 1, 1},
    {183, "MODULATION08_INPUT", nullptr, nullptr, -1, 7, 4, 15.0f, 0.0f, 15.0f, 0, 0.0f, 0, 0, 1, 1},
    {187, "COURBE1_RECORDER", nullptr, nullptr, -1, 1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 1, 1, 0},
    {188, "COURBE1_DEST", nullptr, nullptr, 2356, -1, -1, 1.0f, 0.0f, 35.0f, 0, 0.0f, 0, 0, 1, 1},
    {189, "COURBE1_START", nullptr, nullptr, 2360, -1, -1, 1.0f, -1.0f, 1.0f, 1, 0.0f, 0, 0, 1, 1},
    {190, "COURBE1_STOP", nullptr, nullptr, 2364, -1, -1, 1.0f, -1.0f, 1.0f, 1, 0.0f, 0, 0, 1, 1},
    {191, nullptr, nullptr, nullptr, 2368, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {192, nullptr, nullptr, nullptr, 2372, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {193, "COURBE1_LOOP", nullptr, nullptr, 2376, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {194, "COURBE1_QUANT", nullptr, nullptr, 2380, -1, -1, 1.0f, 0.0f, 7.0f, 0, 0.0f, 0, 0, 1, 0},
    {195, "COURBE1_SPEED", "Read Speed Ratio #1", nullptr, 2384, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {196, "COURBE1_READ", nullptr, nullptr, 2388, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {197, nullptr, nullptr, nullptr, 2392, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {198, "COURBE1_AMOUNT", "Modulation Amount #1", nullptr, 2396, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {199, "COURBE2_RECORDER", nullptr, nullptr, -1, 2, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 1, 1, 0},
    {200, "COURBE2_DEST", nullptr, nullptr, 3936, -1, -1, 1.0f, 0.0f, 35.0f, 0, 0.0f, 0, 0, 1, 1},
    {201, "COURBE2_START", nullptr, nullptr, 3940, -1, -1, 1.0f, -1.0f, 1.0f, 1, 0.0f, 0, 0, 1, 1},
    {202, "COURBE2_STOP", nullptr, nullptr, 3944, -1, -1, 1.0f, -1.0f, 1.0f, 1, 0.0f, 0, 0, 1, 1},
    {203, nullptr, nullptr, nullptr, 3948, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {204, nullptr, nullptr, nullptr, 3952, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {205, "COURBE2_LOOP", nullptr, nullptr, 3956, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {206, "COURBE2_QUANT", nullptr, nullptr, 3960, -1, -1, 1.0f, 0.0f, 7.0f, 0, 0.0f, 0, 0, 1, 0},
    {207, "COURBE2_SPEED", "Read Speed Ratio #2", nullptr, 3964, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {208, "COURBE2_READ", nullptr, nullptr, 3968, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {209, nullptr, nullptr, nullptr, 3972, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {210, "COURBE2_AMOUNT", "Modulation Amount #2", nullptr, 3976, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {211, "COURBE3_RECORDER", nullptr, nullptr, -1, 3, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 1, 1, 0},
    {212, "COURBE3_DEST", nullptr, nullptr, 5516, -1, -1, 1.0f, 0.0f, 35.0f, 0, 0.0f, 0, 0, 1, 1},
    {213, "COURBE3_START", nullptr, nullptr, 5520, -1, -1, 1.0f, -1.0f, 1.0f, 1, 0.0f, 0, 0, 1, 1},
    {214, "COURBE3_STOP", nullptr, nullptr, 5524, -1, -1, 1.0f, -1.0f, 1.0f, 1, 0.0f, 0, 0, 1, 1},
    {215, nullptr, nullptr, nullptr, 5528, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {216, nullptr, nullptr, nullptr, 5532, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {217, "COURBE3_LOOP", nullptr, nullptr, 5536, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {218, "COURBE3_QUANT", nullptr, nullptr, 5540, -1, -1, 1.0f, 0.0f, 7.0f, 0, 0.0f, 0, 0, 1, 0},
    {219, "COURBE3_SPEED", "Read Speed Ratio #3", nullptr, 5544, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {220, "COURBE3_READ", nullptr, nullptr, 5548, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {221, nullptr, nullptr, nullptr, 5552, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {222, "COURBE3_AMOUNT", "Modulation Amount #3", nullptr, 5556, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {223, "COURBE4_RECORDER", nullptr, nullptr, -1, 4, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 1, 1, 0},
    {224, "COURBE4_DEST", nullptr, nullptr, 7096, -1, -1, 1.0f, 0.0f, 35.0f, 0, 0.0f, 0, 0, 1, 1},
    {225, "COURBE4_START", nullptr, nullptr, 7100, -1, -1, 1.0f, -1.0f, 1.0f, 1, 0.0f, 0, 0, 1, 1},
    {226, "COURBE4_STOP", nullptr, nullptr, 7104, -1, -1, 1.0f, -1.0f, 1.0f, 1, 0.0f, 0, 0, 1, 1},
    {227, nullptr, nullptr, nullptr, 7108, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {228, nullptr, nullptr, nullptr, 7112, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {229, "COURBE4_LOOP", nullptr, nullptr, 7116, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {230, "COURBE4_QUANT", nullptr, nullptr, 7120, -1, -1, 1.0f, 0.0f, 7.0f, 0, 0.0f, 0, 0, 1, 0},
    {231, "COURBE4_SPEED", "Read Speed Ratio", nullptr, 7124, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
    {232, "COURBE4_READ", nullptr, nullptr, 7128, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {233, nullptr, nullptr, nullptr, 7132, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0, 0, 1, 0},
    {234, "COURBE4_AMOUNT", "Modulation Amount", nullptr, 7136, -1, -1, 1.0f, 0.0f, 1.0f, 1, 0.0f, 1, 0, 1, 0},
};

// Every id's engine calls (routeOfId) as parameter application sent them before it read the
// routes from the table.
struct GoldenRoute
{
    // Runs from 0 to 256 without a gap, so ids that have no descriptor, such as 48 to 99 or 112,
    // are pinned as well.
    int id;
    // Four parts split by " | ", in routeOfId's order: matrix off at 0.75 and at 1.0, then matrix
    // on at 0.75 and at 1.0.
    const char* runs;
    // Tells apart ids whose texts are the same. Ids 126 and 134 both read "C4x32 C16x32" in all
    // four parts, but the values they send differ and so do their digests.
    uint32_t digest;
};

// Three groups stand out. Ids below 100, all but 44 and 45, begin each step with
// SetAutomationValueToWrite, even where no parameter has that id. Ids from 100 on go straight to
// their commands or setters. Ids from 235 on send nothing. If only the digest of an entry fails,
// the same calls went out with other values, or the connections came at another point; if the text
// fails too, the calls themselves changed.
const GoldenRoute kGoldenRoutes[] = {
    {0, "SetAutomationValueToWritex1 C39x32 | SetAutomationValueToWritex1 C39x32 | SetAutomationValueToWritex1 C39x32 | SetAutomationValueToWritex1 C39x32", 0x1da11451u},
    {1, "SetAutomationValueToWritex1 C52x1 | SetAutomationValueToWritex1 C52x1 | SetAutomationValueToWritex1 C52x1 | SetAutomationValueToWritex1 C52x1", 0xf1a118edu},
    {2, "SetAutomationValueToWritex1 C258x1 | SetAutomationValueToWritex1 C258x1 | SetAutomationValueToWritex1 C258x1 | SetAutomationValueToWritex1 C258x1", 0x43dc85ddu},
    {3, "SetAutomationValueToWritex1 C256x1 C274x1 | SetAutomationValueToWritex1 C256x1 C274x1 | SetAutomationValueToWritex1 C256x1 C274x1 | SetAutomationValueToWritex1 C256x1 C274x1", 0xb4fb01bdu},
    {4, "SetAutomationValueToWritex1 C80x1 | SetAutomationValueToWritex1 C80x1 | SetAutomationValueToWritex1 C80x1 | SetAutomationValueToWritex1 C80x1", 0xa9f3751du},
    {5, "SetAutomationValueToWritex1 C80x1 | SetAutomationValueToWritex1 C80x1 | SetAutomationValueToWritex1 C80x1 | SetAutomationValueToWritex1 C80x1", 0x71a0e999u},
    {6, "SetAutomationValueToWritex1 C80x1 | SetAutomationValueToWritex1 C80x1 | SetAutomationValueToWritex1 C80x1 | SetAutomationValueToWritex1 C80x1", 0x1b1e6049u},
    {7, "SetAutomationValueToWritex1 C265x1 | SetAutomationValueToWritex1 C265x1 | SetAutomationValueToWritex1 C265x1 | SetAutomationValueToWritex1 C265x1", 0x17568db9u},
    {8, "SetAutomationValueToWritex1 C265x1 | SetAutomationValueToWritex1 C265x1 | SetAutomationValueToWritex1 C265x1 | SetAutomationValueToWritex1 C265x1", 0x1c7470c1u},
    {9, "SetAutomationValueToWritex1 C264x1 | SetAutomationValueToWritex1 C264x1 | SetAutomationValueToWritex1 C264x1 | SetAutomationValueToWritex1 C264x1", 0x3fecd5f5u},
    {10, "SetAutomationValueToWritex1 C264x1 | SetAutomationValueToWritex1 C264x1 | SetAutomationValueToWritex1 C264x1 | SetAutomationValueToWritex1 C264x1", 0x435c78adu},
    {11, "SetAutomationValueToWritex1 C263x1 | SetAutomationValueToWritex1 C263x1 | SetAutomationValueToWritex1 C263x1 | SetAutomationValueToWritex1 C263x1", 0x259fbc99u},
    {12, "SetAutomationValueToWritex1 C86x1 | SetAutomationValueToWritex1 C86x1 | SetAutomationValueToWritex1 C86x1 | SetAutomationValueToWritex1 C86x1", 0x6a9a842du},
    {13, "SetAutomationValueToWritex1 C85x1 | SetAutomationValueToWritex1 C85x1 | SetAutomationValueToWritex1 C85x1 | SetAutomationValueToWritex1 C85x1", 0x23a8d0f9u},
    {14, "SetAutomationValueToWritex1 C275x1 | SetAutomationValueToWritex1 C275x1 | SetAutomationValueToWritex1 C275x1 | SetAutomationValueToWritex1 C275x1", 0xc23bafddu},
    {15, "SetAutomationValueToWritex1 C20x32 | SetAutomationValueToWritex1 C20x32 | SetAutomationValueToWritex1 C20x32 | SetAutomationValueToWritex1 C20x32", 0x34b65829u},
    {16, "SetAutomationValueToWritex1 C8x32 | SetAutomationValueToWritex1 C8x32 | SetAutomationValueToWritex1 C8x32 | SetAutomationValueToWritex1 C8x32", 0x72565f41u},
    {17, "SetAutomationValueToWritex1 C9x32 | SetAutomationValueToWritex1 C9x32 | SetAutomationValueToWritex1 C9x32 | SetAutomationValueToWritex1 C9x32", 0x844df9b1u},
    {18, "SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160", 0x51d8fc3du},
    {19, "SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160", 0xcd54b221u},
    {20, "SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160", 0x3f964c59u},
    {21, "SetAutomationValueToWritex1 C16x32 | SetAutomationValueToWritex1 C16x32 | SetAutomationValueToWritex1 C16x32 | SetAutomationValueToWritex1 C16x32", 0x71ea28c5u},
    {22, "SetAutomationValueToWritex1 C17x32 | SetAutomationValueToWritex1 C17x32 | SetAutomationValueToWritex1 C17x32 | SetAutomationValueToWritex1 C17x32", 0xe15c5c19u},
    {23, "SetAutomationValueToWritex1 C18x32 | SetAutomationValueToWritex1 C18x32 | SetAutomationValueToWritex1 C18x32 | SetAutomationValueToWritex1 C18x32", 0xd5f8d26du},
    {24, "SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160", 0x9b7399d5u},
    {25, "SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160 | SetAutomationValueToWritex1 C87x160", 0x9aee0375u},
    {26, "SetAutomationValueToWritex1 C3x32 C33x32 | SetAutomationValueToWritex1 C3x32 C33x32 | SetAutomationValueToWritex1 C3x32 C33x32 | SetAutomationValueToWritex1 C3x32 C33x32", 0x564b6dc5u},
    {27, "SetAutomationValueToWritex1 C3x32 C33x32 | SetAutomationValueToWritex1 C3x32 C33x32 | SetAutomationValueToWritex1 C3x32 C33x32 | SetAutomationValueToWritex1 C3x32 C33x32", 0xce3a8239u},
    {28, "SetAutomationValueToWritex1 C3x32 C33x32 | SetAutomationValueToWritex1 C3x32 C33x32 | SetAutomationValueToWritex1 C3x32 C33x32 | SetAutomationValueToWritex1 C3x32 C33x32", 0x22b66955u},
    {29, "SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32", 0x45a5b439u},
    {30, "SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32", 0x372aaa61u},
    {31, "SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32", 0x94e1978du},
    {32, "SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32", 0x6ac90769u},
    {33, "SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32", 0xb21df739u},
    {34, "SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32 | SetAutomationValueToWritex1 C55x32", 0x7c5b9e15u},
    {35, "SetAutomationValueToWritex1 C262x1 | SetAutomationValueToWritex1 C262x1 | SetAutomationValueToWritex1 C262x1 | SetAutomationValueToWritex1 C262x1", 0x034c08b5u},
    {36, "SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32", 0x1f5fc329u},
    {37, "SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32", 0x57657e79u},
    {38, "SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32", 0x5b683681u},
    {39, "SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32", 0x7e32c24du},
    {40, "SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32", 0xf21f4205u},
    {41, "SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32", 0x0157bf85u},
    {42, "SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32", 0x66237a05u},
    {43, "SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32 | SetAutomationValueToWritex1 C51x32", 0x1cc49481u},
    {44, "SetPosFormantXx1 | SetPosFormantXx1 | SetPosFormantXx1 | SetPosFormantXx1", 0x0b2ac62du},
    {45, "SetPosFormantYx1 | SetPosFormantYx1 | SetPosFormantYx1 | SetPosFormantYx1", 0x0b2ac62du},
    {46, "SetAutomationValueToWritex1 SetFormantDryWetx1 | SetAutomationValueToWritex1 SetFormantDryWetx1 | SetAutomationValueToWritex1 SetFormantDryWetx1 | SetAutomationValueToWritex1 SetFormantDryWetx1", 0xd0acd591u},
    {47, "SetAutomationValueToWritex1 SetFormantQx1 | SetAutomationValueToWritex1 SetFormantQx1 | SetAutomationValueToWritex1 SetFormantQx1 | SetAutomationValueToWritex1 SetFormantQx1", 0x97e770b9u},
    {48, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x0714b0e9u},
    {49, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xd3de2e25u},
    {50, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x5739e625u},
    {51, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x35ead879u},
    {52, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xda4f5e45u},
    {53, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x1ec60a09u},
    {54, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xa938f385u},
    {55, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xcd46f865u},
    {56, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x912b6f95u},
    {57, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x0a06bbb1u},
    {58, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x87b30afdu},
    {59, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x88cd4d6du},
    {60, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x62981205u},
    {61, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xe881b2a5u},
    {62, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x807b6d31u},
    {63, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xf4dd1265u},
    {64, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xf906cd71u},
    {65, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x052792f9u},
    {66, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x2cdfefedu},
    {67, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x770c6de1u},
    {68, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xc46c4e45u},
    {69, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x9b67ba45u},
    {70, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x1ea700b5u},
    {71, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x6d1f1d91u},
    {72, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x6b17fce5u},
    {73, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xb830f61du},
    {74, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x88d8d555u},
    {75, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xdf428b0du},
    {76, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x1014ac1du},
    {77, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x717af5b5u},
    {78, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xa1dd9285u},
    {79, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xe9bd4fe1u},
    {80, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x2c2c43cdu},
    {81, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x649aa291u},
    {82, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x35130339u},
    {83, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x7c99bb55u},
    {84, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x7ae6aaf1u},
    {85, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x78d2d4bdu},
    {86, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xc293329du},
    {87, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x5f4cd5a9u},
    {88, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xb6a04719u},
    {89, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xcee0767du},
    {90, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xd9ae699du},
    {91, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x406609a5u},
    {92, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x6a9b64c5u},
    {93, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x1e4e8821u},
    {94, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x778d8c6du},
    {95, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xedfd37e5u},
    {96, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x707978e5u},
    {97, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0xee1c7e85u},
    {98, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x30411dc5u},
    {99, "SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1 | SetAutomationValueToWritex1", 0x5ecce0ddu},
    {100, "C259x1 | C259x1 | C259x1 | C259x1", 0x95eab985u},
    {101, "C272x1 | C272x1 | C272x1 | C272x1", 0xb5e6cfe5u},
    {102, "C259x1 | C259x1 | C259x1 | C259x1", 0x1e53a5c5u},
    {103, "C272x1 | C272x1 | C272x1 | C272x1", 0xf77ec185u},
    {104, "C273x1 | C273x1 | C273x1 | C273x1", 0xc20f5d25u},
    {105, "C96x1 | C96x1 | C96x1 | C96x1", 0xaa5ec431u},
    {106, "C96x1 | C96x1 | C96x1 | C96x1", 0x4ea854a9u},
    {107, "C96x1 | C96x1 | C96x1 | C96x1", 0x465f4805u},
    {108, "C96x1 | C96x1 | C96x1 | C96x1", 0x136de9d5u},
    {109, "C96x1 | C96x1 | C96x1 | C96x1", 0xa2617349u},
    {110, "C96x1 | C96x1 | C96x1 | C96x1", 0xca5bd4a5u},
    {111, "C96x1 | C96x1 | C96x1 | C96x1", 0x9eddb7a1u},
    {112, "- | - | - | -", 0x05785595u},
    {113, "C80x1 | C80x1 | C80x1 | C80x1", 0x9f685dc5u},
    {114, "C80x1 | C80x1 | C80x1 | C80x1", 0x0a4045a5u},
    {115, "C265x1 C264x1 C263x1 | C265x1 C264x1 C263x1 | C265x1 C264x1 C263x1 | C265x1 C264x1 C263x1", 0xdb0ed80du},
    {116, "C265x1 C264x1 C263x1 | C265x1 C264x1 C263x1 | C265x1 C264x1 C263x1 | C265x1 C264x1 C263x1", 0x5589228du},
    {117, "C103x1 | C103x1 | C103x1 | C103x1", 0xd662c195u},
    {118, "C103x1 | C103x1 | C103x1 | C103x1", 0xe81618a5u},
    {119, "- | - | - | -", 0x05785595u},
    {120, "- | - | - | -", 0x05785595u},
    {121, "- | - | - | -", 0x05785595u},
    {122, "- | - | - | -", 0x05785595u},
    {123, "C4x32 C16x32 | C4x32 C16x32 | C4x32 C16x32 | C4x32 C16x32", 0x3eadd115u},
    {124, "C5x32 C17x32 | C5x32 C17x32 | C5x32 C17x32 | C5x32 C17x32", 0x0c19e549u},
    {125, "C6x32 C18x32 +0 -32 | C6x32 C18x32 | C6x32 C18x32 +0 -32 | C6x32 C18x32", 0x76418385u},
    {126, "C4x32 C16x32 | C4x32 C16x32 | C4x32 C16x32 | C4x32 C16x32", 0x50cf3561u},
    {127, "C5x32 C17x32 | C5x32 C17x32 | C5x32 C17x32 | C5x32 C17x32", 0xf45832adu},
    {128, "C6x32 C18x32 +0 -32 | C6x32 C18x32 | C6x32 C18x32 +0 -32 | C6x32 C18x32", 0x41626075u},
    {129, "C5x32 C17x32 | C5x32 C17x32 | C5x32 C17x32 | C5x32 C17x32", 0xa5220f65u},
    {130, "C6x32 C18x32 +0 -32 | C6x32 C18x32 | C6x32 C18x32 +0 -32 | C6x32 C18x32", 0x86b2401du},
    {131, "C20x1 | C20x1 | C20x1 | C20x1", 0x15d546c5u},
    {132, "C20x1 | C20x1 | C20x1 | C20x1", 0xbf3a4555u},
    {133, "C261x32 | C261x32 | C261x32 | C261x32", 0x8c951805u},
    {134, "C4x32 C16x32 | C4x32 C16x32 | C4x32 C16x32 | C4x32 C16x32", 0xf009323du},
    {135, "C5x32 C17x32 | C5x32 C17x32 | C5x32 C17x32 | C5x32 C17x32", 0x0502eebdu},
    {136, "C6x32 C18x32 | C6x32 C18x32 | C6x32 C18x32 | C6x32 C18x32", 0x11d9d5c5u},
    {137, "C257x1 | C257x1 | C257x1 | C257x1", 0x54bff285u},
    {138, "- | - | - | -", 0x05785595u},
    {139, "C257x1 +0 -32 | C257x1 | C257x1 +0 -32 | C257x1", 0x201d8b09u},
    {140, "C20x1 | C20x1 | C20x1 | C20x1", 0x14a50d25u},
    {141, "C56x1 | C56x1 | C56x1 | C56x1", 0x35e6c385u},
    {142, "C56x1 | C56x1 | C56x1 | C56x1", 0xc04bb3cdu},
    {143, "C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1", 0xa3462ebdu},
    {144, "C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1", 0xd7d4b7c5u},
    {145, "C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1", 0x782f6795u},
    {146, "C274x1 C256x1 C21x1 C82x1 | C274x1 C256x1 C21x1 C82x1 | C274x1 C256x1 C21x1 C82x1 | C274x1 C256x1 C21x1 C82x1", 0x64540905u},
    {147, "C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1", 0xd01b159du},
    {148, "C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1 | C256x1 C274x1 C21x1 C82x1", 0xd01b159du},
    {149, "C260x5 C87x160 | C260x5 C87x160 | C260x5 C87x160 | C260x5 C87x160", 0xbffe1ee5u},
    {150, "C262x1 | C262x1 | C262x1 | C262x1", 0x0d1fb4a5u},
    {151, "C262x1 | C262x1 | C262x1 | C262x1", 0x46a27435u},
    {152, "C20x1 | C20x1 | C20x1 | C20x1", 0x36bc6ea5u},
    {153, "SetPosFormantXx1 | SetPosFormantXx1 | SetPosFormantXx1 | SetPosFormantXx1", 0xa6f26455u},
    {154, "SetPosFormantYx1 | SetPosFormantYx1 | SetPosFormantYx1 | SetPosFormantYx1", 0xa6f26455u},
    {155, "SetPosFormantXx1 | SetPosFormantXx1 | SetPosFormantXx1 | SetPosFormantXx1", 0xcc4d9ed9u},
    {156, "SetPosFormantYx1 | SetPosFormantYx1 | SetPosFormantYx1 | SetPosFormantYx1", 0xcc4d9ed9u},
    {157, "SetPosFormantXx1 | SetPosFormantXx1 | SetPosFormantXx1 | SetPosFormantXx1", 0xf073ff31u},
    {158, "SetPosFormantYx1 | SetPosFormantYx1 | SetPosFormantYx1 | SetPosFormantYx1", 0xf073ff31u},
    {159, "SetPosFormantXx1 | SetPosFormantXx1 | SetPosFormantXx1 | SetPosFormantXx1", 0x020031c1u},
    {160, "SetPosFormantYx1 | SetPosFormantYx1 | SetPosFormantYx1 | SetPosFormantYx1", 0x020031c1u},
    {161, "SetPosFormantXx1 | SetPosFormantXx1 | SetPosFormantXx1 | SetPosFormantXx1", 0xf748f4c5u},
    {162, "SetPosFormantYx1 | SetPosFormantYx1 | SetPosFormantYx1 | SetPosFormantYx1", 0xf748f4c5u},
    {163, "SetFormantLfoRatex1 | SetFormantLfoRatex1 | SetFormantLfoRatex1 | SetFormantLfoRatex1", 0xa6f26455u},
    {164, "SetFormantLfoStatex1 | SetFormantLfoStatex1 | SetFormantLfoStatex1 | SetFormantLfoStatex1", 0xa6f26455u},
    {165, "C262x1 | C262x1 | C262x1 | C262x1", 0xa7ff0325u},
    {166, "SetEtat2DFormantFilterx1 | SetEtat2DFormantFilterx1 | SetEtat2DFormantFilterx1 | SetEtat2DFormantFilterx1", 0xfd30d5a9u},
    {167, "SetEtatAutomationRecorderx1 | SetEtatAutomationRecorderx1 | SetEtatAutomationRecorderx1 | SetEtatAutomationRecorderx1", 0xa6f26455u},
    {168, "- | - | +32 -0 | +32 -32", 0x05c7ef49u},
    {169, "- | - | +32 -0 | +32 -32", 0xb75a4a77u},
    {170, "- | - | +32 -0 | +32 -32", 0xb0e9016bu},
    {171, "- | - | +32 -0 | +32 -32", 0x0176ed88u},
    {172, "- | - | +32 -0 | +32 -32", 0x58e0fdd0u},
    {173, "- | - | +32 -0 | +32 -32", 0x3f2d9f7fu},
    {174, "- | - | +32 -0 | +32 -32", 0xb5e1c1c1u},
    {175, "- | - | +32 -0 | +32 -32", 0xb4e92100u},
    {176, "- | - | +32 -0 | +32 -32", 0x6ae61170u},
    {177, "- | - | +32 -0 | +32 -32", 0x3a6ca26du},
    {178, "- | - | +32 -0 | +32 -32", 0x195d3563u},
    {179, "- | - | +32 -0 | +32 -32", 0x78c969cau},
    {180, "- | - | +32 -0 | +32 -32", 0x17dfa47eu},
    {181, "- | - | +32 -0 | +32 -32", 0x35bf2e2du},
    {182, "- | - | +32 -0 | +32 -32", 0x438c257du},
    {183, "- | - | +32 -0 | +32 -32", 0x3850602fu},
    {184, "- | - | - | -", 0x05785595u},
    {185, "- | - | - | -", 0x05785595u},
    {186, "- | - | - | -", 0x05785595u},
    {187, "- | - | - | -", 0x05785595u},
    {188, "+32 -0 | +32 -32 | +32 -0 | +32 -32", 0x4354317du},
    {189, "SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1", 0xa6f26455u},
    {190, "SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1", 0xcf545989u},
    {191, "- | - | - | -", 0x05785595u},
    {192, "- | - | - | -", 0x05785595u},
    {193, "SetAutomationRecorderLoopx1 | SetAutomationRecorderLoopx1 | SetAutomationRecorderLoopx1 | SetAutomationRecorderLoopx1", 0xa6f26455u},
    {194, "SetAutomationRecorderQuantValuex1 | SetAutomationRecorderQuantValuex1 | SetAutomationRecorderQuantValuex1 | SetAutomationRecorderQuantValuex1", 0xd7461dcdu},
    {195, "SetAutomationRecorderSpeedx1 | SetAutomationRecorderSpeedx1 | SetAutomationRecorderSpeedx1 | SetAutomationRecorderSpeedx1", 0xa6f26455u},
    {196, "SetAutomationRecorderReadx1 | SetAutomationRecorderReadx1 | SetAutomationRecorderReadx1 | SetAutomationRecorderReadx1", 0xa6f26455u},
    {197, "SetAutomationRecorderWritex1 | SetAutomationRecorderWritex1 | SetAutomationRecorderWritex1 | SetAutomationRecorderWritex1", 0xa6f26455u},
    {198, "SetAutomationRecorderAmountx1 | SetAutomationRecorderAmountx1 | SetAutomationRecorderAmountx1 | SetAutomationRecorderAmountx1", 0xa6f26455u},
    {199, "- | - | - | -", 0x05785595u},
    {200, "+32 -0 | +32 -32 | +32 -0 | +32 -32", 0x5d180b35u},
    {201, "SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1", 0xcc4d9ed9u},
    {202, "SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1", 0x22a2ddc5u},
    {203, "- | - | - | -", 0x05785595u},
    {204, "- | - | - | -", 0x05785595u},
    {205, "SetAutomationRecorderLoopx1 | SetAutomationRecorderLoopx1 | SetAutomationRecorderLoopx1 | SetAutomationRecorderLoopx1", 0xcc4d9ed9u},
    {206, "SetAutomationRecorderQuantValuex1 | SetAutomationRecorderQuantValuex1 | SetAutomationRecorderQuantValuex1 | SetAutomationRecorderQuantValuex1", 0xf5f25e35u},
    {207, "SetAutomationRecorderSpeedx1 | SetAutomationRecorderSpeedx1 | SetAutomationRecorderSpeedx1 | SetAutomationRecorderSpeedx1", 0xcc4d9ed9u},
    {208, "SetAutomationRecorderReadx1 | SetAutomationRecorderReadx1 | SetAutomationRecorderReadx1 | SetAutomationRecorderReadx1", 0xcc4d9ed9u},
    {209, "SetAutomationRecorderWritex1 | SetAutomationRecorderWritex1 | SetAutomationRecorderWritex1 | SetAutomationRecorderWritex1", 0xcc4d9ed9u},
    {210, "SetAutomationRecorderAmountx1 | SetAutomationRecorderAmountx1 | SetAutomationRecorderAmountx1 | SetAutomationRecorderAmountx1", 0xcc4d9ed9u},
    {211, "- | - | - | -", 0x05785595u},
    {212, "+32 -0 | +32 -32 | +32 -0 | +32 -32", 0xa6419a25u},
    {213, "SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1", 0xf073ff31u},
    {214, "SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1", 0x5b5850edu},
    {215, "- | - | - | -", 0x05785595u},
    {216, "- | - | - | -", 0x05785595u},
    {217, "SetAutomationRecorderLoopx1 | SetAutomationRecorderLoopx1 | SetAutomationRecorderLoopx1 | SetAutomationRecorderLoopx1", 0xf073ff31u},
    {218, "SetAutomationRecorderQuantValuex1 | SetAutomationRecorderQuantValuex1 | SetAutomationRecorderQuantValuex1 | SetAutomationRecorderQuantValuex1", 0x3efb6f8du},
    {219, "SetAutomationRecorderSpeedx1 | SetAutomationRecorderSpeedx1 | SetAutomationRecorderSpeedx1 | SetAutomationRecorderSpeedx1", 0xf073ff31u},
    {220, "SetAutomationRecorderReadx1 | SetAutomationRecorderReadx1 | SetAutomationRecorderReadx1 | SetAutomationRecorderReadx1", 0xf073ff31u},
    {221, "SetAutomationRecorderWritex1 | SetAutomationRecorderWritex1 | SetAutomationRecorderWritex1 | SetAutomationRecorderWritex1", 0xf073ff31u},
    {222, "SetAutomationRecorderAmountx1 | SetAutomationRecorderAmountx1 | SetAutomationRecorderAmountx1 | SetAutomationRecorderAmountx1", 0xf073ff31u},
    {223, "- | - | - | -", 0x05785595u},
    {224, "+32 -0 | +32 -32 | +32 -0 | +32 -32", 0x56cf301du},
    {225, "SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1", 0x020031c1u},
    {226, "SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1 | SetAutomationRecorderLocatorPosx1", 0x17c83069u},
    {227, "- | - | - | -", 0x05785595u},
    {228, "- | - | - | -", 0x05785595u},
    {229, "SetAutomationRecorderLoopx1 | SetAutomationRecorderLoopx1 | SetAutomationRecorderLoopx1 | SetAutomationRecorderLoopx1", 0x020031c1u},
    {230, "SetAutomationRecorderQuantValuex1 | SetAutomationRecorderQuantValuex1 | SetAutomationRecorderQuantValuex1 | SetAutomationRecorderQuantValuex1", 0xe386ff91u},
    {231, "SetAutomationRecorderSpeedx1 | SetAutomationRecorderSpeedx1 | SetAutomationRecorderSpeedx1 | SetAutomationRecorderSpeedx1", 0x020031c1u},
    {232, "SetAutomationRecorderReadx1 | SetAutomationRecorderReadx1 | SetAutomationRecorderReadx1 | SetAutomationRecorderReadx1", 0x020031c1u},
    {233, "SetAutomationRecorderWritex1 | SetAutomationRecorderWritex1 | SetAutomationRecorderWritex1 | SetAutomationRecorderWritex1", 0x020031c1u},
    {234, "SetAutomationRecorderAmountx1 | SetAutomationRecorderAmountx1 | SetAutomationRecorderAmountx1 | SetAutomationRecorderAmountx1", 0x020031c1u},
    {235, "- | - | - | -", 0x05785595u},
    {236, "- | - | - | -", 0x05785595u},
    {237, "- | - | - | -", 0x05785595u},
    {238, "- | - | - | -", 0x05785595u},
    {239, "- | - | - | -", 0x05785595u},
    {240, "- | - | - | -", 0x05785595u},
    {241, "- | - | - | -", 0x05785595u},
    {242, "- | - | - | -", 0x05785595u},
    {243, "- | - | - | -", 0x05785595u},
    {244, "- | - | - | -", 0x05785595u},
    {245, "- | - | - | -", 0x05785595u},
    {246, "- | - | - | -", 0x05785595u},
    {247, "- | - | - | -", 0x05785595u},
    {248, "- | - | - | -", 0x05785595u},
    {249, "- | - | - | -", 0x05785595u},
    {250, "- | - | - | -", 0x05785595u},
    {251, "- | - | - | -", 0x05785595u},
    {252, "- | - | - | -", 0x05785595u},
    {253, "- | - | - | -", 0x05785595u},
    {254, "- | - | - | -", 0x05785595u},
    {255, "- | - | - | -", 0x05785595u},
    {256, "- | - | - | -", 0x05785595u},
};

// Compares names that may be missing. Null equals only null, so a name that turned from null into
// an empty text, or back, is noticed.
bool sameText(const char* a, const char* b)
{
    // The null check has to come first, because strcmp on a null pointer is undefined. When one of
    // the two is null, comparing the pointers is true only if the other is null as well.
    return (a == nullptr || b == nullptr) ? a == b : std::strcmp(a, b) == 0;
}
}  // namespace


// Walks the manager's ids and the golden rows side by side. Each step demands the same id on both
// sides and the end demands that the manager has run out too, so a missing, an added and a moved
// parameter all fail.
TEST(ParamRegistry, ManagerHoldsEveryRowOfTheTable)
{
    // A manager on its own, without plug-in or engine: this test needs only the descriptors.
    CParamManager m;
    // Fills the manager's table, so it comes before the first question about an id.
    m.initParamDescTable();
    // Asking for the id after -1 gives the first one, which has to be 0 to match the first golden
    // row.
    int id = m.getNextParameterID(-1);
    for (const GoldenRow& g : kGoldenRows)
    {
        SCOPED_TRACE(g.id);
        // Stops the test instead of going on. Once the two sides are out of step, each later row
        // would be compared with the wrong descriptor and the one real difference would be buried.
        ASSERT_EQ(id, g.id);
        // Dereferenced without a check; the id came from the manager's own walk and has just been
        // matched with the golden row.
        const Desc& d = *m.find(id);
        // The descriptor must carry the id it was found under, so a lookup that lands on a
        // neighbour is caught here and not only by the names.
        EXPECT_EQ(d.id, g.id);
        // The names go through sameText because all three can be null. On failure only true or
        // false is printed, so the id in the trace is what leads to the row.
        EXPECT_TRUE(sameText(d.keyName, g.key));
        EXPECT_TRUE(sameText(d.displayName, g.display));
        EXPECT_TRUE(sameText(d.shortName, g.shortName));
        // These three say where the value lives: either a byte offset with row and cell at -1, or
        // a row with the byte offset at -1. Comparing all three also catches a parameter that has
        // both.
        EXPECT_EQ(d.byteOffset, g.byteOffset);
        EXPECT_EQ(d.row, g.row);
        EXPECT_EQ(d.cellOffset, g.cellOffset);
        // Float values are compared exactly here and below. They are constants on both sides and
        // not results of a calculation, so no tolerance is needed.
        EXPECT_EQ(d.rangeMax, g.rangeMax);
        EXPECT_EQ(d.appliedLow, g.appliedLow);
        EXPECT_EQ(d.appliedHigh, g.appliedHigh);
        EXPECT_EQ(d.heldToRange, g.heldToRange);
        EXPECT_EQ(d.weight, g.weight);
        EXPECT_EQ(d.midi, g.midi);
        EXPECT_EQ(d.curve, g.curve);
        EXPECT_EQ(d.interpolated, g.interpolated);
        EXPECT_EQ(d.scrambled, g.scrambled);
        // Moves on from the id just checked. After the last parameter the manager answers -1,
        // which the line after the loop waits for.
        id = m.getNextParameterID(id);
    }
    // The loop alone would pass if the manager had more parameters after the last golden row; this
    // is what rules them out.
    EXPECT_EQ(id, -1);
}

// Replays all 257 recorded ids. Each takes two fresh rigs and four changes, so the test builds 514
// rigs in all. It covers ids without a descriptor too, since a change to one of those must go on
// doing exactly what it did.
TEST(ParamRegistry, EveryIdReachesTheEngineAsBefore)
{
    for (const GoldenRoute& g : kGoldenRoutes)
    {
        SCOPED_TRACE(g.id);
        // Does all the work for one id; nothing is shared with the id before it, so the entries
        // can be run or narrowed down in any order.
        const Route r = routeOfId(g.id);
        // Checked without stopping, so a change that touches many ids shows all of them in one
        // run. The text comes first because it says which step and which command differ.
        EXPECT_EQ(r.runs, g.runs);
        // Can fail while the text still matches, when a value, the target of a connection or its
        // place among the calls has changed. The text can also fail alone, when only a setter's
        // name differs.
        EXPECT_EQ(r.digest, g.digest);
    }
}

// A row's engine code is the one its changes send, and every id has its row in constant time.
TEST(ParamRegistry, RowsNameTheCodesTheirChangesSend)
{
    // Taken by reference because the next check compares addresses; a copy of the row would never
    // be the one that paramRow returns.
    for (const ParamRow& row : kParamRows)
    {
        SCOPED_TRACE(row.id);
        // Same address and not just same content: paramRow has to lead to this very entry, which
        // also fails if two rows carry one id. It stops the test, since the checks below would
        // mean little after a wrong lookup.
        ASSERT_EQ(paramRow(row.id), &row);
        // A row without a code has no command to look for in its route. Its lookup has been
        // checked above, and what it sends is held by the golden routes.
        if (row.code == kParamNoCode)
            continue;
        // Searched by id and not taken by index, so the check does not depend on the golden table
        // being complete or in order.
        const GoldenRoute* golden = nullptr;
        for (const GoldenRoute& g : kGoldenRoutes)
            if (g.id == row.id)
                golden = &g;
        // Has to stop the test here, because the next line reads through the pointer.
        ASSERT_NE(golden, nullptr);
        // The "C" in front and the "x" behind make the match exact: code 3 looks for "C3x", which
        // is not in "C33x32", and code 26 would not be found in "C262x1". It asks only that the
        // code is somewhere in the route, so a row whose change sends several commands, such as id
        // 143 with C256, C274, C21 and C82, may name any one of them.
        EXPECT_NE(std::string(golden->runs).find("C" + std::to_string(row.code) + "x"), std::string::npos)
            << golden->runs;
    }
    // Ids outside the table get null and not a read past its ends: one below the first id here,
    // one above the last record id on the next line.
    EXPECT_EQ(paramRow(-1), nullptr);
    EXPECT_EQ(paramRow(kParamLastRecordId + 1), nullptr);
    // An id that the program has a name for but the table has no row for; the lookup must answer
    // null for it too.
    EXPECT_EQ(paramRow(kParamOpenPageTick), nullptr);
}
