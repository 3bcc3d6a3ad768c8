#include "MapPicture.h"

#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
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
    if (source == nullptr || count > source->size - source->at)
        png_error(png, "the file ends before the picture does");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

// The library's error handler must not return: it jumps back to decode's setjmp.
[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    if (auto* decoded = static_cast<Decoded*>(png_get_error_ptr(png)))
        std::snprintf(decoded->message, sizeof decoded->message, "%s", message != nullptr ? message : "bad PNG");
    png_longjmp(png, 1);
}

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
    png_set_strip_16(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(out.width) * 3)
        png_error(png, "unexpected row size");

    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    out.rows.resize(out.height);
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
    if (setjmp(png_jmpbuf(png)) == 0)
    {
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

void say(std::string* why, const std::string& text)
{
    if (why != nullptr)
        *why = text;
}
}  // namespace

juce::Image MapPicture::decode(const void* data, std::size_t size, std::string* why)
{
    if (data == nullptr || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0)
    {
        say(why, "not a PNG file");
        return {};
    }
    Source source{static_cast<const unsigned char*>(data), size, 0};
    Decoded out;
    if (!decodeWithLibrary(source, out))
    {
        say(why, out.message[0] != '\0' ? out.message : "the PNG library could not start");
        return {};
    }

    const int w = static_cast<int>(out.width);
    const int h = static_cast<int>(out.height);
    juce::Image image(juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
    {
        const unsigned char* from = out.rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < w; ++x, from += 3)
            reinterpret_cast<juce::PixelRGB*>(bits.getPixelPointer(x, y))->setARGB(255, from[0], from[1], from[2]);
    }
    return image;
}

juce::Image MapPicture::load(const std::string& path, std::string* why)
{
    // Opened without waiting (a FIFO or a device would block) and read only when it is a regular
    // file of a sensible size.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        say(why, "cannot be opened");
        return {};
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        say(why, "not a regular file");
        return {};
    }
    if (st.st_size > kMaxFileBytes)
    {
        ::close(fd);
        say(why, "too large for the map's picture");
        return {};
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size())
    {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return decode(bytes.data(), got, why);
}
