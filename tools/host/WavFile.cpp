/*
 * Converts between stereo float audio in memory and the bytes of a WAV file. write checks the
 * audio, builds the complete file image in a buffer and stores it in one call. read loads the
 * whole file, walks its chunks to find the format and the samples, and only then decodes. Neither
 * keeps state between calls; both return false with a message in error on failure, and read leaves
 * the caller's audio untouched until all its checks have passed.
 */
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

namespace kleo::host
{
namespace
{
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint64_t kMaxReadBytes = 1ull << 31;

// WAV fields are stored low byte first, whatever the byte order of the machine: 0x1234 becomes
// 0x34 0x12.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Writes exactly four characters and no terminator, so a shorter name must be padded with spaces,
// as in "fmt ".
void putTag(std::vector<std::uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

std::int16_t toPcm16(float x)
{
    // This test comes first because clamp would pass a NaN on, and lround has no defined result
    // for one.
    if (std::isnan(x))
        return 0;
    const float clipped = std::clamp(x, -1.0f, 1.0f);
    // The scale is the same on both sides of zero: 1.0 gives 32767, -1.0 gives -32767, and -32768
    // is never produced. Halves round away from zero, so 0.5 (16383.5) becomes 16384.
    return static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
}
} // namespace

bool WavFile::write(const std::string& path, const RenderedAudio& audio, WavFormat format,
                    std::string& error)
{
    // The sample loop indexes both channels by the length of the left one.
    if (audio.left.size() != audio.right.size())
    {
        error = "left and right channels differ in length";
        return false;
    }
    // Written as a negated range so that a NaN fails as well. The limits also keep the rate and
    // the byte rate within 32 bits.
    if (!(audio.sampleRate >= 1.0 && audio.sampleRate <= 1.0e7))
    {
        error = "unusable sample rate";
        return false;
    }
    const bool isFloat = format == WavFormat::Float32;
    const std::uint32_t bytesPerSample = isFloat ? 4 : 2;
    const std::uint64_t frames = audio.left.size();
    const std::uint64_t dataBytes = frames * 2 * bytesPerSample;
    // PCM takes 12 bytes for RIFF and WAVE, 24 for the format chunk and 8 for the data chunk's
    // header. Float adds 2 for the extension size and 12 for the fact chunk. These totals must
    // match what is written below, since the RIFF size is derived from them.
    const std::uint32_t headerBytes = isFloat ? 58 : 44;
    if (dataBytes + headerBytes > std::numeric_limits<std::uint32_t>::max())
    {
        error = "too long for a WAV file";
        return false;
    }
    const auto rate = static_cast<std::uint32_t>(std::lround(audio.sampleRate));

    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(headerBytes + dataBytes));
    putTag(out, "RIFF");
    // The RIFF size leaves out the tag and the size field themselves: 100 frames of 16-bit stereo
    // are 400 data bytes, giving 44 - 8 + 400 = 436.
    put32(out, static_cast<std::uint32_t>(headerBytes - 8 + dataBytes));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, isFloat ? 18 : 16);
    put16(out, isFloat ? kFormatFloat : kFormatPcm);
    put16(out, 2);
    put32(out, rate);
    // Bytes per second, then bytes per frame and bits per sample: 176400, 4 and 16 for 16-bit
    // audio at 44100 Hz.
    put32(out, rate * 2 * bytesPerSample);
    put16(out, static_cast<std::uint16_t>(2 * bytesPerSample));
    put16(out, static_cast<std::uint16_t>(8 * bytesPerSample));
    if (isFloat)
    {
        put16(out, 0);   // no extension
        putTag(out, "fact");   // non-PCM files say how many frames they hold
        put32(out, 4);
        put32(out, static_cast<std::uint32_t>(frames));
    }
    putTag(out, "data");
    put32(out, static_cast<std::uint32_t>(dataBytes));
    for (std::size_t i = 0; i < frames; ++i)
    {
        for (float x : {audio.left[i], audio.right[i]})
        {
            if (isFloat)
            {
                std::uint32_t bits;
                // The bit pattern is copied, not converted, so float files keep values beyond full
                // scale and NaNs unchanged.
                std::memcpy(&bits, &x, 4);
                put32(out, bits);
            }
            else
                put16(out, static_cast<std::uint16_t>(toPcm16(x)));
        }
    }

