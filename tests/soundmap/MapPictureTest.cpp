// The map picture's reader against the layouts a damaged file may have: the walk over the chunks'
// headers refuses every chunk that does not lie whole within the file before the PNG library sees
// it, and lets a well-made picture through, whatever follows its end chunk.
#include "MapPicture.h"
#include "DamagedPicture.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>

namespace
{
// A 4 by 3 picture as the GUI library's PNG writer makes it: each pixel its own colour.
std::string smallPicture()
{
    juce::Image image(juce::Image::RGB, 4, 3, true);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>(x * 60), static_cast<juce::uint8>(y * 100), 7));
    juce::MemoryOutputStream out;
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

std::string bigEndian(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A chunk's header and data with a checksum of zeros (the walk reads no checksum).
std::string chunk(const char* type, const std::string& data)
{
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + std::string(4, '\0');
}

}  // namespace

TEST(MapPictureTest, EveryChunkMustLieWithinTheFile)
{
    const std::string good = smallPicture();
    const std::size_t end = good.rfind("IEND") - 4;  // where the end chunk begins
    ASSERT_EQ(good.size(), end + 12);
    const std::size_t afterHeader = 8 + 25;
    const std::string head = good.substr(0, afterHeader);
    const std::string rest = good.substr(afterHeader);

    struct Case
    {
        const char* what;
        std::string bytes;
        const char* why;  // null: the picture decodes
    };
    const Case cases[] = {
        {"the picture as written", good, nullptr},
        {"bytes after the end chunk", good + "and then some", nullptr},
        {"41 bytes: a text chunk of 2^31 - 1 bytes", kleo::test::pictureWithALongChunk(), "a chunk claims more bytes than the file holds"},
        {"a chunk one byte longer than the file holds", head + bigEndian(static_cast<std::uint32_t>(rest.size() - 3)) + "tEXt" + rest,
         "a chunk claims more bytes than the file holds"},
        {"a text chunk of 2^31 bytes", head + bigEndian(0x80000000u) + "tEXt" + rest,
         "a chunk's length is beyond what a PNG file allows"},
        {"cut inside the end chunk's checksum", good.substr(0, good.size() - 1),
         "a chunk claims more bytes than the file holds"},
        {"no end chunk", good.substr(0, end), "the file ends before its end chunk"},
        {"cut inside a chunk's header", good.substr(0, end + 5), "the file ends before its end chunk"},
        {"a chunk whose type is no name", head + chunk("t3Xt", "a") + rest, "a chunk's type is no name"},
        {"a text chunk before the header", std::string(good, 0, 8) + chunk("tEXt", "a") + good.substr(8),
         "the file does not begin with the picture's header"},
        {"no signature", good.substr(8), "not a PNG file"},
        {"nothing", "", "not a PNG file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string why;
        const juce::Image image = MapPicture::decode(c.bytes.data(), c.bytes.size(), &why);
        if (c.why == nullptr)
        {
            ASSERT_TRUE(image.isValid()) << why;
            EXPECT_EQ(image.getWidth(), 4);
            EXPECT_EQ(image.getHeight(), 3);
            EXPECT_EQ(image.getPixelAt(3, 2), juce::Colour(180, 200, 7));
        }
        else
        {
            EXPECT_FALSE(image.isValid());
            EXPECT_EQ(why, c.why);
        }
    }
}
