/*
 * Turns a PNG on disk, or its bytes in memory, into a software RGB image. The file is read whole
 * into a buffer, decodePixels does the parsing, and the plain pixels are then copied into the
 * image. A failure at any stage gives a null image.
 */
#include "MapPicture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace
{
void say(std::string* why, const std::string& text)
{
    if (why != nullptr)
        *why = text;
}
}  // namespace

juce::Image MapPicture::decode(const void* data, std::size_t size, std::string* why)
{
    Pixels pixels;
    if (!decodePixels(data, size, pixels, why))
        return {};
    juce::Image image(juce::Image::RGB, pixels.width, pixels.height, false, juce::SoftwareImageType());
    juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
    const unsigned char* from = pixels.rgb.data();
    // PixelRGB orders its bytes differently by platform, so each pixel goes through setARGB
    // instead of a row being copied whole.
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x, from += 3)
            reinterpret_cast<juce::PixelRGB*>(bits.getPixelPointer(x, y))->setARGB(255, from[0], from[1], from[2]);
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
    // One read may deliver less than asked, so the loop gathers until the size from fstat is
    // reached. An interrupted call is repeated; an error or an early end of file stops it, and
    // decode is then given only the bytes that really arrived.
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
