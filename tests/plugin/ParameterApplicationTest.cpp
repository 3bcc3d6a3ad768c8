/*
 * Drives the plug-in's parameters through a rig of recording fakes and checks what each change
 * sends to the engine, the editor, the host and the preset selection. The usual step stores
 * related values without applying them, clears the recorded calls, applies one value, then reads
 * back the commands, direct setter calls or patch changes it caused. Order matters within many
 * tests, because the record and the connections carry over from step to step. Later tests work on
 * whole records: garbage values, values far out of range against their held ones, and recorded
 * curves.
 */
#include "KleoVarnVTestSupport.h"
#include "PluginFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <limits>
#include <string>
#include <vector>

using P = KleoVarnVParameters;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Application : public ::testing::Test
{
protected:
    // Must stay ahead of params and engine: members are initialised in declaration order, and both
    // references point into the rig.
    PluginRig rig;
    P& params = rig.params;
    EngineSpy& engine = rig.engine;

    // The full road: the value is stored, then translated into engine calls and notifications.
    // Tests that need a value in place without those calls use store.
    void set(int id, float value) { params.setParameter(id, value); }

    // Stores without translating, to prepare related values.
    void store(int id, float value) { params.getParamManager().setParameter(id, value, &params.getRecord()); }

    // Command codes in the order sent, with neighbours of the same code merged, so 32 voices of A
    // then 32 of B read as A, B. If the two alternated voice by voice, all 64 entries would
    // remain. Patch changes and direct setter calls are left out.
    std::vector<long> codes() const
    {
        std::vector<long> out;
        for (const EngineCall& c : engine.calls)
            if (c.kind == EngineCall::kCommand && (out.empty() || out.back() != c.code))
                out.push_back(c.code);
        return out;
    }

    // One call per voice, 0 to 31 in order. A wrong count ends only this helper, not the test that
    // called it.
    void expectVoices(const std::vector<EngineCall>& calls)
    {
        ASSERT_EQ(calls.size(), 32u);
        for (int v = 0; v < 32; ++v)
            EXPECT_EQ(calls[static_cast<std::size_t>(v)].p.voice, v);
    }

    // Runs after each test, so a violation counted by the spy fails the test even when its own
    // expectations hold. It covers the fixture's engine only; a test that builds its own rigs has
    // to check theirs.
    void TearDown() override { EXPECT_EQ(engine.violations, 0); }
};
}  // namespace

TEST_F(Application, FilterEnvelopeFansOutToEveryVoice)
{
    set(kParamTempsDecayVcf, 0.25f);
    engine.clear();
    set(kParamTempsAttaqueVcf, 0.5f);
    // Changing the attack sends the whole envelope again, so the decay set before the clear comes
    // along. It fills two places, 1 and 2: the decay time serves as the release time too.
    const auto calls = engine.commands(kEngineEnvelope);
    expectVoices(calls);
    for (const EngineCall& c : calls)
    {
        EXPECT_EQ(c.p.row, 0);
        EXPECT_FLOAT_EQ(c.p.envelope[0], 830.0f);
        EXPECT_FLOAT_EQ(c.p.envelope[1], 90.0f);
        EXPECT_FLOAT_EQ(c.p.envelope[2], 90.0f);
        EXPECT_EQ(c.p.envelope[3], 0.0f);
        EXPECT_EQ(c.p.envelope[4], 1.0f);
        EXPECT_FLOAT_EQ(c.p.envelope[5], 0.3921f);  // the sustain level 0..1 the envelope takes
    }
    EXPECT_EQ(engine.calls.size(), 33u);  // plus the value handed to the motion recorders
    EXPECT_EQ(params.getRecord().TEMPS_ATTAQUE_VCF, 0.5f);
}

TEST_F(Application, AmplifierEnvelopeHoldsAtTheTopOfItsDecay)
{
    // The release follows the decay, except at the very top: at 1.0 the negative value -28000 is
    // sent in its place, while 0.99 sends the converted decay time twice.
    struct Case
    {
        float decay;
        float release;
    };
    for (const Case& c : {Case{1.0f, -28000.0f}, Case{0.99f, P::ParamToMilliSecDecayVca(0.99f)}})
    {
        SCOPED_TRACE(c.decay);
        engine.clear();
        set(kParamLevelSustainVca, 1.0f);
        set(kParamTempsDecayVca, c.decay);
        const auto calls = engine.commands(kEngineEnvelope);
        // Two changes of 32 voices each. The last call belongs to the decay change, when sustain
        // and decay are both in the record.
        ASSERT_EQ(calls.size(), 64u);
        const EngineCall& last = calls.back();
        EXPECT_EQ(last.p.row, 1);
        EXPECT_FLOAT_EQ(last.p.envelope[1], P::ParamToMilliSecDecayVca(c.decay));
        EXPECT_FLOAT_EQ(last.p.envelope[2], c.release);
        EXPECT_FLOAT_EQ(last.p.envelope[5], 1.0f);  // full sustain is full level
    }
}

