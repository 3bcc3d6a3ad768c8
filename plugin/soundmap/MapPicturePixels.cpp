/*
 * Decodes PNG bytes to 8-bit RGB in two stages: a walk over the chunk headers that rejects lengths
 * running past the data, then libpng itself, fed from a cursor over the caller's memory. libpng
 * reports errors by a long jump, so the buffers and the error text belong to decodePixels, which
 * the jump does not cross. The caller's result is emptied first and filled only on success.
 */
#include "MapPicturePixels.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
// A read cursor over the caller's bytes, not owned. Its position never passes the size, so the
// subtraction in readBytes cannot wrap.
struct Source
{
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
};

// What the decoder fills. It lives outside the frames a decoding error jumps across, so nothing
// with a destructor is skipped by the jump.
struct Decoded
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<unsigned char> pixels;  // RGB, 3 bytes a pixel, rows top to bottom
    std::vector<png_bytep> rows;
    char message[128] = {};
};

void readBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // With 100 bytes and the cursor at 90, a count of 11 is refused. png_error does not return, so
    // the copy is not reached.
    if (source == nullptr || count > source->size - source->at)
        png_error(png, "the file ends before the picture does");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

// The library's error handler must not return: it jumps back to decodeWithLibrary's setjmp.
[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    // Copied, and cut to 127 characters, because libpng may have built the text in a frame the
    // jump discards.
    if (auto* decoded = static_cast<Decoded*>(png_get_error_ptr(png)))
        std::snprintf(decoded->message, sizeof decoded->message, "%s", message != nullptr ? message : "bad PNG");
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints to stderr; decoding carries on after a warning.
void onWarning(png_structp, png_const_charp) {}

// Everything that may fail inside the library; no local here has a destructor.
void readPicture(png_structp png, png_infop info, Decoded& out)
{
    png_read_info(png, info);
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &out.width, &out.height, &depth, &colour, nullptr, nullptr, nullptr);
    if (out.width == 0 || out.height == 0 || out.width > static_cast<png_uint_32>(MapPicture::kMaxSide)
        || out.height > static_cast<png_uint_32>(MapPicture::kMaxSide))
        png_error(png, "the picture is larger than the map");

    // Whatever the file's format: 8-bit RGB without alpha.
    png_set_expand(png);
    // The expansion above makes palette and low-bit grey samples whole bytes and turns
    // transparency into alpha; this brings 16-bit samples down to 8.
    png_set_strip_16(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    // Must follow the transforms, so that the row size checked next is that of the output, 3072
    // bytes for 1024 pixels. The buffer is sized by that figure, and a longer row would be written
    // past its end.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(out.width) * 3)
        png_error(png, "unexpected row size");

    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    out.rows.resize(out.height);
    // These point into the pixel buffer, so they are taken only after its resize.
    for (png_uint_32 y = 0; y < out.height; ++y)
        out.rows[y] = out.pixels.data() + static_cast<std::size_t>(y) * out.width * 3;
    png_read_image(png, out.rows.data());
    png_read_end(png, nullptr);
}

bool decodeWithLibrary(Source& source, Decoded& out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out, onError, onWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    volatile bool ok = false;
    // The first pass gives 0; a jump from onError comes back here with 1, skips the block and
    // reaches the shared clean-up with ok still false.
    if (setjmp(png_jmpbuf(png)) == 0)
    {
        // The limits must stand before the header is read: the sides, how many ancillary chunks
        // are kept, and the memory one chunk may take.
        png_set_user_limits(png, MapPicture::kMaxSide, MapPicture::kMaxSide);
        png_set_chunk_cache_max(png, 64);
        png_set_chunk_malloc_max(png, 4 * 1024 * 1024);
        png_set_read_fn(png, &source, readBytes);
        readPicture(png, info, out);
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

bool refuse(std::string* why, const char* text)
{
    if (why != nullptr)
        *why = text;
    return false;
}

std::uint32_t bigEndian32(const unsigned char* p)
{
    // The bytes 0, 0, 0, 13 give 13. Each is widened first, since a high byte shifted by 24 would
    // overflow an int.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
}  // namespace

bool MapPicture::chunksFit(const void* data, std::size_t size, std::string* why)
{
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    constexpr std::uint32_t kMaxChunkLength = 0x7fffffff;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes == nullptr || size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0)
        return refuse(why, "not a PNG file");
    // Each chunk: length (4 bytes), type (4), data (length), checksum (4).
    for (std::size_t at = sizeof kSignature;;)
    {
        const std::size_t left = size - at;
        if (left < 8)
            return refuse(why, "the file ends before its end chunk");
        const std::uint32_t length = bigEndian32(bytes + at);
        const unsigned char* type = bytes + at + 4;
        if (length > kMaxChunkLength)
            return refuse(why, "a chunk's length is beyond what a PNG file allows");
        if (!std::all_of(type, type + 4, isLetter))
            return refuse(why, "a chunk's type is no name");
        if (at == sizeof kSignature && (std::memcmp(type, "IHDR", 4) != 0 || length != 13))
            return refuse(why, "the file does not begin with the picture's header");
        // Subtracting avoids a sum that could wrap, and the second subtraction runs only once the
        // first test has passed. With 20 bytes left, a length of 8 leaves exactly the 4 of the
        // checksum; 9 is refused.
        if (length > left - 8 || left - 8 - length < 4)
            return refuse(why, "a chunk claims more bytes than the file holds");
        // Advances by at least 12 and never past the size, so the walk ends and the next
        // subtraction holds. Bytes after the end chunk are not looked at.
        at += 12 + static_cast<std::size_t>(length);
        if (std::memcmp(type, "IEND", 4) == 0)
            return true;
    }
}

bool MapPicture::decodePixels(const void* data, std::size_t size, Pixels& out, std::string* why)
{
    out = Pixels{};
    if (!chunksFit(data, size, why))
        return false;
    Source source{static_cast<const unsigned char*>(data), size, 0};
    Decoded decoded;
    if (!decodeWithLibrary(source, decoded))
        return refuse(why, decoded.message[0] != '\0' ? decoded.message : "the PNG library could not start");
    out.width = static_cast<int>(decoded.width);
    out.height = static_cast<int>(decoded.height);
    out.rgb = std::move(decoded.pixels);
    return true;
}
