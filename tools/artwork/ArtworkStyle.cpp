/*
 * Supplies the colours and typefaces that the artwork painters share. Palettes sit in a constant
 * table, so a reference from skinPalette stays valid for the whole run. The typefaces belong to a
 * singleton that reads both font files on the first call to ArtworkFonts::get and serves later
 * calls from memory.
 */
#include "ArtworkStyle.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <stdexcept>

namespace kleo::artwork
{
namespace
{
// Graphite with walnut cheeks, slate blue with black cheeks, oxblood with ash cheeks.
const SkinPalette kPalettes[] = {
    {"graphite", juce::Colour(0xff0e0f10), juce::Colour(0xff3b3e43), juce::Colour(0xff303337),
     juce::Colour(0xff2a2c30), juce::Colour(0xff4e3020), juce::Colour(0xff633e29),
     juce::Colour(0xff24262a), juce::Colour(0xfff0a030), juce::Colour(0xffece6d6),
     juce::Colour(0xff5c6068)},
    {"slate", juce::Colour(0xff0b0e12), juce::Colour(0xff2c3b4d), juce::Colour(0xff243243),
     juce::Colour(0xff1f2a36), juce::Colour(0xff141518), juce::Colour(0xff22242a),
     juce::Colour(0xff18202a), juce::Colour(0xff6fd0ea), juce::Colour(0xffe8eef3),
     juce::Colour(0xff4f6580)},
    {"oxblood", juce::Colour(0xff120c0c), juce::Colour(0xff4a2b2b), juce::Colour(0xff3e2424),
     juce::Colour(0xff331f1f), juce::Colour(0xffb59a72), juce::Colour(0xffc9ae86),
     juce::Colour(0xff2a1818), juce::Colour(0xfff3c76a), juce::Colour(0xfff3e9dc),
     juce::Colour(0xff7a4a4a)},
};

juce::Typeface::Ptr loadTypeface(const juce::File& file)
{
    juce::MemoryBlock data;
    // An empty file counts as unreadable, so the error names the read and not the font format.
    if (!file.loadFileAsData(data) || data.getSize() == 0)
        throw std::runtime_error("cannot read font file " + file.getFullPathName().toStdString());
    auto face = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    if (face == nullptr)
        throw std::runtime_error("not a font: " + file.getFullPathName().toStdString());
    return face;
}
}  // namespace

const SkinPalette& skinPalette(int skin)
{
    switch (skin)
    {
    // Skin numbers step by hundreds and are not table indexes: 200 picks kPalettes[2], while 1 or
    // 300 falls through to kPalettes[0].
    case 100: return kPalettes[1];
    case 200: return kPalettes[2];
    default: return kPalettes[0];
    }
}

namespace
{
// Typefaces hold glyph caches of the GUI library, so they go when the library stops.
class FontHolder : public juce::DeletedAtShutdown
{
public:
    FontHolder()
    {
        // A variable that is set but empty counts as unset.
        const char* dir = std::getenv("KLEO_FONT_DIR");
        const juce::File folder(dir != nullptr && *dir != '\0' ? juce::String(dir)
                                                                : juce::String("/usr/share/fonts/truetype/dejavu"));
        fonts.regular = loadTypeface(folder.getChildFile("DejaVuSans.ttf"));
        fonts.bold = loadTypeface(folder.getChildFile("DejaVuSans-Bold.ttf"));
    }
    // Resets the singleton's pointer, without which a later getInstance would return the deleted
    // holder.
    ~FontHolder() override { clearSingletonInstance(); }

    ArtworkFonts fonts;

    // Creation takes no lock, so the first use must not race with another thread.
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(FontHolder)
};

JUCE_IMPLEMENT_SINGLETON(FontHolder)
}  // namespace

const ArtworkFonts& ArtworkFonts::get()
{
    // The reference dies with the holder at library shutdown, so fetch it anew instead of storing
    // it.
    return FontHolder::getInstance()->fonts;
}
}  // namespace kleo::artwork