TEST_F(Application, VoiceCountBandsAndModes)
{
    struct Case
    {
        const char* name;
        float poly, unison, zone, voices;
        long count, mode;
    };
    // In poly mode 3.7 is cut to 3 and one is added, giving 4 voices. Exactly 8 and 9 jump to 16
    // and 32, while 8.5, a negative value or a huge one falls back to a single voice. Unison
    // counts the same way, 5 giving 6. The mono rows ask for 9 and still get one voice; their mode
    // is 4 plus the whole part of the zone, so a zone of 0.5 is still mode 4.
    const Case cases[] = {
        {"poly 8 is 16 voices", 1, 0, 0, 8.0f, 16, 1},
        {"poly 9 is 32 voices", 1, 0, 0, 9.0f, 32, 1},
        {"poly 8.5 is one voice", 1, 0, 0, 8.5f, 1, 1},
        {"poly 3.7 is 4 voices", 1, 0, 0, 3.7f, 4, 1},
        {"poly 0 is one voice", 1, 0, 0, 0.0f, 1, 1},
        {"poly below 0 is one voice", 1, 0, 0, -0.5f, 1, 1},
        {"poly huge is one voice", 1, 0, 0, 1e20f, 1, 1},
        {"mono zone 0", 0, 0, 0.0f, 9.0f, 1, 4},
        {"mono zone 1", 0, 0, 1.0f, 9.0f, 1, 5},
        {"mono zone 2", 0, 0, 2.0f, 9.0f, 1, 6},
        {"mono zone fractional", 0, 0, 0.5f, 9.0f, 1, 4},
        {"unison takes the count", 0, 1, 1.0f, 5.0f, 6, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Stored, not applied, so the single count and mode below come from the voice setting
        // alone.
        store(kParamPolyOn, c.poly);
        store(kParamUnissonOn, c.unison);
        store(kParamModeZone, c.zone);
        engine.clear();
        set(kParamNbrVoies, c.voices);
        ASSERT_EQ(engine.commands(kEngineVoiceCount).size(), 1u);
        EXPECT_EQ(engine.commands(kEngineVoiceCount)[0].p.count, c.count);
        ASSERT_EQ(engine.commands(kEngineVoiceMode).size(), 1u);
        EXPECT_EQ(engine.commands(kEngineVoiceMode)[0].p.voiceMode, c.mode);
        // Detune first, then the count, then the mode.
        const std::vector<long> order = codes();
        // Detune contributes two commands of different codes, which with the count and the mode
        // makes four entries. The check is fatal because end() - 2 needs at least two.
        ASSERT_GE(order.size(), 4u);
        EXPECT_EQ(std::vector<long>(order.end() - 2, order.end()), (std::vector<long>{kEngineVoiceCount, kEngineVoiceMode}));
    }
}

TEST_F(Application, LegatoBandsAndMidiChannel)
{
    struct Case
    {
        float legato;
        long want;
    };
    // The codes do not rise with the value: the middle band (0.4) is 2 and the upper one (0.7 and
    // 1.0) is 1.
    for (const Case& c : {Case{0.0f, 0}, Case{0.4f, 2}, Case{0.7f, 1}, Case{1.0f, 1}})
    {
        engine.clear();
        set(kParamModeLegato, c.legato);
        // Legato travels inside the voice-mode command. at(0) throws if none was sent, which fails
        // the test rather than reading past the end.
        EXPECT_EQ(engine.commands(kEngineVoiceMode).at(0).p.legato, c.want) << c.legato;
    }

    struct Channel
    {
        float value;
        long selected;
    };
    // Outside 0..16 (or not a number) the instance listens to every channel rather than none.
    for (const Channel& c : {Channel{5.0f, 5}, Channel{16.9f, 16}, Channel{0.0f, 0}, Channel{17.0f, 0},
                             Channel{-3.0f, 0}, Channel{1e9f, 0}, Channel{kNaN, 0}})
    {
        set(kParamCanalMidi, c.value);
        EXPECT_EQ(rig.process.channel, c.selected) << c.value;
    }
    params.ChangeMidiChannel(9);
    EXPECT_EQ(params.getRecord().CANAL_MIDI, 9.0f);
    EXPECT_EQ(params.GetMidiChannel(), 9);
    params.ChangeMidiChannel(40);
    EXPECT_EQ(params.GetMidiChannel(), 0);
}

TEST_F(Application, DetuneDependsOnTheVoiceMode)
{
    struct Case
    {
        const char* name;
        float poly, unison;
        std::vector<std::pair<long, float>> want;
    };
    // With d = 0.2, poly sends 0.3 and 0.21, mono leaves 256 at its base of 0.1 and doubles d on
    // 274 (0.41), and unison sends 274 first with 0.5, then 256 with 0.21. The pairs are compared
    // in the order sent, so unison's reversed order is part of the expectation.
    const float d = 0.2f;
    const Case cases[] = {
        {"poly", 1, 0, {{256, 0.1f + d}, {274, 0.01f + d}}},
        {"mono", 0, 0, {{256, 0.1f}, {274, 2 * d + 0.01f}}},
        {"unison", 0, 1, {{274, 2 * d + 0.1f}, {256, 0.01f + d}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        store(kParamPolyOn, c.poly);
        store(kParamUnissonOn, c.unison);
        engine.clear();
        set(kParamDetuneVoies, d);
        std::vector<std::pair<long, float>> got;
        for (const EngineCall& e : engine.calls)
            if (e.kind == EngineCall::kCommand)
                got.emplace_back(e.code, e.p.value);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].first, c.want[i].first);
            EXPECT_FLOAT_EQ(got[i].second, c.want[i].second);
        }
    }
}

TEST_F(Application, OscillatorSwitchPatchesOnlyOnChange)
{
    // Every mixer source starts connected (the engine's own patch).
    set(kParamOnOsc2, 1.0f);
    EXPECT_EQ(engine.count(EngineCall::kConnect), 0);
    set(kParamOnOsc2, 0.0f);
    EXPECT_EQ(engine.patches(EngineCall::kDisconnect, 2, 20), 32);
    engine.clear();
    set(kParamOnOsc2, 1.0f);
    EXPECT_EQ(engine.patches(EngineCall::kConnect, 2, 20), 32);
    set(kParamOnOsc2, 1.0f);
    // Nothing was cleared since the last check, so a second round of connections would make this
    // 64.
    EXPECT_EQ(engine.patches(EngineCall::kConnect, 2, 20), 32);  // only once
    EXPECT_TRUE(params.isMixerSourceConnected(P::kOsc2));

    // After the switch: range then waveform, per voice.
    engine.clear();
    set(kParamAccordOsc2, 1.0f);
    const auto range = engine.commands(kEngineRangeOsc2);
    expectVoices(range);
    EXPECT_EQ(range[0].p.coarse, 12);
    EXPECT_EQ(range[0].p.range, 3);
    expectVoices(engine.commands(kEngineWaveOsc2));
    // Both commands go to 32 voices, and merging leaves just two entries, so all the ranges are
    // sent before the first waveform.
    EXPECT_EQ(codes(), (std::vector<long>{kEngineRangeOsc2, kEngineWaveOsc2}));

    // Each source is switched on first, so the switch-off is a real change whatever state it was
    // in; a repeated value would patch nothing.
    struct Source
    {
        int id;
        long output, input;
    };
    for (const Source& s : {Source{kParamOnOsc1, 0, 19}, Source{kParamOnOsc3, 3, 21}, Source{kParamOnNoise, 4, 22}})
    {
        SCOPED_TRACE(s.id);
        set(s.id, 1.0f);
        engine.clear();
        set(s.id, 0.0f);
        EXPECT_EQ(engine.patches(EngineCall::kDisconnect, s.output, s.input), 32);
    }
}

