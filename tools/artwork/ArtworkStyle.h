#pragma once

// The colours and fonts of the editor's artwork.
//
// Every control sits in a recessed well of one colour, the same in every skin: the knob strips
// are opaque and drawn on that colour, and the switch strips blend their edges into it before
// the rest of the frame becomes magenta. Skins change the panel around the wells (face, cheeks,
// accents), never the wells.

#include <juce_graphics/juce_graphics.h>

namespace kleo::artwork
{
namespace colours
{
inline const juce::Colour well{0xff17181a};
inline const juce::Colour wellEdge{0xff0b0b0c};
inline const juce::Colour magenta{0xffff00ff};
inline const juce::Colour accent{0xfff0a030};       // value arcs, lit switches
inline const juce::Colour pointer{0xfff4efe2};
inline const juce::Colour knobLight{0xff54585e};
inline const juce::Colour knobDark{0xff141516};
inline const juce::Colour tick{0xff9a9da3};
inline const juce::Colour ivory{0xfff3eee0};
inline const juce::Colour ivoryShade{0xffc9c2ae};
inline const juce::Colour ebony{0xff141414};
inline const juce::Colour keybed{0xff0a0a0b};
inline const juce::Colour lampOff{0xff4a0d0d};
inline const juce::Colour lampOn{0xffff3a2a};
inline const juce::Colour screen{0xff0c1a14};
inline const juce::Colour phosphor{0xff5fe09a};
}  // namespace colours

// One skin: the panel around the wells.
struct SkinPalette
{
    const char* name;
    juce::Colour chassis;   // behind everything (rows under the toolbar, gaps)
    juce::Colour face;      // the page
    juce::Colour faceLow;   // the page's gradient towards its bottom
    juce::Colour strip;     // the keyboard strip
    juce::Colour cheek;     // side cheeks of the page
    juce::Colour cheekGrain;
    juce::Colour band;      // the top band that opens the other page
    juce::Colour title;     // section titles
    juce::Colour label;     // control labels
    juce::Colour line;      // section dividers and the title underline
};

// Skin 0, 100 and 200; any other number draws as skin 0.
const SkinPalette& skinPalette(int skin);

// DejaVu Sans, read from its font file so that the artwork does not depend on which fonts
// fontconfig prefers on the build machine. Throws std::runtime_error when the files are
// missing (set KLEO_FONT_DIR to their folder). Needs the GUI library started; the fonts go
// when it stops (and are read again if it starts again).
struct ArtworkFonts
{
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;

    static const ArtworkFonts& get();

    juce::Font labelFont(float height) const { return juce::Font(bold).withHeight(height); }
    juce::Font plainFont(float height) const { return juce::Font(regular).withHeight(height); }
};
}  // namespace kleo::artwork