    // The file is opened only after the checks have passed, so refused audio leaves an existing
    // file at this path as it was.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file || !file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size())))
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WavFile::read(const std::string& path, RenderedAudio& audio, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    file.seekg(0, std::ios::end);
    const auto size = static_cast<std::streamoff>(file.tellg());
    // Twelve bytes cover the RIFF tag, size and WAVE tag compared below. A failed tellg gives -1
    // and ends here too.
    if (size < 12 || static_cast<std::uint64_t>(size) > kMaxReadBytes)
    {
        error = "not a WAV file of a usable size";
        return false;
    }
    file.seekg(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
    {
        error = "cannot read " + path;
        return false;
    }
    if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    {
        error = "not a RIFF WAVE file";
        return false;
    }

    std::uint16_t tag = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t pos = 12;
    // pos never exceeds the buffer size at this point, so the subtraction cannot wrap. The walk is
    // bounded by the bytes loaded; the size in the RIFF header is not consulted.
    while (bytes.size() - pos >= 8)
    {
        const std::uint8_t* chunk = bytes.data() + pos;
        const std::size_t length = get32(chunk + 4);
        const std::size_t available = bytes.size() - pos - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // The fields read below end at byte 24 of the chunk, counting its 8-byte header, so 16
            // bytes of content are needed. Longer format chunks are accepted and the rest ignored.
            if (length < 16 || length > available)
            {
                error = "damaged format chunk";
                return false;
            }
            tag = get16(chunk + 8);
            channels = get16(chunk + 10);
            rate = get32(chunk + 12);
            bits = get16(chunk + 22);
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            // Writers that stream often leave the length too large; take what is there.
            data = chunk + 8;
            dataSize = std::min(length, available);
        }
        if (length > available)
            break;
        pos += 8 + length + (length & 1);   // chunks are padded to even lengths
        // The padding byte may be missing after the last chunk. With an odd length that puts pos
        // one past the end, and the loop condition would then wrap.
        if (pos > bytes.size())
            break;
    }
    // Tag and sample width have to agree. Without a format chunk both are still 0, so such a file
    // is refused by the check below. Testing after the walk lets the chunks come in either order.
    const bool isFloat = tag == kFormatFloat && bits == 32;
    const bool isPcm16 = tag == kFormatPcm && bits == 16;
    if (!(isFloat || isPcm16) || (channels != 1 && channels != 2) || rate == 0)
    {
        error = "unsupported WAV format (16-bit or float, mono or stereo only)";
        return false;
    }
    if (data == nullptr)
    {
        error = "no data chunk";
        return false;
    }
    const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
    // Rounds down, so an incomplete frame at the end is dropped: 10 bytes of 16-bit stereo give
    // two frames.
    const std::size_t frames = dataSize / frameBytes;
    audio.sampleRate = rate;
    audio.left.resize(frames);
    audio.right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        float side[2] = {};
        for (std::size_t c = 0; c < channels; ++c)
        {
            const std::uint8_t* s = data + i * frameBytes + c * (bits / 8);
            // Float samples are taken over bit for bit. 16-bit ones are divided by the factor that
            // write multiplies with, so 32767 reads back as exactly 1.0, while -32768 comes out
            // slightly below -1.0.
            if (isFloat)
            {
                const std::uint32_t raw = get32(s);
                std::memcpy(&side[c], &raw, 4);
            }
            else
                side[c] = static_cast<std::int16_t>(get16(s)) / 32767.0f;
        }
        audio.left[i] = side[0];
        // A mono file fills both sides with the same signal.
        audio.right[i] = channels == 2 ? side[1] : side[0];
    }
    return true;
}
} // namespace kleo::host
