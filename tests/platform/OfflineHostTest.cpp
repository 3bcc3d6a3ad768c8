// The offline host against the test synthesizer built as a shared object: loading through each
// entry, identity, events at their frames in host blocks of any size, chunks, time info, what
// the plug-in tells the host, and load failures.
#include "DemoPhrase.h"
#include "KleoOfflineHost.h"
#include "KleoTestPluginProtocol.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace kleo::host;
namespace tp = kleo::testplugin;

namespace
{
// No test here sets a rate, so the frame arithmetic holds only while the host's default is this
// value; the time info test compares the two.
constexpr double kRate = 44100.0;

// The index selects the query operation, the value says what is asked, and opt carries an argument
// for requests that need one. Answers are integers, which is why tempo is asked for in thousandths
// of a bpm.
VstIntPtr query(KleoOfflineHost& host, tp::What what, float opt = 0.0f)
{
    return host.dispatch(effVendorSpecific, tp::kQuery, what, nullptr, opt);
}

// Compares with exact zero, so it needs true silence before the note, not just a low level.
// Returns -1 for a silent buffer, which matches none of the frames tested.
std::int64_t firstSound(const std::vector<float>& x)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return static_cast<std::int64_t>(i);
    return -1;
}

// The two events are in time order as long as off is not before on. The default key 69 is the A of
// 440 Hz, which the frequency check relies on.
std::vector<TimedMidi> note(std::int64_t on, std::int64_t off, int key = 69, int channel = 0)
{
    return {{on, static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key), 100},
            {off, static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0}};
}

struct Loaded
{
    KleoOfflineHost host;
    explicit Loaded(HostOptions options = {}, const char* path = KLEO_TEST_PLUGIN) : host(options)
    {
        // A constructor cannot use the ASSERT macros, because they return from the function. A
        // failed load is therefore recorded as a failure and the test goes on with an unloaded
        // host.
        if (!host.load(path))
            ADD_FAILURE() << host.error();
    }
};
} // namespace

TEST(OfflineHost, LoadsThroughEitherEntryAndReadsTheIdentity)
{
    for (const char* path : {KLEO_TEST_PLUGIN, KLEO_TEST_PLUGIN_MAIN_ONLY})
    {
        SCOPED_TRACE(path);
        KleoOfflineHost host;
        ASSERT_TRUE(host.load(path)) << host.error();
        const AEffect& e = host.aeffect();
        EXPECT_EQ(e.uniqueID, tp::kUniqueId);
        EXPECT_EQ(e.numParams, tp::kParams);
        EXPECT_EQ(e.numPrograms, tp::kPrograms);
        EXPECT_EQ(e.numInputs, 2);
        EXPECT_EQ(e.numOutputs, 2);
        // Compared as a whole, so an extra flag fails the test just as a missing one does.
        EXPECT_EQ(e.flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth);
        EXPECT_EQ(host.effectName(), tp::kName);
        EXPECT_EQ(host.productString(), tp::kName);
        EXPECT_EQ(host.vendorString(), tp::kVendor);
        EXPECT_EQ(host.vendorVersion(), tp::kVendorVersion);
        EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategSynth);
        EXPECT_EQ(host.dispatch(effGetVstVersion), kVstVersion);

        for (VstInt32 i = 0; i < tp::kParams; ++i)
            EXPECT_EQ(host.parameterName(i), tp::kParamNames[i]);
        EXPECT_EQ(host.parameterLabel(1), "s");
        EXPECT_EQ(host.parameterDisplay(0), "0.50");
        // One past the last index: the answer is an empty name, not a leftover of the previous
        // call.
        EXPECT_EQ(host.parameterName(tp::kParams), "");
        EXPECT_EQ(host.programName(), "Init");

        EXPECT_EQ(host.canDo("receiveVstMidiEvent"), 1);
        // A canDo answer of -1 is an explicit no, as distinct from 0, which means the plug-in does
        // not know.
        EXPECT_EQ(host.canDo("receiveVstTimeInfo"), -1);

        // The host went through open, rate, block size and resume; resume asked for MIDI.
        const HostRecords r = host.records();
        // A lower bound, since the plug-in may ask for the version more than once, while MIDI must
        // be requested and resume called exactly once.
        EXPECT_GE(r.calls[audioMasterVersion], 1);
        EXPECT_EQ(r.wantMidi, 1);
        EXPECT_EQ(query(host, tp::kResumes), 1);
        EXPECT_EQ(query(host, tp::kLiveInstances), 1);
    }
}