TEST_F(Application, ExternalInputMovesBetweenItsSources)
{
    // The steps form a chain: each row's counts depend on the state the previous row left, so they
    // cannot be reordered. State 2 listens to output 27 and state 1 to output 28.
    struct Step
    {
        float value;
        int state;
        int disconnect28, disconnect27, connect28, connect27;
    };
    const Step steps[] = {
        {0.0f, 0, 32, 0, 0, 0},   // from the initial source (28) to off
        {0.5f, 2, 0, 0, 0, 32},   // on from output 27
        {1.0f, 1, 0, 32, 32, 0},  // over to output 28: the old one goes first
        {0.9f, 1, 0, 0, 0, 0},    // same state, nothing
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.value);
        engine.clear();
        set(kParamOnExt, s.value);
        EXPECT_EQ(params.getExternalInputState(), s.state);
        EXPECT_EQ(engine.patches(EngineCall::kDisconnect, 28, 23), s.disconnect28);
        EXPECT_EQ(engine.patches(EngineCall::kDisconnect, 27, 23), s.disconnect27);
        EXPECT_EQ(engine.patches(EngineCall::kConnect, 28, 23), s.connect28);
        EXPECT_EQ(engine.patches(EngineCall::kConnect, 27, 23), s.connect27);
    }
}

TEST_F(Application, MatrixOffStoresOnlyThenOnPatchesEveryRow)
{
    set(kParamTrappeModul, 0.0f);
    engine.clear();
    set(kParamModulation02Output, 5.0f);  // row 1 destination: engine input 27
    set(kParamModulation02Input, 2.0f);   // row 1 source: engine output 8
    set(kParamModulation08Output, 13.0f); // row 7 destination: engine input 40
    EXPECT_EQ(engine.count(EngineCall::kConnect) + engine.count(EngineCall::kDisconnect), 0);
    EXPECT_EQ(params.getRecord().Modulation[1].destination, 5.0f);

    engine.clear();
    set(kParamTrappeModul, 1.0f);
    EXPECT_EQ(engine.patches(EngineCall::kConnect, 20, 27), 32);   // row 1 output -> input 27
    EXPECT_EQ(engine.patches(EngineCall::kConnect, 8, 47), 32);    // output 8 -> row 1 input
    EXPECT_EQ(engine.patches(EngineCall::kConnect, 26, 40), 32);   // row 7 output -> input 40
    // Row 1 has both a source and a destination, row 7 a destination only: three connections times
    // 32 voices.
    EXPECT_EQ(engine.count(EngineCall::kConnect), 96);             // rows at 32/12 connect nothing
    EXPECT_EQ(params.getConnection(P::kMatrixDestinations + 1), 27);
    EXPECT_EQ(params.getConnection(P::kMatrixSources + 1), 8);

    // Moving a destination re-patches voice by voice: old one off, new one on.
    engine.clear();
    set(kParamModulation02Output, 0.0f);
    ASSERT_EQ(engine.calls.size(), 64u);
    EXPECT_EQ(engine.calls[0].kind, EngineCall::kDisconnect);
    EXPECT_EQ(engine.calls[1].kind, EngineCall::kConnect);
    EXPECT_EQ(engine.calls[1].b, 2);

    engine.clear();
    set(kParamTrappeModul, 0.0f);
    // Three live connections go for each voice, as many as were made. The unconnected ends cause
    // no call, and -1 below means nothing is connected.
    EXPECT_EQ(engine.count(EngineCall::kDisconnect), 96);
    EXPECT_EQ(engine.count(EngineCall::kConnect), 0);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(params.getConnection(P::kMatrixDestinations + i), -1);
        EXPECT_EQ(params.getConnection(P::kMatrixSources + i), -1);
    }
}

TEST_F(Application, MatrixChoicesOutsideTheirRange)
{
    set(kParamTrappeModul, 1.0f);
    set(kParamModulation01Output, 3.0f);
    set(kParamModulation01Input, 0.0f);
    // The rows run on one instance, so each expected pair includes what earlier rows left.
    // Destination 3 has become engine input 7 and source 0 engine output 3. A destination out of
    // range is stored but keeps the old connection, whereas a source out of range is overwritten
    // in the record with 12 and disconnected. Fractions are cut: destination 4.9 is 4, which maps
    // to 6.
    struct Case
    {
        const char* name;
        int id;
        float value;
        long destination, source;  // table entries afterwards
        float stored;
    };
    const Case cases[] = {
        {"destination 36 does nothing", kParamModulation01Output, 36.0f, 7, 3, 36.0f},
        {"destination -1 does nothing", kParamModulation01Output, -1.0f, 7, 3, -1.0f},
        {"destination NaN takes the default (none)", kParamModulation01Output, kNaN, -1, 3, kNaN},
        {"destination fractional is its integer part", kParamModulation01Output, 4.9f, 6, 3, 4.9f},
        {"source 16 is replaced by no source", kParamModulation01Input, 16.0f, 6, -1, 12.0f},
        {"source fractional", kParamModulation01Input, 10.5f, 6, 28, 10.5f},
        {"source -0.5 is replaced", kParamModulation01Input, -0.5f, 6, -1, 12.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        set(c.id, c.value);
        EXPECT_EQ(params.getConnection(P::kMatrixDestinations), c.destination);
        EXPECT_EQ(params.getConnection(P::kMatrixSources), c.source);
        const float stored = params.getParameter(c.id);
        if (std::isnan(c.stored))
            EXPECT_TRUE(std::isnan(stored));
        else
            EXPECT_EQ(stored, c.stored);
    }
}

TEST_F(Application, RecorderDestinationsAndQuantisation)
{
    set(kParamCourbe2Dest, 8.0f); // recorder 2 destination: engine input 28
    EXPECT_EQ(engine.patches(EngineCall::kConnect, 33, 28), 32);
    engine.clear();
    set(kParamCourbe2Dest, 40.0f);
    // A value out of range makes no call at all, so the old connection must survive; the next step
    // proves it by disconnecting 33 from 28.
    EXPECT_EQ(engine.calls.size(), 0u);
    set(kParamCourbe2Dest, 32.0f); // none: only disconnects
    EXPECT_EQ(engine.patches(EngineCall::kDisconnect, 33, 28), 32);
    EXPECT_EQ(engine.count(EngineCall::kConnect), 0);
    EXPECT_EQ(params.getConnection(P::kRecorderDestinations + 1), -1);

    struct Case
    {
        float value;
        float quant;
    };
    // A value inside the range picks a step: 1 gives 16, 3 gives 8 and 7 gives 2. The value 8, a
    // huge one, a negative one and NaN all fall back to 0, the same as choosing 0.
    const Case cases[] = {{3.0f, 8.0f}, {1.0f, 16.0f}, {2.5f, 12.0f}, {7.0f, 2.0f}, {0.0f, 0.0f},
                          {8.0f, 0.0f}, {-1.0f, 0.0f}, {kNaN, 0.0f}, {1e12f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        engine.clear();
        set(kParamCourbe2Quant, c.value); // the second recorder
        const auto q = engine.directs("SetAutomationRecorderQuantValue");
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].k, 1);
        EXPECT_EQ(q[0].x, c.quant);
    }
}

