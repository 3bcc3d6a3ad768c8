// WAV files written by the render tool: exact float round trip, 16-bit conversion with
// clipping, the header fields, and damaged files on reading.
#include "WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace kleo::host;
namespace fs = std::filesystem;

namespace
{
class WavFileTest : public ::testing::Test
{
protected:
    fs::path dir;

    void SetUp() override
    {
        // The test's name keeps the tests apart; the seed adds to that only when it differs
        // between runs.
        dir = fs::temp_directory_path() /
              ("kleo-wav-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A file that cannot be opened gives an empty vector, so callers check the size before reading
    // at an offset.
    std::vector<std::uint8_t> bytesOf(const fs::path& p)
    {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // The stream closes on return, so a read that follows sees all the bytes.
    void writeBytes(const fs::path& p, const std::vector<std::uint8_t>& b)
    {
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
};

// Left is a sine of at most 0.9 and right rises from -0.5 to just below 0.5, so neither clips in
// 16 bits. The rate is taken unchecked, which lets a test build audio with a rate of zero.
RenderedAudio ramp(std::size_t frames, double rate)
{
    RenderedAudio a;
    a.sampleRate = rate;
    for (std::size_t i = 0; i < frames; ++i)
    {
        a.left.push_back(std::sin(0.01f * static_cast<float>(i)) * 0.9f);
        a.right.push_back(-0.5f + static_cast<float>(i) / static_cast<float>(frames));
    }
    return a;
}

// Copies the bytes because a field may lie at an offset unsuited to a direct 32-bit read, such as
// 46 or 54. They are taken in the host's order, which matches the file's on a little-endian
// machine. All four bytes must exist.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint16_t v;
    std::memcpy(&v, &b[at], 2);
    return v;
}
} // namespace

TEST_F(WavFileTest, FloatFilesKeepEverySampleAndDescribeThemselves)
{
    const RenderedAudio audio = ramp(1001, 48000.0);
    const fs::path p = dir / "f.wav";
    std::string error;
    ASSERT_TRUE(WavFile::write(p, audio, WavFormat::Float32, error)) << error;

    const auto b = bytesOf(p);
    // The header is 12 bytes of RIFF and WAVE, 8 + 18 of format, 8 + 4 of fact and 8 of data
    // header, 58 in all. A frame is two floats, 8 bytes.
    ASSERT_EQ(b.size(), 58u + 1001 * 8);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF length leaves out its own identifier and length field.
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    EXPECT_EQ(u16(b, 20), 3) << "IEEE float";
    EXPECT_EQ(u16(b, 22), 2);
    EXPECT_EQ(u32(b, 24), 48000u);
    EXPECT_EQ(u32(b, 28), 48000u * 8);
    EXPECT_EQ(u16(b, 34), 32);
    // The format body starts at 20 and is 18 bytes long, so the next chunk begins at 38. Its frame
    // count is at 46, and the data length at 54.
    EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 42), "fact");
    EXPECT_EQ(u32(b, 46), 1001u);
    EXPECT_EQ(u32(b, 54), 1001u * 8);

    RenderedAudio back;
    ASSERT_TRUE(WavFile::read(p, back, error)) << error;
    EXPECT_EQ(back.sampleRate, 48000.0);
    // Compared without a tolerance: float samples are stored unchanged.
    EXPECT_EQ(back.left, audio.left);
    EXPECT_EQ(back.right, audio.right);
}

TEST_F(WavFileTest, SixteenBitFilesClipAndSilenceNaN)
{
    RenderedAudio audio = ramp(500, 44100.0);
    audio.left[0] = 1.7f;
    audio.left[1] = -3.0f;
    audio.left[2] = std::nanf("");
    audio.left[3] = INFINITY;
    const fs::path p = dir / "i.wav";
    std::string error;
    ASSERT_TRUE(WavFile::write(p, audio, WavFormat::Pcm16, error)) << error;
    const auto b = bytesOf(p);
    // Here the header is 12 + 8 + 16 + 8 bytes: a 16-byte format body and no fact chunk.
    ASSERT_EQ(b.size(), 44u + 500 * 4);
    EXPECT_EQ(u16(b, 20), 1) << "PCM";
    EXPECT_EQ(u16(b, 34), 16);

    RenderedAudio back;
    ASSERT_TRUE(WavFile::read(p, back, error)) << error;
    // Exactly 1.0 comes back, so reading undoes the writer's scale at full level.
    EXPECT_EQ(back.left[0], 1.0f);
    EXPECT_EQ(back.left[1], -1.0f);
    EXPECT_EQ(back.left[2], 0.0f);
    EXPECT_EQ(back.left[3], 1.0f);
    for (std::size_t i = 4; i < audio.left.size(); ++i)
    {
        // Half a step of 1/32767 is the most that rounding to nearest can lose; cutting the
        // fraction off could lose nearly a whole step and fail. The 1e-7 is room for float
        // arithmetic.
        ASSERT_NEAR(back.left[i], audio.left[i], 0.5 / 32767 + 1e-7) << i;
        ASSERT_NEAR(back.right[i], audio.right[i], 0.5 / 32767 + 1e-7) << i;
    }
}

TEST_F(WavFileTest, UnusableInputAndDamagedFilesAreErrors)
{
    std::string error;
    RenderedAudio uneven = ramp(10, 44100.0);
    // Leaves ten samples on the left and nine on the right.
    uneven.right.pop_back();
    EXPECT_FALSE(WavFile::write(dir / "u.wav", uneven, WavFormat::Float32, error));
    RenderedAudio noRate = ramp(10, 0.0);
    EXPECT_FALSE(WavFile::write(dir / "r.wav", noRate, WavFormat::Float32, error));
    // The writer does not create a missing directory.
    EXPECT_FALSE(WavFile::write(dir / "missing" / "x.wav", ramp(10, 44100.0), WavFormat::Float32, error));

    const fs::path good = dir / "g.wav";
    ASSERT_TRUE(WavFile::write(good, ramp(64, 44100.0), WavFormat::Pcm16, error));
    const auto b = bytesOf(good);

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::size_t frames;
    };
    // Works on a copy, so each patched case differs from the good file in a single byte.
    auto patched = [&b](std::size_t at, std::uint8_t v) {
        auto c = b;
        c[at] = v;
        return c;
    };
    // The good file has 44 + 64 * 4 = 300 bytes. Offset 43 is the top byte of the data length,
    // which turns 256 into 0x7F000100. Two bytes cut from the end leave 254 bytes of data, 63
    // whole frames and half of one.
    const Case cases[] = {
        {"truncated header", {b.begin(), b.begin() + 20}, false, 0},
        {"not RIFF", patched(0, 'X'), false, 0},
        {"format chunk too short", patched(16, 8), false, 0},
        {"24-bit", patched(34, 24), false, 0},
        {"three channels", patched(22, 3), false, 0},
        {"no data chunk", {b.begin(), b.begin() + 36}, false, 0},
        // A data length larger than the file is taken as what is there.
        {"data length too large", patched(43, 0x7F), true, 64},
        {"data cut in the middle of a frame", {b.begin(), b.end() - 2}, true, 63},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path p = dir / "case.wav";
        writeBytes(p, c.bytes);
        RenderedAudio back;
        // Without this a message left by an earlier case could satisfy the check for one below.
        error.clear();
        EXPECT_EQ(WavFile::read(p, back, error), c.ok) << error;
        if (c.ok)
        {
            EXPECT_EQ(back.left.size(), c.frames);
        }
        else
        {
            EXPECT_FALSE(error.empty());
        }
    }
}