TEST(OfflineHost, FailedLoadsSayWhyAndLeaveNothingBehind)
{
    struct Case
    {
        const char* name;
        const char* path;
        HostOptions options;
        const char* error;
    };
    // These two options make a good library fail later in the load, once its entry point is found:
    // one host reports version 0, the other reports the product name at which the test plug-in
    // refuses to build.
    HostOptions oldHost;
    oldHost.vstVersion = 0;
    HostOptions failingProduct;
    failingProduct.product = tp::kFailingHostProduct;
    // The rows go further into the load one after another: a file that cannot be opened, a library
    // without an entry point, and an entry point that is called but returns no effect.
    const Case cases[] = {
        {"missing file", "/nonexistent/plugin.so", {}, "cannot open"},
        {"not a plug-in", "/etc/hostname", {}, "cannot open"},
        {"no entry point", KLEO_TEST_PLUGIN_NO_ENTRY, {}, "no VST entry point"},
        {"host answering version 0", KLEO_TEST_PLUGIN, oldHost, "gave no effect"},
        {"instance that fails to build", KLEO_TEST_PLUGIN, failingProduct, "gave no effect"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KleoOfflineHost host(c.options);
        EXPECT_FALSE(host.load(c.path));
        EXPECT_FALSE(host.isLoaded());
        EXPECT_NE(host.error().find(c.error), std::string::npos) << host.error();
    }
    // Nothing of the failed instances lives on, and the next load works.
    Loaded next;
    // The count is 1 for the instance just loaded; one left over from a failed build would make it
    // 2.
    EXPECT_EQ(query(next.host, tp::kLiveInstances), 1);
}

TEST(OfflineHost, InstancesOfOneLibraryLiveSideBySide)
{
    Loaded a, b;
    // Both instances come from the same shared object and share its counter, so either of them
    // sees 2. Their parameters are separate, which the next lines show.
    EXPECT_EQ(query(a.host, tp::kLiveInstances), 2);
    a.host.setParameter(0, 0.9f);
    EXPECT_EQ(b.host.getParameter(0), 0.5f);
    a.host.unload();
    // Unloading one host must not pull the library from under the other, which still has to answer
    // here.
    EXPECT_EQ(query(b.host, tp::kLiveInstances), 1);
    EXPECT_EQ(query(a.host, tp::kLiveInstances), 0) << "an unloaded host answers nothing";
}

TEST(OfflineHost, NoteSoundsFromItsFrameOnward)
{
    // Offsets inside the first block, on its last frame, at the start of the next, further on.
    for (std::int64_t at : {0, 1, 100, 511, 512, 1000, 4321})
    {
        SCOPED_TRACE(at);
        Loaded p;
        const RenderedAudio out = p.host.render(note(at, at + 4000), 12000);
        // Demands the exact frame, so an event rounded to the start of its block or moved by one
        // frame fails. It also relies on the synthesizer giving a nonzero sample at the very first
        // frame of a note.
        EXPECT_EQ(firstSound(out.left), at);
        EXPECT_EQ(firstSound(out.right), at);
        // Leaves out the first 200 frames and the last 200 before the note off at 4000, so only
        // the steady part is measured: 3600 frames, about 36 periods of 440 Hz.
        std::vector<float> held(out.left.begin() + at + 200, out.left.begin() + at + 3800);
        EXPECT_NEAR(kleo::test::zeroCrossingFrequency(held, kRate), 440.0, 1.0);
    }
}

TEST(OfflineHost, AnyBlockSizeRendersTheSameSamples)
{
    std::int64_t length = 0;
    const auto phrase = demoPhrase(kRate, 240.0, 1, &length);
    // The cap bounds the cost of the block size 1 run, which makes one process call per frame. The
    // template argument is spelled out because the literal is an int and length is not.
    const std::int64_t frames = std::min<std::int64_t>(length, 40000);

    Loaded reference;
    const RenderedAudio expected = reference.host.render(phrase, frames);
    // Guards the comparison below: two silent renders would agree as well.
    ASSERT_GT(kleo::test::peak(expected.left), 0.1);
    // 1 puts each event at the start of its own block, 7 and 44 do not divide the default block
    // evenly, and 65536 is more than the 40000 frames at most rendered, so the whole render fits
    // into one block.
    for (int block : {1, 7, 44, 441, 4096, 65536})
    {
        SCOPED_TRACE(block);
        // A new instance for each size, so no voice or position of the previous render carries
        // over.
        Loaded p;
        ASSERT_TRUE(p.host.setBlockSize(block));
        const RenderedAudio out = p.host.render(phrase, frames);
        ASSERT_EQ(out.left.size(), expected.left.size());
        for (std::size_t i = 0; i < out.left.size(); ++i)
        {
            // Exact equality, with no tolerance: block boundaries must not change the arithmetic.
            // ASSERT stops at the first differing frame rather than reporting thousands.
            ASSERT_EQ(out.left[i], expected.left[i]) << "frame " << i;
            ASSERT_EQ(out.right[i], expected.right[i]) << "frame " << i;
        }
    }
}

// The plug-in's inputs as a host hands them: stereo, mono (a null second channel) or silence, and
// in a render each block its own part, silence past the end of what was given.
TEST(OfflineHost, InputsReachThePluginStereoMonoOrSilent)
{
    Loaded p;
    const std::vector<float> a = {0.1f, 0.2f, 0.3f, 0.4f}, b = {-0.5f, -0.6f, -0.7f, -0.8f};
    std::vector<float> left(4), right(4);
    struct Case
    {
        const char* name;
        const float* inLeft;
        const float* inRight;
        VstIntPtr seen;
        std::vector<float> left, right;
    };
    // The seen value is a bit mask of the channels that arrive non-null, 1 for left and 2 for
    // right. With one input the right channel stays null, giving 1; with none the plug-in still
    // gets two buffers, filled with silence, giving 3.
    const Case cases[] = {
        {"stereo", a.data(), b.data(), 3, a, b},
        {"mono", a.data(), nullptr, 1, a, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"none", nullptr, nullptr, 3, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No events are sent, so no note sounds and the output is the input passed through, which
        // allows exact comparison.
        ASSERT_TRUE(p.host.processBlock({}, left.data(), right.data(), 4, c.inLeft, c.inRight));
        EXPECT_EQ(query(p.host, tp::kInputsSeen), c.seen);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }

    // A ramp across blocks of 7: every frame of the input in its place, then silence.
    ASSERT_TRUE(p.host.setBlockSize(7));
    // The values 1 to 30 are exact in float and never zero, so each sample tells its own position
    // and cannot be taken for silence; the negated right channel would reveal swapped channels. In
    // blocks of 7 the input ends inside the fifth block, after frame 29, so that block is part
    // input and part silence.
    HostInput ramp;
    for (int i = 0; i < 30; ++i)
    {
        ramp.left.push_back(static_cast<float>(i + 1));
        ramp.right.push_back(static_cast<float>(-(i + 1)));
    }
    const RenderedAudio out = p.host.render({}, 40, {}, ramp);
    ASSERT_EQ(out.left.size(), 40u);
    for (std::size_t i = 0; i < 40; ++i)
    {
        EXPECT_EQ(out.left[i], i < 30 ? static_cast<float>(i + 1) : 0.0f) << i;
        EXPECT_EQ(out.right[i], i < 30 ? -static_cast<float>(i + 1) : 0.0f) << i;
    }
    // An empty right vector means mono here. The render reads its input from the start again, so
    // frame 9 holds 10, in the second block of this call.
    const RenderedAudio mono = p.host.render({}, 10, {}, HostInput{ramp.left, {}});
    EXPECT_EQ(mono.left[9], 10.0f);
    EXPECT_EQ(mono.right[9], 0.0f);
    EXPECT_EQ(query(p.host, tp::kInputsSeen), 1);
}

TEST(OfflineHost, NoteOffStartsTheReleaseAtItsFrame)
{
    Loaded p;
    // Release parameter 0.1 gives a time constant of 0.105 s.
    const std::int64_t off = 22050;
    const RenderedAudio out = p.host.render(note(0, off), 2 * 44100);
    // A window of 441 frames, or 10 ms, spans about four periods of the note, enough for a steady
    // level but short against the release.
    const auto window = static_cast<std::size_t>(kRate * 0.01);
    auto levelAt = [&](std::int64_t frame) {
        return kleo::test::rms(out.left, static_cast<std::size_t>(frame), static_cast<std::size_t>(frame) + window);
    };
    // The window ends one frame before the note off, so none of the release is in it.
    const double held = levelAt(off - static_cast<std::int64_t>(window) - 1);
    EXPECT_NEAR(levelAt(off - static_cast<std::int64_t>(window) - 2000) / held, 1.0, 0.01) << "steady while held";
    // The window is centred one time constant after the note off: 0.105 * 44100 gives 4630 frames,
    // less half a window of 220. An exponential release has fallen to 1/e, about 0.37 of the held
    // level, by then.
    const double afterOneTau = levelAt(off + static_cast<std::int64_t>(0.105 * kRate) - static_cast<std::int64_t>(window / 2));
    EXPECT_NEAR(afterOneTau / held, std::exp(-1.0), 0.03);
    // One second after the note off is about 9.5 time constants, which leaves some 0.00007 of the
    // level, under the limit.
    EXPECT_LT(kleo::test::peak(out.left, static_cast<std::size_t>(off + kRate), out.left.size()), 1.0e-4);
}

TEST(OfflineHost, ChunkMovesTheWholeStateToAnotherInstance)
{
    Loaded a;
    a.host.setParameter(0, 0.8f);
    a.host.setParameter(2, 0.75f);
    a.host.setProgramName("Bright Lead");
    const std::vector<std::uint8_t> chunk = a.host.getChunk();
    ASSERT_EQ(chunk.size(), sizeof(tp::Chunk));

    Loaded b;
    EXPECT_EQ(b.host.setChunk(chunk), 1);
    EXPECT_EQ(b.host.getChunk(), chunk);
    EXPECT_EQ(b.host.programName(), "Bright Lead");
    EXPECT_EQ(b.host.getParameter(2), 0.75f);

    // Rendering with both instances shows that the restored state is in use for the sound and is
    // not just handed back by getChunk.
    const auto events = note(100, 9000, 60);
    const RenderedAudio fromA = a.host.render(events, 12000);
    const RenderedAudio fromB = b.host.render(events, 12000);
    EXPECT_EQ(fromA.left, fromB.left);
    // Without this, two silent renders would pass the comparison above.
    EXPECT_GT(kleo::test::peak(fromA.left), 0.0);

    // A chunk the plug-in does not recognise changes nothing.
    Loaded c;
    // The whole chunk is kept, so a partial change made before a refusal would show up in the
    // comparison at the end.
    const std::vector<std::uint8_t> before = c.host.getChunk();
    std::vector<std::uint8_t> wrongMagic = chunk;
    // Flipping the bits makes the byte differ whatever its value was. The next case keeps the
    // contents but drops one byte, so size and contents are tested apart.
    wrongMagic[0] ^= 0xFF;
    const std::vector<std::uint8_t> shorter(chunk.begin(), chunk.end() - 1);
    EXPECT_EQ(c.host.setChunk(wrongMagic), 0);
    EXPECT_EQ(c.host.setChunk(shorter), 0);
    EXPECT_EQ(c.host.setChunk({}), 0);
    EXPECT_EQ(c.host.getChunk(), before);
}

TEST(OfflineHost, TimeInfoCarriesTempoPositionAndValidFlags)
{
    HostOptions options;
    options.tempo = 96.5;
    options.blockSize = 256;
    Loaded p(options);
    std::vector<float> l(256), r(256);

    ASSERT_TRUE(p.host.processBlock({}, l.data(), r.data(), 256));
    const VstInt32 flags = static_cast<VstInt32>(query(p.host, tp::kTimeFlags));
    for (VstInt32 bit : {kVstTempoValid, kVstPpqPosValid, kVstBarsValid, kVstTimeSigValid, kVstTransportPlaying})
        EXPECT_TRUE(flags & bit) << bit;
    EXPECT_TRUE(flags & kVstTransportChanged) << "first block";
    EXPECT_EQ(query(p.host, tp::kTempoMilli), 96500);
    EXPECT_EQ(query(p.host, tp::kSamplePos), 0);

    p.host.setTempo(140.25);
    ASSERT_TRUE(p.host.processBlock({}, l.data(), r.data(), 200));
    EXPECT_EQ(query(p.host, tp::kTempoMilli), 140250);
    // The position is that of the block's first frame: the first block ran for 256 frames, and the
    // 200 of this one are not counted yet.
    EXPECT_EQ(query(p.host, tp::kSamplePos), 256);
    EXPECT_FALSE(query(p.host, tp::kTimeFlags) & kVstTransportChanged);

    // A block of no frames is accepted and moves the announced time on to the end of the previous
    // block, 256 + 200 = 456, without advancing further.
    ASSERT_TRUE(p.host.processBlock({}, l.data(), r.data(), 0));
    const VstTimeInfo t = p.host.timeInfo();
    EXPECT_EQ(t.samplePos, 456.0);
    // The position in quarters adds up block by block, each at the tempo it ran with. Computing it
    // as 456 frames at the current tempo would give a wrong value after a change.
    EXPECT_NEAR(t.ppqPos, 256 / kRate * 96.5 / 60 + 200 / kRate * 140.25 / 60, 1e-12);
    EXPECT_EQ(t.timeSigNumerator, 4);
    EXPECT_EQ(t.sampleRate, kRate);

    // Shorter blocks are fine, as the 200 above shows, but a longer one is refused, because the
    // plug-in was promised no more than 256 frames.
    EXPECT_FALSE(p.host.processBlock({}, l.data(), r.data(), 257)) << "more than the block size";
}

TEST(OfflineHost, TempoChangesOfARenderApplyAtBlockStarts)
{
    HostOptions options;
    options.blockSize = 100;
    Loaded p(options);
    // A change inside a block is announced with the next block.
    p.host.render({}, 250, {{0, 100.0}, {150, 150.0}});
    // The blocks start at 0, 100 and 200. The change at 150 falls inside the second, so the third,
    // 50 frames long, is the first to announce it.
    EXPECT_EQ(query(p.host, tp::kTempoMilli), 150000);
    EXPECT_EQ(query(p.host, tp::kSamplePos), 200);
    // All 200 frames before the last block count at 100 bpm, including the 50 after the requested
    // change.
    EXPECT_NEAR(p.host.timeInfo().ppqPos, 200 / kRate * 100 / 60, 1e-12) << "position at the last block";
}

TEST(OfflineHost, RecordsAutomationEditGesturesAndDisplayUpdates)
{
    Loaded p;
    // Drops the calls made during loading, so the exact counts below belong to the two requests
    // alone.
    p.host.clearRecords();
    // The value travels in opt. The plug-in wraps one automation of parameter 0 in a begin and an
    // end edit, and the last check shows that its own parameter moved too.
    EXPECT_EQ(query(p.host, tp::kAutomateVolume, 0.25f), 1);
    EXPECT_EQ(query(p.host, tp::kSizeWindow), 1);
    const HostRecords r = p.host.records();
    ASSERT_EQ(r.automations.size(), 1u);
    EXPECT_EQ(r.automations[0].index, 0);
    EXPECT_EQ(r.automations[0].value, 0.25f);
    EXPECT_EQ(r.beginEdits, std::vector<std::int32_t>{0});
    EXPECT_EQ(r.endEdits, std::vector<std::int32_t>{0});
    EXPECT_EQ(r.updateDisplays, 1);
    ASSERT_EQ(r.sizeWindows.size(), 1u);
    EXPECT_EQ(r.sizeWindows[0], (std::pair<std::int32_t, std::int32_t>(300, 200)));
    EXPECT_EQ(p.host.getParameter(0), 0.25f);
}

TEST(OfflineHost, HostVendorReachesTheBaseDetectionAndEditorRouting)
{
    struct Case
    {
        const char* vendor;
        VstIntPtr standalone, audioUnit, mouse;
    };
    // Under the maker's hosts the mouse request reaches the editor's alternative operation,
    // which answers 1000 plus the truncated option.
    const Case cases[] = {
        {"Kleo Tools", 0, 0, 1},
        {"", 0, 0, 1},
        {"VelmontStandalone", 1, 0, 1007},
        {"VelmontAudioUnit", 0, 1, 1007},
        {"VelmontAudioUnit2", 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vendor);
        HostOptions options;
        // Has to be set before the load, since the two flags and the editor routing queried below
        // depend on the vendor the plug-in is told.
        options.vendor = c.vendor;
        Loaded p(options);
        EXPECT_EQ(query(p.host, tp::kStandaloneFlag), c.standalone);
        EXPECT_EQ(query(p.host, tp::kAudioUnitFlag), c.audioUnit);
        // The option 7.6 is cut to 7, giving 1007 under the two recognised vendors and 1
        // elsewhere. The last row adds a digit to a recognised name, so matching a prefix would
        // fail.
        EXPECT_EQ(p.host.dispatch(effEditMouse, 10, 20, nullptr, 7.6f), c.mouse);

        // The plug-in hands back a pointer to its own rectangle; the caller reads it and does not
        // free it.
        ERect* rect = nullptr;
        ASSERT_EQ(p.host.dispatch(effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->bottom, 100);
        EXPECT_EQ(rect->right, 200);
        // Only the address matters: it serves as a window handle that is not null, and no real
        // window is needed.
        int window = 0;
        EXPECT_EQ(p.host.dispatch(effEditOpen, 0, 0, &window), 1);
        p.host.dispatch(effEditIdle);
        p.host.dispatch(effEditClose);
        EXPECT_EQ(p.host.dispatch(effVendorSpecific, kleoFourCC('s', 't', 'C', 'A'), 0, nullptr, 1.0f), 0);
    }
}

TEST(OfflineHost, BaseDefaultsAndFailuresThroughTheRecord)
{
    Loaded p;
    p.host.dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(p.host.dispatch(effGetProgram), 1);
    // The program count is one past the last valid index; the request is ignored and program 1
    // stays current.
    p.host.dispatch(effSetProgram, 0, tp::kPrograms);
    EXPECT_EQ(p.host.dispatch(effGetProgram), 1);
    ASSERT_TRUE(p.host.setBlockSize(333));
    EXPECT_EQ(query(p.host, tp::kBaseBlockSize), 333);
    EXPECT_EQ(query(p.host, tp::kOwnLongCalls), 0) << "a long-argument overload was reached";

    VstPinProperties pin{};
    // Optional requests that the test plug-in does not answer itself come back as 0 from the base
    // class.
    EXPECT_EQ(p.host.dispatch(effGetOutputProperties, 0, 0, &pin), 0);
    char name[64] = {};
    EXPECT_EQ(p.host.dispatch(effGetProgramNameIndexed, 0, 0, name), 0);

    // An exception inside the plug-in answers 0, and the instance goes on working.
    EXPECT_EQ(query(p.host, tp::kThrow), 0);
    // A render after the exception shows that it left the instance able to take events and make
    // sound.
    const RenderedAudio out = p.host.render(note(0, 1000), 2000);
    EXPECT_GT(kleo::test::peak(out.left), 0.0);
}