TEST_F(Application, RecorderLocatorsAndSettings)
{
    // The table is the instance's own from the start, whether an editor ever opens or not.
    float* table = params.GetLocatorsHandler();
    ASSERT_NE(table, nullptr);
    set(kParamCourbe3Start, 2.0f); // recorder 3 start
    set(kParamCourbe4Stop, -3.0f); // recorder 4 stop
    // Starts come first in the table and stops after them, so recorder 3's start is entry 2 and
    // recorder 4's stop is 4 + 3 = 7. Values are held to -1..1.
    EXPECT_EQ(table[2], 1.0f);
    EXPECT_EQ(table[7], -1.0f);
    const auto pos = engine.directs("SetAutomationRecorderLocatorPos");
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_EQ(pos[0].k, 2);
    EXPECT_EQ(pos[0].i, 0);
    EXPECT_EQ(pos[0].x, 1.0f);  // held to the curve's end, as the editor's table is
    EXPECT_EQ(pos[1].k, 3);
    EXPECT_EQ(pos[1].i, 1);

    // Another table's values are copied in (limited, a NaN ignored); the address never changes
    // and nothing keeps a pointer to the other table.
    {
        float other[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 5.0f, kNaN};
        params.setLocatorHandler(other);
    }
    // Null changes nothing: the instance's own table stays in place with the values just copied.
    params.setLocatorHandler(nullptr);
    EXPECT_EQ(params.GetLocatorsHandler(), table);
    // Entry 6 shows the limit, 5.0 becoming 1.0. Entry 7 was offered NaN and keeps the -1.0 that
    // recorder 4's stop left there.
    const float expected[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1.0f, -1.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(params.getLocator(i), expected[i]) << i;

    struct Case
    {
        int id;
        const char* setter;
        int k;
    };
    const Case cases[] = {{kParamCourbe1Loop, "SetAutomationRecorderLoop", 0},
                          {kParamCourbe3Speed, "SetAutomationRecorderSpeed", 2},
                          {kParamCourbe4Read, "SetAutomationRecorderRead", 3},
                          {kParamCourbe1Write, "SetAutomationRecorderWrite", 0},
                          {kParamCourbe2Amount, "SetAutomationRecorderAmount", 1},
                          {kParamOnMotionRecorder, "SetEtatAutomationRecorder", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setter);
        engine.clear();
        set(c.id, 0.75f);
        const auto d = engine.directs(c.setter);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].k, c.k);
        EXPECT_EQ(d[0].x, 0.75f);
    }
    // The two reserved settings are only stored.
    for (int id : {kParamCourbe1Reserved1, kParamCourbe1Reserved2, kParamCourbe4Reserved1, kParamCourbe4Reserved2})
    {
        engine.clear();
        set(id, 0.5f);
        EXPECT_EQ(engine.calls.size(), 0u) << id;
    }
}

TEST_F(Application, VocalFilterSetters)
{
    struct Case
    {
        int id;
        const char* setter;
        int point;
        float value;
        float sent;
    };
    // The point number picks the position that moves: A is 0, E is 1, U is 4 and the listener 5;
    // setters without a point report 0. The switch is sent as on or off, 0.5 counting as off and
    // 1e30 as on, and NaN sends the default, 0.5 for Q.
    const Case cases[] = {
        {kParamFormantListenerX, "SetPosFormantX", 5, 0.3f, 0.3f},
        {kParamFormantListenerY, "SetPosFormantY", 5, 0.4f, 0.4f},
        {kParamFormantAX, "SetPosFormantX", 0, 0.1f, 0.1f},
        {kParamFormantEY, "SetPosFormantY", 1, 0.2f, 0.2f},
        {kParamFormantUX, "SetPosFormantX", 4, 0.6f, 0.6f},
        {kParamFormantUY, "SetPosFormantY", 4, 0.9f, 0.9f},
        {kParamFormantDryWet, "SetFormantDryWet", 0, 0.7f, 0.7f},
        {kParamFormantQ, "SetFormantQ", 0, 0.2f, 0.2f},
        {kParamFormantLfoRate, "SetFormantLfoRate", 0, 0.3f, 0.3f},
        {kParamFormantLfoOn, "SetFormantLfoState", 0, 1.0f, 1.0f},
        {kParamOnFormantFilter, "SetEtat2DFormantFilter", 0, 1.0f, 1.0f},
        {kParamOnFormantFilter, "SetEtat2DFormantFilter", 0, 0.5f, 0.0f},
        {kParamOnFormantFilter, "SetEtat2DFormantFilter", 0, 1e30f, 1.0f},
        {kParamFormantQ, "SetFormantQ", 0, kNaN, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.setter) + " " + std::to_string(c.id));
        engine.clear();
        set(c.id, c.value);
        const auto d = engine.directs(c.setter);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].k, c.point);
        EXPECT_EQ(d[0].x, c.sent);
    }
}

TEST_F(Application, MotionRecordersHearEveryChangeBelow100ButTheListener)
{
    // The ids sit on both sides of each boundary: 43 and 46 around the excluded pair, 99 and 100
    // around the upper limit.
    for (int id : {0, 43, 44, 45, 46, 50, 99, 100, 150, -1})
    {
        engine.clear();
        set(id, 0.25f);
        const auto told = engine.directs("SetAutomationValueToWrite");
        const bool expected = id >= 0 && id < 100 && id != 44 && id != 45;
        ASSERT_EQ(told.size(), expected ? 1u : 0u) << id;
        if (expected)
        {
            EXPECT_EQ(told[0].k, id);
            EXPECT_EQ(told[0].x, 0.25f);
        }
    }
    // The editor hears every id, known or not.
    const std::vector<std::pair<int, float>> want = {{kParamVolume, 0.25f},
                                                     {kParamModulation08Amount, 0.25f},
                                                     {kParamFormantListenerX, 0.25f},
                                                     {kParamFormantListenerY, 0.25f},
                                                     {kParamFormantDryWet, 0.25f},
                                                     {50, 0.25f},
                                                     {99, 0.25f},
                                                     {kParamOnGlide, 0.25f},
                                                     {kParamLfoWave, 0.25f},
                                                     {-1, 0.25f}};
    // The editor's list is not cleared in the loop above, so this compares all ten notices in
    // order. It includes 44 and 45, which the recorders do not hear.
    EXPECT_EQ(rig.editor.told, want);
}

