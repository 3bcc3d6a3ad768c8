/*
 * Sends parameter commands to the engine and reads the resulting state back through getters,
 * mostly without rendering a sound. The parameter structure works in both directions: a command
 * takes its input from it and may write a corrected value back, so some tests check both the
 * engine and the structure. Further tests cover the table of connections between sources and
 * destinations, the queue of recorder events with its locator table, and the random values drawn
 * at a note on, which need a rendered block before they can be read.
 */
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

TEST(CKleoCommands, PulseWidthIsClampedAndWrittenBack)
{
    struct Case { float width; float expected; };
    for (const auto& c : {Case{1.5f, 0.99f}, Case{-0.2f, 0.0f}, Case{0.4f, 0.4f}})
    {
        SCOPED_TRACE(c.width);
        EngineFixture f;
        f.p.voice = 3;
        f.p.width = c.width;
        f.command(kEngineWaveOsc1);
        EXPECT_FLOAT_EQ(f.p.width, c.expected);
        EXPECT_FLOAT_EQ(f.engine->GetPulseWidth(0, 3), c.expected);
    }
}

TEST(CKleoCommands, FootageAndTransposition)
{
    struct Case { long code; long range; long coarse; int osc; float expected; };
    // Codes 4, 5 and 6 address oscillators 0, 1 and 2. Transposition counts in semitones and
    // multiplies the footage: range 4 on oscillator 1 stands for 2, and 12 semitones double it to
    // 4. In the last case 500 is cut to 71.
    const Case cases[] = {
        {4, 0, 0, 0, 1.0f / 128.0f},
        {4, 7, 0, 0, 0.25f},
        {5, 7, 0, 1, 1.0f},
        {6, 7, 0, 2, 1.0f},
        {5, 4, 12, 1, 4.0f},
        {6, 3, -12, 2, 0.5f},
        {4, 3, 500, 0, static_cast<float>(std::pow(2.0, 71 / 12.0))},  // out-of-range transposition is clamped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " range " << c.range << " coarse " << c.coarse);
        EngineFixture f;
        f.p.voice = 0;
        f.p.range = c.range;
        f.p.coarse = c.coarse;
        f.command(c.code);
        // The stored ratio includes the voice's own detuning, so dividing by it leaves just
        // footage and transposition.
        EXPECT_NEAR(f.engine->GetFrequencyRatio(c.osc, 0) / f.engine->GetDetune(0), c.expected, 1e-5);
    }
}

TEST(CKleoCommands, ArpeggiatorPeriod)
{
    struct Case { long sync; float tempo; float ratio; float period; float expected; float tempoBack; };
    // At 120 bpm a beat lasts 60000 / 120 = 500 ms. A positive ratio divides it, 500 / 0.25 =
    // 2000, and a negative one multiplies it by its size, 500 * 2 = 1000 for -2. A tempo of 0 is
    // replaced by 120 and written back; without sync the given period is taken as it is.
    const Case cases[] = {
        {1, 0.0f, 1.0f, 0.0f, 500.0f, 120.0f},
        {1, 120.0f, -2.0f, 0.0f, 1000.0f, 120.0f},
        {1, 120.0f, 0.25f, 0.0f, 2000.0f, 120.0f},
        {1, 120.0f, -4.0f, 0.0f, 2000.0f, 120.0f},
        {0, 120.0f, 1.0f, 333.0f, 333.0f, 120.0f},
        {1, 120.0f, 0.0f, 0.0f, 500.0f, 120.0f},  // a ratio of 0 keeps the period it had
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tempo << " bpm, ratio " << c.ratio);
        EngineFixture f;
        f.p.sync = c.sync;
        f.p.tempo = c.tempo;
        f.p.ratio = c.ratio;
        f.p.period = c.period;
        f.command(kEngineArpeggiator);
        EXPECT_FLOAT_EQ(f.engine->GetArpPeriod(), c.expected);
        EXPECT_FLOAT_EQ(f.p.tempo, c.tempoBack);
    }
}

TEST(CKleoCommands, DetuneWithoutSpreadOnlyKeepsTheTinyRandomOffset)
{
    EngineFixture f;
    f.p.value = 0.1f;
    f.command(kEngineDetune);
    for (long v = 0; v < 32; ++v)
    {
        EXPECT_GE(f.engine->GetDetune(v), 1.0f);
        EXPECT_LE(f.engine->GetDetune(v), 1.0001f);
        // The two pan gains of a voice add up to 1, so a voice placed to one side gains there what
        // it loses on the other.
        EXPECT_NEAR(f.engine->GetPanGain(0, v) + f.engine->GetPanGain(1, v), 1.0f, 1e-6);
    }
    f.p.value = 1.0f;
    f.command(kEngineDetune);
    // Both start outside the range of possible detunings, so the first voice replaces them.
    float lo = 2, hi = 0;
    for (long v = 0; v < 32; ++v)
    {
        lo = std::min(lo, f.engine->GetDetune(v));
        hi = std::max(hi, f.engine->GetDetune(v));
    }
    EXPECT_GT(hi - lo, 0.03f) << "full spread detunes the voices by up to ~4 %";
}

