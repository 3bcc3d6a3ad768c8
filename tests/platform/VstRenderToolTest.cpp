// The render tool as a user runs it: the test synthesizer rendered to a WAV file from the
// built-in phrase or a MIDI file, with chunks in and out, and its exit status on failures.
#include "KleoTestPluginProtocol.h"
#include "Spectrum.h"
#include "WavFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kleo::host;
namespace tp = kleo::testplugin;

namespace
{
// Each test runs the tool through the shell in a scratch directory of its own and judges it by
// what a user can see: the exit status and the files left behind.
class VstRenderTool : public ::testing::Test
{
protected:
    // Named after the running test in SetUp, so the tests of this fixture do not overwrite each
    // other's files.
    fs::path dir;

    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              (std::string("kleo-render-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Also succeeds when the directory is already there, as after a run that was killed before
        // TearDown.
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Single quotes keep the shell from splitting a path at spaces or expanding characters in it.
    // The string itself must hold no single quote, which would end the quoting early.
    static std::string quoted(const std::string& s) { return "'" + s + "'"; }

    // Arguments go to the shell as they stand, so callers quote each path. The statuses expected
    // in these tests lie between 0 and 5; a tool ended by a signal gives -1 here, or a value above
    // 128 from the shell, and so cannot pass for one of them.
    int run(const std::string& arguments)
    {
        // The order of the redirections matters: 2>&1 comes last so that error output follows
        // standard output into the file. Each run replaces the text of the one before.
        const std::string command = quoted(KLEO_VST_RENDER) + " " + arguments + " >" +
                                    quoted((dir / "stdout.txt").string()) + " 2>&1";
        // The result is a wait status, not the exit status: on Linux an exit with 5 comes back as
        // 0x0500, hence the macros below.
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A failed read is recorded but does not stop the test, because gtest's ASSERT macros cannot
    // be used in a function that returns a value.
    RenderedAudio readWav(const fs::path& p)
    {
        RenderedAudio audio;
        std::string error;
        EXPECT_TRUE(WavFile::read(p.string(), audio, error)) << error;
        return audio;
    }
};
} // namespace

TEST_F(VstRenderTool, RendersTheBuiltInPhraseToANonSilentWav)
{
    const fs::path out = dir / "phrase.wav";
    ASSERT_EQ(run(quoted(KLEO_TEST_PLUGIN) + " " + quoted(out.string()) + " --tempo 240 --tail 1 --require-sound"), 0);
    const RenderedAudio audio = readWav(out);
    // No --rate was given, so this is the tool's default.
    EXPECT_EQ(audio.sampleRate, 44100.0);
    // Four bars at 240 bpm are 4 seconds; the tail adds one.
    EXPECT_NEAR(static_cast<double>(audio.left.size()), 5.0 * 44100, 0.1 * 44100);
    // Checks the samples themselves, so the test does not lean on --require-sound alone.
    EXPECT_GT(kleo::test::peak(audio.left), 0.05);
    // The last 2000 samples are about 45 ms at 44100 Hz, well inside the one-second tail.
    EXPECT_LT(kleo::test::peak(audio.left, audio.left.size() - 2000, audio.left.size()), 1e-3) << "tail decays";
}

// The division 0x01E0 is 480. The first delta, 0x60, is 96 ticks; the second, 0x83 0x60, is a
// variable-length number, 3 * 128 + 96 = 480, which puts the note-off at tick 576. A quarter lasts
// 0.5 s, so tick 96 falls at 0.1 s.
TEST_F(VstRenderTool, RendersAMidiFileAtItsTimes)
{
    // Format 0, 480 ticks per quarter at the default 120 bpm: A4 from tick 96 (0.1 s) to
    // tick 576 (0.6 s).
    const std::vector<std::uint8_t> midi = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
        'M', 'T', 'r', 'k', 0, 0, 0, 13,
        0x60, 0x90, 69, 100,
        0x83, 0x60, 0x80, 69, 0,
        0x00, 0xFF, 0x2F, 0x00};
    const fs::path mid = dir / "a4.mid";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool opens it.
    std::ofstream(mid, std::ios::binary).write(reinterpret_cast<const char*>(midi.data()),
                                                static_cast<std::streamsize>(midi.size()));
    const fs::path out = dir / "a4.wav";
    ASSERT_EQ(run(quoted(KLEO_TEST_PLUGIN) + " " + quoted(out.string()) + " --midi " + quoted(mid.string()) +
                  " --rate 48000 --block 100 --seconds 1 --pcm16"),
              0);
    const RenderedAudio audio = readWav(out);
    EXPECT_EQ(audio.sampleRate, 48000.0);
    // Must hold before going on, since the held note is cut out by fixed positions below.
    ASSERT_EQ(audio.left.size(), 48000u);
    std::size_t first = 0;
    // The size test ends the search in a silent file; first is then 48000 and fails the upper
    // bound below.
    while (first < audio.left.size() && audio.left[first] == 0.0f)
        ++first;
    // The first sample of the note is tiny and may round to zero in 16 bits.
    EXPECT_GE(first, 4800u);
    EXPECT_LE(first, 4802u);
    // The note covers samples 4800 to 28800. This range stays inside it, clear of onset and
    // release, and holds about 200 periods of 440 Hz.
    const std::vector<float> held(audio.left.begin() + 6000, audio.left.begin() + 28000);
    EXPECT_NEAR(kleo::test::zeroCrossingFrequency(held, 48000.0), 440.0, 1.0);
}

TEST_F(VstRenderTool, ChunksGoOutAndComeBackIn)
{
    const fs::path saved = dir / "state.bin";
    ASSERT_EQ(run(quoted(KLEO_TEST_PLUGIN) + " " + quoted((dir / "a.wav").string()) +
                  " --seconds 0.1 --chunk-out " + quoted(saved.string())),
              0);
    // The file is the bare struct with nothing around it, which is why it can be read straight
    // into a Chunk below.
    ASSERT_EQ(fs::file_size(saved), sizeof(tp::Chunk));

    // The same state with the volume at zero renders silence, which --require-sound reports.
    tp::Chunk chunk;
    std::ifstream(saved, std::ios::binary).read(reinterpret_cast<char*>(&chunk), sizeof(chunk));
    chunk.params[0] = 0.0f;
    const fs::path muted = dir / "muted.bin";
    std::ofstream(muted, std::ios::binary).write(reinterpret_cast<const char*>(&chunk), sizeof(chunk));
    EXPECT_EQ(run(quoted(KLEO_TEST_PLUGIN) + " " + quoted((dir / "b.wav").string()) +
                  " --seconds 2 --require-sound --chunk-in " + quoted(muted.string())),
              5);
    // The WAV is written even though the run ended with status 5, and its silence is exact.
    EXPECT_EQ(kleo::test::peak(readWav(dir / "b.wav").left), 0.0);
}

TEST_F(VstRenderTool, PlaysAnInputFileOrTheBuiltInInputIntoThePlugin)
{
    // Half a second of a stereo ramp at 48 kHz; the test synthesizer adds its inputs to its
    // outputs, and with its volume at zero only the input is heard.
    RenderedAudio in;
    in.sampleRate = 48000.0;
    for (int i = 0; i < 24000; ++i)
    {
        // The right channel has the opposite sign and half the slope, so swapped or mixed channels
        // show in the comparisons below.
        in.left.push_back(static_cast<float>(i) / 24000.0f);
        in.right.push_back(-static_cast<float>(i) / 48000.0f);
    }
    const fs::path wav = dir / "in.wav";
    std::string error;
    // Float samples, so the output can be compared for equality instead of within a rounding
    // error.
    ASSERT_TRUE(WavFile::write(wav.string(), in, WavFormat::Float32, error)) << error;
    tp::Chunk chunk{};
    chunk.magic = tp::kChunkMagic;
    const fs::path muted = dir / "muted.bin";
    std::ofstream(muted, std::ios::binary).write(reinterpret_cast<const char*>(&chunk), sizeof(chunk));

    const fs::path out = dir / "out.wav";
    ASSERT_EQ(run(quoted(KLEO_TEST_PLUGIN) + " " + quoted(out.string()) + " --input " + quoted(wav.string()) +
                  " --seconds 1 --block 1000 --chunk-in " + quoted(muted.string())),
              0);
    const RenderedAudio audio = readWav(out);
    EXPECT_EQ(audio.sampleRate, 48000.0);  // the file's rate
    ASSERT_EQ(audio.left.size(), 48000u);
    // Sample 12345 lies inside a block of 1000, not at its edge.
    EXPECT_EQ(audio.left[12345], in.left[12345]);
    EXPECT_EQ(audio.right[23999], in.right[23999]);
    // The input ends after 24000 samples and is not repeated for the rest of the second.
    EXPECT_EQ(audio.left[24000], 0.0f);

    // The built-in input lasts as long as the render: the phrase and its tail.
    ASSERT_EQ(run(quoted(KLEO_TEST_PLUGIN) + " " + quoted(out.string()) +
                  " --input-demo --tempo 240 --tail 1 --require-sound --chunk-in " + quoted(muted.string())),
              0);
    const RenderedAudio demo = readWav(out);
    EXPECT_NEAR(static_cast<double>(demo.left.size()), 5.0 * 44100, 0.1 * 44100);
    const std::size_t end = demo.left.size();
    // The last half second lies in the tail, where the phrase alone has died away; sound here
    // shows that the input still runs.
    EXPECT_GT(kleo::test::rms(demo.left, end - 22050, end), 0.02);
    EXPECT_GT(kleo::test::rms(demo.right, end - 22050, end), 0.02);
    EXPECT_NE(demo.left, demo.right);
    EXPECT_LT(kleo::test::peak(demo.left), 1.0);

    // Input failures.
    EXPECT_EQ(run(quoted(KLEO_TEST_PLUGIN) + " " + quoted(out.string()) + " --input " + quoted(wav.string()) +
                  " --rate 44100"),
              1);
    // The two ways of giving an input exclude each other.
    EXPECT_EQ(run(quoted(KLEO_TEST_PLUGIN) + " " + quoted(out.string()) + " --input " + quoted(wav.string()) +
                  " --input-demo"),
              1);
    // A file that cannot be read has its own status, apart from the contradictory arguments above.
    EXPECT_EQ(run(quoted(KLEO_TEST_PLUGIN) + " " + quoted(out.string()) + " --input " +
                  quoted((dir / "none.wav").string())),
              3);
}

TEST_F(VstRenderTool, FailuresEndWithTheirOwnStatus)
{
    const std::string plugin = quoted(KLEO_TEST_PLUGIN);
    const std::string out = quoted((dir / "x.wav").string());
    struct Case
    {
        const char* name;
        std::string arguments;
        int status;
    };
    // The status tells the stage that failed: 1 the command line, 2 loading the plug-in, 3 reading
    // an input file, 4 writing the output. The last row names a directory that was not created.
    const Case cases[] = {
        {"no arguments", "", 1},
        {"one argument", plugin, 1},
        {"unknown option", plugin + " " + out + " --loud", 1},
        {"rate out of range", plugin + " " + out + " --rate 5", 1},
        {"channel not a number", plugin + " " + out + " --channel two", 1},
        {"option without value", plugin + " " + out + " --block", 1},
        {"missing plug-in", quoted((dir / "none.so").string()) + " " + out, 2},
        {"library without entry", quoted(KLEO_TEST_PLUGIN_NO_ENTRY) + " " + out, 2},
        {"missing MIDI file", plugin + " " + out + " --midi " + quoted((dir / "none.mid").string()), 3},
        {"missing chunk file", plugin + " " + out + " --chunk-in " + quoted((dir / "none.bin").string()), 3},
        {"unwritable output", plugin + " " + quoted((dir / "no" / "x.wav").string()) + " --seconds 0.1", 4},
    };
    for (const Case& c : cases)
    {
        // Names the row in a failure message; EXPECT lets the remaining rows run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.arguments), c.status);
    }
}