// The editor's own notifications travel through the plug-in to the editor and nowhere else:
// the record keeps nothing, the engine hears nothing, the host is not told.
TEST_F(Application, EditorOnlyIdsReachOnlyTheEditor)
{
    params.setEditor(&rig.editor);
    const ParamProgramme before = params.getRecord();
    for (int id : std::initializer_list<int>{
             kParamOpenPageTick, kParamCourbe1Recorder, kParamCourbe2Recorder, kParamCourbe3Recorder,
             kParamCourbe4Recorder, kParamLastRecordId + 1, kParamEditCurrentCurve, kParamEditCurveLast,
             kParamRecordButton, kParamVowelSectionRequest, kParamDelaySectionRequest, kParamLearnMin, kParamLearnMax})
    {
        SCOPED_TRACE(id);
        engine.clear();
        rig.editor.told.clear();
        // The automated road is used because it is the one that informs the host of a host
        // parameter, so the empty host list below means something.
        params.setParameterAutomated(id, 1.0f);
        EXPECT_TRUE(engine.calls.empty());
        ASSERT_EQ(rig.editor.told.size(), 1u);
        EXPECT_EQ(rig.editor.told[0].first, id);
        EXPECT_EQ(rig.editor.told[0].second, 1.0f);
    }
    // The host's list is not cleared in the loop, so this one check covers every id tried.
    EXPECT_TRUE(rig.host.automated.empty());
    EXPECT_EQ(std::memcmp(&before, &params.getRecord(), sizeof before), 0);

    // Their neighbours are settings: stored and applied.
    engine.clear();
    set(kParamCourbe1Dest, 3.0f); // recorder 1 destination
    set(recorderParamId(1, kParamRecorderStart), 0.25f);
    EXPECT_FALSE(engine.calls.empty());
    // recorderParamId counts recorders from 0, so recorder 1 is the second and its start is
    // kParamCourbe2Start.
    EXPECT_EQ(params.getParameter(kParamCourbe2Start), 0.25f);
    params.setEditor(nullptr);
}

TEST_F(Application, OnlyHostParametersReachTheHost)
{
    params.setParameterAutomated(kParamFormantQ, 0.5f);
    params.setParameterAutomated(48, 0.5f);
    params.setParameterAutomated(kParamBankSelector, 0.5f);
    params.setParameterAutomated(-1, 0.5f);
    // Of the four ids only kParamFormantQ passes: it is 47, the last one the host knows.
    ASSERT_EQ(rig.host.automated.size(), 1u);
    EXPECT_EQ(rig.host.automated[0].first, 47);

    // The host's own entries stop at 47.
    params.setParameterFromHost(kParamLfoWave, 0.9f);
    params.setParameterFromHost(-4, 0.9f);
    EXPECT_EQ(params.getRecord().LFO_WAVE, 0.0f);
    params.setParameterFromHost(kParamVolume, 0.9f);
    EXPECT_EQ(params.getParameterFromHost(kParamVolume), 0.9f);
    EXPECT_EQ(params.getParameterFromHost(kParamLfoWave), 0.0f);
    EXPECT_EQ(params.getParameterFromHost(1 << 20), 0.0f);
    // Filled beforehand, so an empty result shows that an unknown id writes an empty string and
    // does not leave the buffer alone.
    char name[16] = "x";
    params.getParameterNameFromHost(48, name, sizeof name);
    EXPECT_STREQ(name, "");
    params.getParameterNameFromHost(kParamPortamento, name, sizeof name);
    EXPECT_STREQ(name, "Glide");
}