TEST(CKleoCommands, CallsBeforeInitOrAfterFinDoNothing)
{
    CKleo engine;
    ParamKleo p;
    p.op = kEngineNoteOn;
    p.note = 60;
    engine.Parametrage(&p, kEngineNote);
    EXPECT_EQ(engine.GetPendingNotes(), 0);
    // A result of 1 means refused, here because there is no initialised engine; these arguments
    // are otherwise not the point.
    EXPECT_EQ(engine.ValideConnection(0, 19, 0), 1);
    EXPECT_EQ(engine.GetToucheEnfoncee(0), 0);
    float L[44], R[44];
    // The flag starts at 7 and the buffers are left unset, so the zeros checked below must have
    // been written by the call.
    long count = 44, more = 7;
    engine.SortieEchantillons(L, R, &count, &more);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(L[0], 0.0f);

    p.count = 2;
    ASSERT_EQ(engine.Init(&p), 0);
    engine.Fin();
    engine.Parametrage(&p, kEngineNote);
    EXPECT_EQ(engine.GetPendingNotes(), 0);
    engine.Fin();  // twice is harmless
    EXPECT_FALSE(engine.IsInitialised());
}

TEST(CKleoPatching, ConnectionsAreRangeCheckedAndSlotsCounted)
{
    EngineFixture f;
    CKleo& e = *f.engine;
    // Here the order is source, destination, voice, while GetPatch takes destination, voice, slot.
    // The first five calls each break one limit: voices end at 31, and a negative source or a
    // destination of 69 is refused as well.
    EXPECT_EQ(e.ValideConnection(0, 19, -1), 1);
    EXPECT_EQ(e.ValideConnection(0, 19, 32), 1);
    EXPECT_EQ(e.ValideConnection(99, 16, 0), 1);
    EXPECT_EQ(e.ValideConnection(-1, 16, 0), 1);
    EXPECT_EQ(e.ValideConnection(0, 69, 0), 1);

    // Destination 15 (filter envelope input, one slot) is taken by the fixed patch.
    EXPECT_EQ(e.GetPatch(15, 0, 0), 7);
    // The refused connection must leave the slot's owner, source 7, in place.
    EXPECT_EQ(e.ValideConnection(8, 15, 0), 1);
    EXPECT_EQ(e.GetPatch(15, 0, 0), 7);

    // Six slots, then refusal; the same source may take two slots.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(e.ValideConnection(i < 2 ? 13 : 18, 16, 2), 0) << i;
    EXPECT_EQ(e.ValideConnection(14, 16, 2), 1);
    // Source 13 sits in slots 0 and 1, and one call clears both. The others do not move up: 18
    // stays in slot 2. A source of -1 then empties every slot of this destination for voice 2.
    e.LibereConnectionEntree(16, 13, 2);
    EXPECT_EQ(e.GetPatch(16, 2, 0), -1);
    EXPECT_EQ(e.GetPatch(16, 2, 1), -1);
    EXPECT_EQ(e.GetPatch(16, 2, 2), 18);
    e.LibereConnectionEntree(16, -1, 2);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(e.GetPatch(16, 2, s), -1);

    // A negative destination removes the source everywhere for the voice.
    EXPECT_EQ(e.ValideConnection(12, -1, 4), 0);
    for (long d : {36, 37, 63, 64, 65, 66})
        EXPECT_EQ(e.GetPatch(d, 4, 0), -1) << d;
    // Voice 5 keeps the connection that voice 4 has just lost, so the removal stays within the
    // named voice.
    EXPECT_EQ(e.GetPatch(36, 5, 0), 12);
}

TEST(CKleoPatching, PitchBendSwitchConnectsAndRemovesWhatItMade)
{
    EngineFixture f;
    f.p.op = 1;
    // A range of 1 is an octave, so 2 / 12 is two semitones.
    f.p.bend = 2.0f / 12.0f;
    f.command(kEngineBendRange);
    EXPECT_EQ(f.engine->GetPatch(1, 0, 0), 16);
    EXPECT_EQ(f.engine->GetPatch(5, 0, 0), 16);
    EXPECT_EQ(f.engine->GetPatch(10, 0, 0), 16);
    f.p.op = 0;
    f.command(kEngineBendRange);
    EXPECT_EQ(f.engine->GetPatch(1, 0, 0), -1);
    EXPECT_EQ(f.engine->GetPatch(5, 0, 0), -1);
    EXPECT_EQ(f.engine->GetPatch(10, 0, 0), -1);
}