TEST_F(Application, ProgramChangeLoadsOnceAtTheSelectorChange)
{
    params.setLoadRequest(true);
    set(kParamPresetSelector, 0.35f); // 10 presets: index 4
    // The position is the value times the number of entries, rounded and held to the last entry:
    // 0.35 of 10 is 3.5, so preset 4. In the table below 0.6 of 5 banks is 3, and 0.99 of 10
    // presets is 9.9 but stays at 9. The load uses up the request.
    EXPECT_EQ(rig.presets.loads, 1);
    EXPECT_FALSE(params.isLoadRequested());
    EXPECT_EQ(rig.presets.preset, 4);
    // The load re-sends the record, whose selectors only reposition.
    rig.clear();
    set(kParamPresetSelector, 0.35f);
    // The request is spent, so the same value again selects without loading; otherwise a load that
    // re-sends the record would start another load.
    EXPECT_EQ(rig.presets.loads, 0);

    // The selection cascades downwards: a bank change also reselects the sub-bank and preset held
    // in the record, a sub-bank change the preset, a preset change nothing else.
    struct Case
    {
        const char* name;
        int id;
        float value;
        std::vector<std::string> selections;
    };
    store(kParamBankSelector, 0.0f);
    store(kParamSubBankSelector, 0.0f);
    store(kParamPresetSelector, 0.0f);
    const Case cases[] = {
        {"bank rounds to nearest", kParamBankSelector, 0.6f, {"bank 3/5", "sub 0/4", "preset 0/10"}},
        {"bank beyond the tree is the last", kParamBankSelector, 7.0f, {"bank 4/5", "sub 0/4", "preset 0/10"}},
        {"negative bank is the first", kParamBankSelector, -0.5f, {"bank 0/5", "sub 0/4", "preset 0/10"}},
        {"bank NaN is the first", kParamBankSelector, kNaN, {"bank 0/5", "sub 0/4", "preset 0/10"}},
        {"sub-bank then preset", kParamSubBankSelector, 0.5f, {"sub 2/4", "preset 0/10"}},
        {"preset only", kParamPresetSelector, 0.99f, {"preset 9/10"}},
        {"preset huge", kParamPresetSelector, 1e30f, {"preset 9/10"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rig.clear();
        set(c.id, c.value);
        EXPECT_EQ(rig.presets.selections, c.selections);
        EXPECT_EQ(rig.presets.loads, 0);
        // Puts the selector back, since the next row's cascade reads the stored selectors and
        // expects 0 for those it does not set.
        store(c.id, 0.0f);
    }

    rig.presets.presets = 0;  // an empty sub-bank
    rig.clear();
    set(kParamPresetSelector, 0.5f);
    // With no entries the index stays at 0 instead of becoming -1, the last of none.
    EXPECT_EQ(rig.presets.selections, (std::vector<std::string>{"preset 0/0"}));
}

TEST_F(Application, ChoiceCommands)
{
    // All values but the last are only stored; the last is applied and must send the command with
    // this code. The check looks at the final such command. The record carries over from row to
    // row, so the order of the rows can matter.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> values;
        long code;
        std::function<void(const ParamKleo&)> check;
    };
    const Case cases[] = {
        {"chorus type bands",
         {{kParamOnChorus, 1.0f},
          {kParamTypeChorus, 0.5f},
          {kParamSpeedChorus, 1.0f},
          {kParamDepthChorus, 0.3f},
          {kParamDryWetChorus, 0.2f}},
         kEngineChorus,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.option, 1);
             EXPECT_EQ(p.shape, 1);
             EXPECT_FLOAT_EQ(p.speed, 5.0f);
             EXPECT_EQ(p.amount, 0.3f);
             EXPECT_EQ(p.dryWet, 0.2f);
         }},
        {"arpeggiator bands",
         {{kParamArpPlay, 1.0f},
          {kParamArpHold, 0.5f},
          {kParamArpMode, 0.1f},
          {kParamArpOctave, 0.9f},
          {kParamArpRepeat, 0.3f},
          {kParamArpSync, 0.0f},
          {kParamArpSpeed, 0.5f}},
         kEngineArpeggiator,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.arpOn, 1);
             EXPECT_EQ(p.hold, 2);
             EXPECT_EQ(p.arpMode, 4);
             EXPECT_EQ(p.octaves, 5);
             EXPECT_EQ(p.repeats, 2);
             EXPECT_EQ(p.sync, 0);
             EXPECT_EQ(p.tempo, 120.0f);
             EXPECT_EQ(p.ratio, 1.0f);
             EXPECT_FLOAT_EQ(p.period, 500.0f);
         }},
        {"arpeggiator synced",
         {{kParamArpSync, 1.0f}, {kParamArpSpeed, 0.0f}, {kParamArpHold, 0.9f}, {kParamArpMode, 0.9f}},
         kEngineArpeggiator,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.sync, 1);
             EXPECT_EQ(p.tempo, 90.0f);
             EXPECT_EQ(p.ratio, -8.0f);  // speed 0 read backwards: the slowest step
             // The free-running time is worked out even with sync on. Speed is mirrored here, so 0
             // gives the same 5000 that the left delay gives at speed 1.
             EXPECT_FLOAT_EQ(p.period, 5000.0f);
             EXPECT_EQ(p.hold, 1);
             EXPECT_EQ(p.arpMode, 0);
         }},
        {"lfo from the extended waveform",
         {{kParamLfoWave, 0.0f}, {kParamLfoWaveExt, 0.5f}, {kParamLfoRate, 0.4f}, {kParamLfoSync, 0.0f}},
         kEngineLfo,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.shape, 65);
             EXPECT_FLOAT_EQ(p.speed, 1.0f);
             EXPECT_EQ(p.sync, 0);
         }},
        {"lfo synced",
         {{kParamLfoSync, 1.0f}, {kParamLfoRate, 0.5f}},
         kEngineLfo,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.sync, 1);
             EXPECT_EQ(p.tempo, 90.0f);
             EXPECT_EQ(p.ratio, 1.0f);
         }},
        {"left delay synced",
         {{kParamSyncDelai, 1.0f}, {kParamOnDelai, 1.0f}, {kParamSpeedDelaiLeft, 1.0f}, {kParamDepthDelaiLeft, 0.3f}},
         kEngineDelayLeft,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.sync, 1);
             EXPECT_EQ(p.ratio, 8.0f);
             EXPECT_FLOAT_EQ(p.period, 5000.0f);
             EXPECT_EQ(p.level, 0.3f);
             EXPECT_EQ(p.option, 1);
         }},
        {"right delay free",
         {{kParamSyncDelai, 0.0f}, {kParamSpeedDelaiRight, 0.1f}, {kParamDepthDelaiRight, 0.6f}},
         kEngineDelayRight,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.sync, 0);
             EXPECT_EQ(p.ratio, 1.0f);
             EXPECT_FLOAT_EQ(p.period, 100.0f);
             EXPECT_EQ(p.level, 0.6f);
         }},
        {"keyboard follow both",
         {{kParamKeybFollow1On, 1.0f}, {kParamKeybFollow2On, 1.0f}},
         kEngineKeyTracking,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.op, 1);
             // Both switches share one amount: 12 with both on, 8 with only the second, 0 with
             // neither.
             EXPECT_EQ(p.amount, 12.0f);
         }},
        {"keyboard follow second",
         {{kParamKeybFollow1On, 0.0f}, {kParamKeybFollow2On, 1.0f}},
         kEngineKeyTracking,
         [](const ParamKleo& p) { EXPECT_EQ(p.amount, 8.0f); }},
        {"keyboard follow none",
         {{kParamKeybFollow1On, 0.0f}, {kParamKeybFollow2On, 0.0f}},
         kEngineKeyTracking,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.op, 0);
             EXPECT_EQ(p.amount, 0.0f);
         }},
        {"pink noise", {{kParamOnRose, 1.0f}}, kEngineNoiseColour, [](const ParamKleo& p) { EXPECT_EQ(p.op, 5); }},
        {"white noise", {{kParamOnRose, 0.0f}}, kEngineNoiseColour, [](const ParamKleo& p) { EXPECT_EQ(p.op, 3); }},
        {"pitch bend range",
         {{kParamPitchBendActif, 1.0f}, {kParamPitchBendCoarse, 0.5f}},
         kEngineBendRange,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.op, 1);
             EXPECT_EQ(p.bend, 0.5f);
         }},
        {"pitch bend range beyond two octaves",
         {{kParamPitchBendCoarse, 30.0f}},
         kEngineBendRange,
         [](const ParamKleo& p) { EXPECT_EQ(p.bend, 1.0f); }},
        {"bend wheel",
         {{kParamPitchWheelControl, 0.25f}},
         kEngineBend,
         [](const ParamKleo& p) { EXPECT_EQ(p.bend, -0.5f); }},
        {"glide",
         {{kParamOnGlide, 1.0f}, {kParamPortamento, 1.0f}},
         kEngineGlide,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.glideTime, 2000.0f);
             EXPECT_EQ(p.op, 1);
             // op is the glide switch and option the pedal's. Each command carries both, as the
             // next row shows with the two swapped.
             EXPECT_EQ(p.option, 0);
         }},
        {"pedal glide",
         {{kParamOnGlide, 0.0f}, {kParamPedalGlide, 1.0f}},
         kEnginePedalGlide,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.op, 0);
             EXPECT_EQ(p.option, 1);
         }},
        {"master tune",
         {{kParamTune, 0.0f}},
         kEngineMasterTune,
         [](const ParamKleo& p) { EXPECT_FLOAT_EQ(p.value, 0.84896398f); }},
        {"routing sent once for voice 31",
         {{kParamKeybOsc3, 1.0f}, {kParamMixeModulation, 0.4f}, {kParamKeybOsc2, 0.0f}},
         kEngineModRouting,
         [](const ParamKleo& p) {
             EXPECT_EQ(p.voice, 31);
             EXPECT_EQ(p.keyOsc3, 1);
             EXPECT_EQ(p.keyOsc2, 0);
             EXPECT_EQ(p.modMix, 0.4f);
         }},
    };
    // Not 120, the tempo sent by a free-running arpeggiator, so the synced rows can show that they
    // use the host's.
    rig.process.tempo = 90.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i + 1 < c.values.size(); ++i)
            store(c.values[i].first, c.values[i].second);
        engine.clear();
        set(c.values.back().first, c.values.back().second);
        const auto sent = engine.commands(c.code);
        ASSERT_FALSE(sent.empty());
        c.check(sent.back().p);
    }
}

TEST_F(Application, SoftClippingSwitchesThenResendsTheFiveLevels)
{
    store(kParamLevelOsc3, 1.0f);
    engine.clear();
    set(kParamSoftDist, 1.0f);
    const auto sw = engine.commands(kEngineSoftClip);
    ASSERT_EQ(sw.size(), 5u);
    for (int r = 0; r < 5; ++r)
    {
        EXPECT_EQ(sw[static_cast<std::size_t>(r)].p.row, r);
        EXPECT_EQ(sw[static_cast<std::size_t>(r)].p.option, 1);
    }
    const auto levels = engine.commands(kEngineMixerLevel);
    ASSERT_EQ(levels.size(), 5u * 32u);
    // Five rows of 32 voices, so entry 64 is 2 * 32, the first voice of row 2. The levels must
    // follow the switch, because the same setting maps to another level while soft clipping is on.
    EXPECT_EQ(levels[64].p.row, 2);
    EXPECT_EQ(levels[64].p.level, 6.0f);  // oscillator 3 at the top of the soft-clipping table
    EXPECT_EQ(codes(), (std::vector<long>{kEngineSoftClip, kEngineMixerLevel}));
}

TEST_F(Application, WaveformChangesResetTheWidthExceptWhileLoading)
{
    set(kParamWaveOsc2, 0.45f); // sawtooth: width always 0.5
    // Zones decide the width: entering the sawtooth one writes 0.5, entering the square one 0.48.
    // Moving from 0.55 to 0.6 stays in the square zone, which is why the user's 0.33 survives
    // further down.
    EXPECT_EQ(params.getRecord().WIDTH_OSC2, 0.5f);
    set(kParamWaveOsc2, 0.55f); // into square
    EXPECT_EQ(params.getRecord().WIDTH_OSC2, 0.48f);
    set(kParamWidthOsc2, 0.33f); // the user's width
    EXPECT_EQ(engine.commands(kEngineWaveOsc2).back().p.width, 0.33f);
    set(kParamWaveOsc2, 0.6f); // same zone
    EXPECT_EQ(params.getRecord().WIDTH_OSC2, 0.33f);

    // A record re-sent keeps the width it holds, whatever the previous waveform was.
    store(kParamWaveOsc2, 0.95f);
    store(kParamWidthOsc2, 0.4f);
    // The waveform goes from 0.6 to 0.95 in this one re-send. Outside loading, a change of zone
    // would rewrite the width; here the stored 0.4 has to win, or loading a preset would alter it.
    params.setProgram(0);
    EXPECT_EQ(params.getRecord().WIDTH_OSC2, 0.4f);
    EXPECT_EQ(engine.commands(kEngineWaveOsc2).back().p.width, 0.4f);
    // The loading state must end with the call, or later waveform changes would stop resetting the
    // width.
    EXPECT_FALSE(params.isLoading());
}

TEST_F(Application, NonFiniteValuesAreStoredButSendDefaults)
{
    set(kParamCutOff, kNaN);
    EXPECT_TRUE(std::isnan(params.getRecord().CUT_OFF));  // stored as it came
    const auto filter = engine.commands(kEngineFilter);
    ASSERT_EQ(filter.size(), 32u);
    EXPECT_FLOAT_EQ(filter[0].p.cutOff, 1044.0f);  // the default, 0.5
    const auto told = engine.directs("SetAutomationValueToWrite");
    // The motion recorders get the default too, while the record keeps the NaN.
    EXPECT_EQ(told.back().x, 0.5f);

    // A whole record of garbage reaches the engine only as values it accepts (checked by the
    // spy on every call).
    auto* words = reinterpret_cast<float*>(&params.getRecord());
    // The four bad values repeat through words 0 to 147 and 185 to 204; the loops leave words 148
    // to 184 and those from 205 on as they are. The extended LFO waveform is then set by name.
    const float bad[] = {kNaN, std::numeric_limits<float>::infinity(), -1e30f, 1e30f};
    for (std::size_t i = 0; i < 148; ++i)
        words[i] = bad[i % 4];
    for (std::size_t i = 185; i < 205; ++i)
        words[i] = bad[i % 4];
    params.getRecord().LFO_WAVE_EXT = kNaN;
    params.setProgram(0);
    EXPECT_EQ(engine.violations, 0);
}

namespace
{
// Every field of a call, to compare two runs call by call.
std::string describe(const EngineCall& c)
{
    // Text makes two NaNs compare equal and gives a readable difference on failure. to_string
    // writes six decimals, so a smaller difference goes unseen. A field added to ParamKleo or
    // EngineCall has to be added here, or two runs that differ in it look the same.
    const ParamKleo& p = c.p;
    std::string out = std::to_string(c.kind) + " " + std::to_string(c.code) + " " + std::to_string(c.a) + " " +
                      std::to_string(c.b) + " " + std::to_string(c.c) + " " + c.name + " " + std::to_string(c.k) + " " +
                      std::to_string(c.i) + " " + std::to_string(c.x) + " |";
    for (float f : {p.width, p.value, p.emphasis, p.cutOff, p.bend, p.wheel, p.pressure, p.modMix, p.glideTime, p.level,
                    p.amount, p.amount2, p.dryWet, p.speed, p.tempo, p.ratio, p.period, p.envelope[0], p.envelope[1],
                    p.envelope[2], p.envelope[3], p.envelope[4], p.envelope[5]})
        out += " " + std::to_string(f);
    for (int64_t n : {p.count, p.op, p.voiceMode, p.legato, p.voice, p.keyOsc3, p.keyOsc2, p.coarse, p.saw, p.pulse,
                      p.triangle, p.triShape, p.range, p.syncOsc2, p.syncOsc3, p.option, p.row, p.modOsc, p.shape, p.sync,
                      p.arpOn, p.hold, p.octaves, p.repeats, p.arpMode})
        out += " " + std::to_string(n);
    return out;
}

std::vector<std::string> describe(const EngineSpy& spy)
{
    std::vector<std::string> out;
    for (const EngineCall& c : spy.calls)
        out.push_back(describe(c));
    return out;
}
}  // namespace