TEST(CKleoPatching, ModulationRoutingFollowsItsSwitches)
{
    EngineFixture f;
    f.p.modMix = 0.5f;
    f.p.keyOsc2 = 1;
    f.p.keyOsc3 = 1;
    f.p.op = 1;      // filter modulation
    f.p.modOsc = 0;  // no oscillator modulation
    f.command(kEngineModRouting);
    EXPECT_EQ(f.engine->GetPatch(24, 7, 0), 3);
    EXPECT_EQ(f.engine->GetPatch(25, 7, 0), 4);
    EXPECT_EQ(f.engine->GetPatch(14, 7, 0), 10);
    // With oscillator modulation off, destination 0 must stay unconnected although the filter
    // routing is made.
    EXPECT_EQ(f.engine->GetPatch(0, 7, 0), -1);
    f.p.op = 0;
    f.command(kEngineModRouting);
    EXPECT_EQ(f.engine->GetPatch(24, 7, 0), -1);
    EXPECT_EQ(f.engine->GetPatch(14, 7, 0), -1);
}

TEST(CKleoEditorEvents, RecorderEventsReachTheQueueAndTheLocatorTable)
{
    EngineFixture f;
    f.engine->RecordStopped(2, 17, 2, 0.75f);  // no table yet: still queued
    // Recorder 2 belongs to locator 6 and recorder 1 to locator 5, as the later checks show. An
    // unwritten locator reads as 0.
    EXPECT_FLOAT_EQ(f.engine->GetLocator(6), 0.0f) << "nothing is written before the hand-over";
    auto locators = std::make_unique<float[]>(8);
    std::fill(locators.get(), locators.get() + 8, 0.25f);
    f.engine->SetLocatorTable(locators.get());
    locators.reset();  // the editor may free its table: the engine keeps its own
    f.engine->RecordTrigged(1);
    f.engine->RecordStopped(1, -1, 1, 0.5f);
    EXPECT_FLOAT_EQ(f.engine->GetLocator(5), 0.5f);
    EXPECT_FLOAT_EQ(f.engine->GetLocator(0), 0.25f);
    f.engine->SetLocatorTable(nullptr);
    // Without a table the event is still queued, as the fourth one; only the locator write is left
    // out.
    f.engine->RecordStopped(1, -1, 1, 0.9f);
    EXPECT_FLOAT_EQ(f.engine->GetLocator(5), 0.5f) << "a withdrawn hand-over is not written";

    AKMessageQueueItem item;
    // Events come out in the order they went in: the stop of recorder 2, the start of recorder 1,
    // then its two stops. The fifth attempt finds the queue empty and returns false.
    ASSERT_TRUE(f.engine->DequeueEditorEvent(item));
    EXPECT_EQ(item.type, 1);
    EXPECT_EQ(item.recorder, 2);
    EXPECT_EQ(item.argument, 17);
    ASSERT_TRUE(f.engine->DequeueEditorEvent(item));
    EXPECT_EQ(item.type, 0);
    EXPECT_EQ(item.recorder, 1);
    ASSERT_TRUE(f.engine->DequeueEditorEvent(item));
    EXPECT_EQ(item.argument, -1);
    ASSERT_TRUE(f.engine->DequeueEditorEvent(item));
    EXPECT_FALSE(f.engine->DequeueEditorEvent(item));
}

TEST(CKleoPatching, SampleAndHoldValuesAreDrawnAtEveryNoteOn)
{
    EngineFixture f;
    // The seeds are set before the first note, since each note on draws from the source. The
    // second engine below repeats the same calls in the same order, so its first pair can be
    // compared for exact equality.
    f.engine->SeedRandomSource(12345, 67890);
    f.setMode(3);
    f.noteOn(60);
    f.block();
    const float a1 = f.engine->GetSampleAndHold(0, 0), b1 = f.engine->GetSampleAndHold(1, 0);
    EXPECT_NE(a1, 0.0f);
    EXPECT_NE(b1, 0.0f);
    EXPECT_GE(a1, -1.0f);
    EXPECT_LT(a1, 1.0f);
    f.noteOff(60);
    f.noteOn(60);
    f.block();
    EXPECT_NE(f.engine->GetSampleAndHold(0, 0), a1) << "a new pair at the next note on";

    // The same seeds give the same values on another engine.
    EngineFixture g;
    g.engine->SeedRandomSource(12345, 67890);
    g.setMode(3);
    g.noteOn(60);
    g.block();
    EXPECT_EQ(g.engine->GetSampleAndHold(0, 0), a1);
    EXPECT_EQ(g.engine->GetSampleAndHold(1, 0), b1);
}