TEST_F(Application, StoredValuesBeyondTheirRangeReachTheEngineAsTheirHeldValues)
{
    // Every parameter with a single value, set far beyond its range, above for even ids and below
    // for odd ones: on each road it reaches the engine exactly as its descriptor's held value does
    // (the nearest end, or for the whole-number choices that answer for themselves a value just
    // outside), and only as values the engine takes. On the chunk road the eight words a chunk's
    // byte order is told by stay in range, and so does the extended LFO waveform (165), whose
    // negative value marks a record older than it.
    const std::set<int> probes = {
        kParamVolume,          kParamTune,          kParamTempsAttaqueVcf, kParamTempsDecayVcf, kParamLevelSustainVcf,
        kParamTempsAttaqueVca, kParamTempsDecayVca, kParamLevelSustainVca, kParamLfoWaveExt};
    const CParamManager& manager = params.getParamManager();
    struct Case
    {
        const char* name;
        float magnitude;
    };
    const Case cases[] = {{"a damaged preset line", 1e30f}, {"a control map range", 1e6f}, {"a little beyond", 1.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto wildValue = [&](int id) { return id % 2 == 0 ? c.magnitude : -c.magnitude; };
        auto heldValue = [&](int id) { return manager.find(id)->applied(wildValue(id)); };
        std::vector<int> ids;
        // Only ids with both a descriptor and a word in the record take part. The count below
        // guards against the list shrinking until the test proves nothing.
        for (int id = 0; id <= kParamLastRecordId; ++id)
            if (manager.find(id) != nullptr && manager.find(id)->valuePtr(&params.getRecord()) != nullptr)
                ids.push_back(id);
        ASSERT_GT(ids.size(), 150u);

        // The host chunk, and a record filled by a preset file, a bank import or a morph and then
        // sent whole.
        ParamProgramme wild = kleo::test::defaultRecord(), held = wild;
        // Both records start as the same default and differ in these words only. The probes keep
        // their default here and are tried out of range later, in the loop over single values.
        for (int id : ids)
            if (probes.count(id) == 0)
            {
                *manager.find(id)->valuePtr(&wild) = wildValue(id);
                *manager.find(id)->valuePtr(&held) = heldValue(id);
            }
        // Separate rigs, so both start from the same state. The fixture's own engine sees none of
        // this, hence the explicit violation checks.
        PluginRig wildRig, heldRig;
        ASSERT_EQ(wildRig.params.setChunk(&wild, sizeof wild, false), 0);
        ASSERT_EQ(heldRig.params.setChunk(&held, sizeof held, false), 0);
        EXPECT_EQ(wildRig.engine.violations, 0);
        EXPECT_EQ(describe(wildRig.engine), describe(heldRig.engine));

        // One value at a time, as the editor, a control map or a morph of the live sound sets it.
        for (int id : ids)
        {
            SCOPED_TRACE(id);
            // Leaves just the calls of the next change in both lists, so a failure names the id
            // that caused it.
            wildRig.clear();
            heldRig.clear();
            wildRig.params.setParameter(id, wildValue(id));
            heldRig.params.setParameter(id, heldValue(id));
            EXPECT_EQ(wildRig.engine.violations, 0);
            EXPECT_EQ(describe(wildRig.engine), describe(heldRig.engine));
        }
    }
}

TEST_F(Application, CurvesAndAutoRecord)
{
    // Each point differs from the rest, from 0 up to 383/384, so checking the last one shows that
    // the copy reached the end.
    float points[384];
    for (int i = 0; i < 384; ++i)
        points[i] = static_cast<float>(i) / 384.0f;
    rig.editor.told.clear();
    params.SetCurve(1, points);
    EXPECT_EQ(params.getRecord().Courbe[1].curve[383], points[383]);
    EXPECT_EQ(rig.editor.told, (std::vector<std::pair<int, float>>{{kParamCourbe2Recorder, 1.0f}}));
    EXPECT_GT(engine.exclusiveEntries, 0);  // the copy happens between two blocks

    engine.clear();
    params.SetCurve(9, points);  // any other number is the fourth curve
    EXPECT_EQ(params.getRecord().Courbe[3].curve[10], points[10]);
    const auto ptr = engine.directs("SetAutomationCurvePtr");
    ASSERT_EQ(ptr.size(), 1u);
    EXPECT_EQ(ptr[0].k, 3);
    // The engine is given the record's own curve, not the caller's array, so it does not depend on
    // how long that array lives.
    EXPECT_EQ(engine.curves[3], params.getRecord().Courbe[3].curve);
    // A null curve is ignored, and the arming step below relies on it: curve 0 has to be still
    // empty.
    params.SetCurve(0, nullptr);

    // Curves 1 and 3 hold recordings: the first empty one is armed.
    engine.clear();
    params.autoRecordAutomation();
    auto write = engine.directs("SetAutomationRecorderWrite");
    ASSERT_EQ(write.size(), 1u);
    // Arming goes through the WRITE setting, stored as 0.75 and sent to recorder 0.
    EXPECT_EQ(write[0].k, 0);
    EXPECT_EQ(params.getRecord().Courbe[0].WRITE, 0.75f);
    params.SetCurve(0, points);
    params.SetCurve(2, points);
    engine.clear();
    // All four curves now hold points, so there is no empty one to arm.
    params.autoRecordAutomation();
    EXPECT_TRUE(engine.directs("SetAutomationRecorderWrite").empty());

    params.SetAutomationCurves();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(engine.curves[k], params.getRecord().Courbe[k].curve);
}

TEST_F(Application, IndexSpaces)
{
    long index, type, base, id;
    // A general id is split into a base, a type and an index: kParamBankSelector is 100 + 20 with
    // type 3, while 47 stays 47 with base 0 and type 2. The way back needs the type, since index
    // 20 alone could be 20 or 120. An unknown type gives -1.
    P::TransformIndexGeneralToIndex(kParamBankSelector, &index, &type, &base);
    EXPECT_EQ(index, 20);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(base, 100);
    P::TransformIndexGeneralToIndex(47, &index, &type, &base);
    EXPECT_EQ(index, 47);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(base, 0);
    P::TransformIndexToIndexGeneral(&id, 20, 3);
    EXPECT_EQ(id, kParamBankSelector);
    P::TransformIndexToIndexGeneral(&id, 20, 2);
    EXPECT_EQ(id, 20);
    P::TransformIndexToIndexGeneral(&id, 20, 7);
    EXPECT_EQ(id, -1);
}
