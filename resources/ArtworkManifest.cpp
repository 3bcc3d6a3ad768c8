/*
 * Keeps the size, frame count and look of the editor's bitmaps in tables worked out at compile
 * time, and finds an entry by its number. Loops over kSkins fill the per-skin entries; the other
 * strips are written out by hand. Four section functions hand the tables out as spans, the first
 * call of artworkManifest joins them into one vector sorted by number, and findArtwork does a
 * binary search in it. The tables and the vector don't change once built, so the spans and
 * pointers handed out stay valid until static destruction. A number belongs in one section only,
 * because a lookup returns a single entry.
 */
#include "ArtworkManifest.h"

#include <algorithm>
#include <array>

namespace kleo::artwork
{
namespace
{
// Indexed by recorder number minus one, so 5201, a knob of the third recorder, takes entry 2. The
// top byte is ff in all four, which also keeps them apart from accent 0, the value that means the
// look's own colour.
constexpr std::uint32_t kRecorderAccents[4] = {0xffff3b30, 0xff00c81e, 0xff5a90f9, 0xfff2f2f2};

// A knob strip is 64 frames unless told otherwise: knob(2001, 44, 39) describes an image 44 wide
// and 39 x 64 = 2496 high.
constexpr ArtworkEntry knob(int number, int w, int h, int frames = 64)
{
    // The fields left out keep their defaults: no flags, no parameter, no accent, no skin. A knob
    // that needs a flag or an accent, such as 300 or 5001, is therefore written as a full entry in
    // the table.
    return {number, w, h, frames, Look::Knob};
}
// Here frames has no default, because it is the number of steps of the selector; param tells whose
// step names the frames show, so the two have to agree.
constexpr ArtworkEntry stepped(int number, int w, int h, int frames, int param)
{
    return {number, w, h, frames, Look::SteppedKnob, 0, param};
}
// Toggles are transparent whatever the caller passes; extra can only add flags. For 2044,
// kReversed gives 1 | 2 = 3.
constexpr ArtworkEntry toggle(int number, int w, int h, int positions = 2, std::uint8_t extra = 0)
{
    // The | works in int, and a brace initialiser refuses to narrow a non-constant int to the
    // 8-bit flags field, so the cast is needed to compile.
    return {number, w, h, positions, Look::Toggle, static_cast<std::uint8_t>(kTransparent | extra)};
}

// Backgrounds and page transitions exist once per skin.
constexpr std::array<ArtworkEntry, 3 * (2 + kTransitionFrames)> skinnedArtwork()
{
    // Two backgrounds and ten transition frames for each of three skins make 36 entries. The 3 has
    // to follow the length of kSkins, and n has to end at exactly 36.
    std::array<ArtworkEntry, 3 * (2 + kTransitionFrames)> out{};
    std::size_t n = 0;
    // The skin value is itself the offset added to the bitmap numbers, so the skins 0, 100 and 200
    // must stay far enough apart for their number ranges not to meet.
    for (int skin : kSkins)
    {
        // Page 0 is the closed page and page 1 the open one, next to each other in number: skin
        // 100 gives 1100 and 1101.
        for (int page = 0; page < 2; ++page)
            out[n++] = {kClosedBackground + page + skin, kEditorWidth, kEditorHeight, 1,
                        Look::PanelBackground, 0, -1, 0, page, skin};
        // f starts at 1 because it is also the entry's detail, while the numbers start at
        // kFirstTransition itself, hence the - 1: skin 200 with f = 10 gives 4000 + 200 + 10 - 1 =
        // 4209.
        for (int f = 1; f <= kTransitionFrames; ++f)
            out[n++] = {kFirstTransition + skin + f - 1, kEditorWidth, kTransitionHeight, 1,
                        Look::PageTransition, 0, -1, 0, f, skin};
    }
    return out;
}

// Being constexpr, the loops run in the compiler. A skin too many would write past the array and
// stop the build; a skin too few would compile and leave blank entries with number 0 in the
// manifest.
constexpr auto kSkinned = skinnedArtwork();

// The strips of the product's knob, switch, slider and button styles, and the keys of the
// keyboard strip.
constexpr ArtworkEntry kPanelStrips[] = {
    // open page knobs
    knob(2001, 44, 39),
    knob(2002, 44, 39),
    knob(2004, 44, 39),
    stepped(2006, 44, 42, 6, 123),
    stepped(2007, 45, 40, 6, 124),
    stepped(2008, 45, 40, 7, 125),
    knob(2010, 51, 45),
    knob(2011, 51, 45),
    stepped(2012, 46, 42, 6, 126),
    stepped(2013, 45, 40, 6, 127),
    stepped(2014, 45, 42, 6, 128),
    knob(2015, 46, 42),
    knob(2016, 46, 42),
    knob(2017, 46, 42),
    knob(2023, 46, 42),
    knob(2024, 46, 42),
    knob(2029, 46, 42),
    knob(2030, 45, 41),
    knob(2031, 45, 41),
    knob(2032, 46, 42),
    knob(2033, 45, 41),
    knob(2034, 45, 41),
    knob(2035, 46, 42),
    knob(2036, 45, 41),
    knob(2037, 45, 41),
    knob(2038, 46, 42),
    knob(2040, 45, 42),
    // open page switches and lamp
    toggle(2003, 38, 18),
    toggle(2005, 21, 33),
    toggle(2009, 44, 34),
    toggle(2018, 39, 21),
    toggle(2019, 39, 21, 3),
    toggle(2020, 39, 21),
    toggle(2021, 39, 21),
    toggle(2022, 39, 21),
    toggle(2025, 21, 34),
    toggle(2026, 38, 20),
    toggle(2027, 38, 20),
    toggle(2028, 39, 20),
    toggle(2039, 38, 21),
    toggle(2041, 38, 22),
    toggle(2042, 27, 39),
    toggle(2043, 27, 56),
    toggle(2044, 25, 72, 2, kReversed),
    {2122, 26, 24, 2, Look::Lamp, kTransparent},
    toggle(2123, 21, 33),
    // front page knobs
    knob(3001, 42, 41),
    knob(3002, 42, 41),
    knob(3003, 42, 41),
    stepped(3006, 48, 48, 6, 123),
    stepped(3007, 48, 48, 6, 124),
    stepped(3008, 48, 48, 7, 125),
    knob(3010, 48, 46),
    knob(3011, 48, 46),
    stepped(3012, 48, 48, 6, 126),
    stepped(3013, 48, 48, 6, 127),
    stepped(3014, 48, 48, 6, 128),
    knob(3015, 39, 41),
    knob(3016, 42, 41),
    knob(3017, 42, 41),
    knob(3023, 42, 41),
    knob(3024, 42, 41),
    knob(3030, 42, 41),
    knob(3031, 42, 41),
    knob(3032, 42, 41),
    knob(3033, 42, 41),
    knob(3034, 42, 41),
    knob(3035, 42, 41),
    knob(3036, 42, 41),
    knob(3037, 42, 41),
    knob(3038, 42, 41),
    knob(3039, 42, 41),
    knob(3041, 42, 41),
    // front page switches and lamp
    toggle(3004, 37, 20),
    toggle(3005, 20, 39),
    toggle(3009, 40, 34),
    toggle(3018, 38, 20),
    toggle(3019, 38, 20, 3),
    toggle(3020, 38, 20),
    toggle(3021, 38, 20),
    toggle(3022, 38, 20),
    {3025, 28, 29, 2, Look::Lamp, kTransparent},
    toggle(3026, 20, 39),
    toggle(3027, 38, 20),
    toggle(3028, 38, 20),
    toggle(3029, 38, 20),
    toggle(3040, 38, 21),
    toggle(3042, 38, 21),
    toggle(3043, 25, 49),
    toggle(3044, 25, 81, 2, kReversed),
    toggle(3123, 20, 39),
    // keyboard strip
    knob(3046, 34, 32),
    {3050, 28, 88, 64, Look::Wheel, 0, -1, 0, 1},
    {3051, 28, 88, 64, Look::Wheel},
    toggle(3045, 27, 35),
    toggle(3047, 37, 19),
    toggle(3048, 37, 19),
    toggle(3049, 37, 19, 3),
    toggle(3078, 66, 26),
    toggle(3079, 66, 29),
    // open page: matrix, LFO, arpeggiator, effects, vowel filter
    knob(3052, 24, 23),
    knob(3053, 24, 23),
    knob(3054, 27, 25),
    knob(3055, 28, 24),
    knob(3056, 27, 25),
    knob(3057, 24, 23),
    knob(3058, 24, 24),
    stepped(3059, 49, 43, 7, 165),
    knob(3062, 24, 22),
    knob(3069, 24, 22),
    knob(3070, 24, 22),
    knob(3072, 24, 22),
    knob(3073, 24, 22),
    toggle(3060, 23, 56),
    toggle(3063, 23, 29),
    toggle(3064, 28, 39, 3),
    toggle(3068, 14, 41, 3),
    toggle(3077, 23, 56),
    {3088, 12, 12, 2, Look::Led, kTransparent},
    {300, 26, 26, 64, Look::Knob, kTransparent},
    // the arpeggiator sliders' cursor
    {200, 12, 7, 1, Look::SliderCursor, kTransparent},
    // buttons: rows off, on
    {3085, 19, 19, 2, Look::Button, kTransparent, -1, 0, 0},
    {4500, 24, 24, 2, Look::Button, kTransparent, -1, 0, 0},
    {4501, 20, 20, 2, Look::Button, kTransparent, -1, 0, 1},
    {4502, 20, 20, 2, Look::Button, kTransparent, -1, 0, 2},
    {4503, 20, 20, 2, Look::Button, kTransparent, -1, 0, 3},
    {4504, 20, 20, 2, Look::Button, kTransparent, -1, 0, 4},
    {4513, 20, 20, 2, Look::Button, kTransparent, -1, 0, 5},
    {4514, 20, 20, 2, Look::Button, kTransparent, -1, 0x80808080, 5},
    {4515, 20, 20, 2, Look::Button, kTransparent, -1, 0, 6},
    {4516, 20, 20, 2, Look::Button, kTransparent, -1, 0x80808080, 6},
    // motion recorders 1..4: amount and speed knobs, loop switches, two spare looks
    {5001, 17, 15, 64, Look::Knob, 0, -1, kRecorderAccents[0]},
    {5101, 17, 15, 64, Look::Knob, 0, -1, kRecorderAccents[1]},
    {5201, 17, 15, 64, Look::Knob, 0, -1, kRecorderAccents[2]},
    {5301, 17, 15, 64, Look::Knob, 0, -1, kRecorderAccents[3]},
    {5002, 18, 15, 2, Look::Led, kTransparent, -1, kRecorderAccents[0], 1},
    {5102, 18, 15, 2, Look::Led, kTransparent, -1, kRecorderAccents[1], 1},
    {5202, 18, 15, 2, Look::Led, kTransparent, -1, kRecorderAccents[2], 1},
    {5302, 18, 15, 2, Look::Led, kTransparent, -1, kRecorderAccents[3], 1},
    {5003, 13, 13, 2, Look::Led, kTransparent, -1, kRecorderAccents[0]},
    {5103, 13, 13, 2, Look::Led, kTransparent, -1, kRecorderAccents[1]},
    {5203, 13, 13, 2, Look::Led, kTransparent, -1, kRecorderAccents[2]},
    {5303, 13, 13, 2, Look::Led, kTransparent, -1, kRecorderAccents[3]},
    {5004, 15, 11, 2, Look::Led, kTransparent, -1, kRecorderAccents[0]},
    {5104, 15, 11, 2, Look::Led, kTransparent, -1, kRecorderAccents[1]},
    {5204, 15, 11, 2, Look::Led, kTransparent, -1, kRecorderAccents[2]},
    {5304, 15, 11, 2, Look::Led, kTransparent, -1, kRecorderAccents[3]},
    // the vowel pad
    {9000, 106, 93, 2, Look::VowelPad, kTransparent},
    {8000, 16, 16, 2, Look::VowelPoint, kTransparent, -1, 0, 0},
    {8001, 16, 16, 2, Look::VowelPoint, kTransparent, -1, 0, 1},
    {8002, 16, 16, 2, Look::VowelPoint, kTransparent, -1, 0, 2},
    {8003, 16, 16, 2, Look::VowelPoint, kTransparent, -1, 0, 3},
    {8004, 16, 16, 2, Look::VowelPoint, kTransparent, -1, 0, 4},
    {8005, 20, 20, 2, Look::VowelListener, kTransparent},
    // the keyboard strip's keys: white keys 33 wide (the top C 32) in frames of 190, up, down,
    // down beside a down key on its left (the lowest F has no left neighbour); black keys 32
    // wide in frames of 115
    {7000, 33, 190, 3, Look::WhiteKey, kTransparent},
    {7002, 32, 190, 3, Look::WhiteKey, kTransparent},
    {7003, 33, 190, 3, Look::WhiteKey, kTransparent},
    {7004, 33, 190, 3, Look::WhiteKey, kTransparent},
    {7005, 33, 190, 2, Look::WhiteKey, kTransparent},
    {7006, 33, 190, 3, Look::WhiteKey, kTransparent},
    {7007, 33, 190, 3, Look::WhiteKey, kTransparent},
    {7009, 32, 115, 2, Look::BlackKey, kTransparent},
};

// The toolkit's own keyboards: bitmaps the product's keyboard does not share. Numbers both use
// (7000, 7002..7007, 7009; 5001..5004 of the first motion recorder) keep the product's sizes.
constexpr ArtworkEntry kToolkitStrips[] = {
    {7001, 21, 122, 3, Look::WhiteKey, kTransparent},
    {7008, 21, 48, 3, Look::WhiteKey, kTransparent},
    {7010, 775, 122, 1, Look::KeyboardBack},
    {5000, 20, 127, 8, Look::KeyPiece, kTransparent, -1, 0, 0},
    {5005, 20, 127, 8, Look::KeyPiece, kTransparent, -1, 0, 0},
    {5006, 28, 127, 8, Look::KeyPiece, kTransparent, -1, 0, 1},
    {5007, 26, 127, 8, Look::KeyPiece, kTransparent, -1, 0, 1},
    {5008, 24, 127, 8, Look::KeyPiece, kTransparent, -1, 0, 1},
};

// The motion-recorder curve editor: its window per skin, the shading of the curve outside the
// locators (covering the whole window, so the pane's place in it is its place in the shading),
// and the seven tool buttons in menu order.
constexpr std::array<ArtworkEntry, 3 + 1 + kCurveTools> curveEditorEntries()
{
    // Three windows, one shading and seven tools make 11 entries; the 3 again stands for the
    // length of kSkins.
    std::array<ArtworkEntry, 3 + 1 + kCurveTools> out{};
    std::size_t n = 0;
    for (int skin : kSkins)
        out[n++] = {kCurveWindow + skin, kCurveWindowWidth, kCurveWindowHeight, 1, Look::CurveWindow, 0, -1, 0, 0, skin};
    // The shading is shared by the skins, so it stays outside the loop and keeps skin at -1.
    out[n++] = {kCurveShading, kCurveWindowWidth, kCurveWindowHeight, 1, Look::CurveShading};
    // t serves both as the offset of the number and as the detail that picks the tool, giving 4505
    // to 4511. The panel strips use 4504 and 4513, so only one number is free above the last tool.
    for (int t = 0; t < kCurveTools; ++t)
        out[n++] = {kFirstCurveTool + t, 19, 19, 2, Look::CurveTool, kTransparent, -1, 0, t};
    return out;
}

// Evaluated in the compiler like kSkinned, with the same check against writing past the end.
constexpr auto kCurveEditor = curveEditorEntries();

// The toolbar (1016 x 31) and the MIDI learn window: sizes from the controls' rectangles, two
// stacked images for kick and on/off buttons and the lamp. Every button says what it does.
constexpr ArtworkEntry kToolbarStrips[] = {
    {129, 31, 24, 2, Look::BarButton, 0, -1, 0, 0, -1, "SAVE"},
    {130, 31, 24, 1, Look::BarButton, 0, -1, 0, 0, -1, "SAVE AS"},
    {131, 31, 24, 1, Look::BarButton, 0, -1, 0, 1, -1, "SAVE AS"},
    {139, 31, 24, 2, Look::BarButton, 0, -1, 0, 0, -1, "IMPORT"},
    {140, 31, 24, 1, Look::BarButton, 0, -1, 0, 0, -1, "EXPORT"},
    {141, 31, 24, 1, Look::BarButton, 0, -1, 0, 1, -1, "EXPORT"},
    {144, 37, 24, 2, Look::BarButton, 0, -1, 0, 0, -1, "DELAY"},
    {145, 37, 24, 2, Look::BarButton, 0, -1, 0, 0, -1, "CHORUS"},
    {146, 15, 8, 2, Look::BarButton, 0, -1, 0, 3, -1, "NEXT"},
    {147, 15, 9, 2, Look::BarButton, 0, -1, 0, 2, -1, "PREV"},
    {148, 10, 24, 2, Look::Lamp},
    {149, 37, 24, 2, Look::BarButton, 0, -1, 0, 0, -1, "MATRIX"},
    {150, 37, 24, 2, Look::BarButton, 0, -1, 0, 0, -1, "OPEN"},
    {151, 37, 24, 2, Look::BarButton, 0, -1, 0, 0, -1, "CLOSE"},
    {152, 37, 24, 2, Look::BarButton, 0, -1, 0, 0, -1, "MAP"},
    {153, 37, 24, 2, Look::BarButton, 0, -1, 0, 0, -1, "MOTION"},
    {154, 20, 24, 2, Look::BarButton, 0, -1, 0, 0, -1, "REC"},
    {155, 37, 24, 2, Look::BarButton, 0, -1, 0, 0, -1, "FORMANT"},
    {158, 31, 24, 1, Look::BarField},
    {159, 46, 24, 1, Look::BarField},
    {160, 31, 24, 1, Look::BarField},
    {161, 4, 24, 1, Look::BarSeparator},
    {162, 97, 24, 1, Look::BarField},
    {163, 96, 24, 1, Look::BarField},
    {164, 1016, 31, 1, Look::BarStrip},
    {165, 7, 17, 1, Look::MenuArrow},
    {166, 21, 24, 1, Look::BarField, 0, -1, 0, 0, -1, "CH"},
    {167, 31, 24, 1, Look::BarField, 0, -1, 0, 0, -1, "MODE"},
    {168, 23, 24, 1, Look::BarField, 0, -1, 0, 0, -1, "POLY"},
    {169, 23, 24, 1, Look::BarField},
    {99000, 11, 7, 1, Look::SliderCursor},
    {99001, 22, 61, 1, Look::LearnTrack},
    {99002, 64, 20, 2, Look::BarButton, 0, -1, 0, 0, -1, "CLEAR"},
    {99003, 13, 13, 2, Look::BarButton, 0, -1, 0, 4, -1, "NRPN"},
    {99004, 13, 13, 2, Look::BarButton, 0, -1, 0, 5, -1, "CLOSE"},
    {99005, 280, 114, 1, Look::LearnWindow},
    {99006, 91, 21, 1, Look::LearnChoice},
    {99100, 12, 24, 1, Look::MenuArrow, 0, -1, 0, 0, -1, "CFG"},
    {99101, 12, 24, 1, Look::MenuArrow, 0, -1, 0, 1, -1, "CFG"},
    {99102, 34, 24, 2, Look::BarButton, 0, -1, 0, 0, -1, "LEARN"},
};

// Runs once, from artworkManifest. The section functions it calls must not ask for the manifest
// themselves, as its static would still be under construction.
std::vector<ArtworkEntry> buildManifest()
{
    std::vector<ArtworkEntry> all;
    // The spans only view the tables, and insert copies the entries, so sorting the result leaves
    // the sections in their own order. A new section has to be named in this list to reach the
    // manifest.
    for (std::span<const ArtworkEntry> section : {panelArtwork(), toolkitArtwork(), curveEditorArtwork(), toolbarArtwork()})
        all.insert(all.end(), section.begin(), section.end());
    // The sections are not in numeric order, neither inside nor one after another, and findArtwork
    // relies on the order made here. With a number present twice, the stable sort would keep the
    // entry of the earlier section first, and that one would be found.
    std::stable_sort(all.begin(), all.end(),
                     [](const ArtworkEntry& a, const ArtworkEntry& b) { return a.number < b.number; });
    return all;
}
}  // namespace

std::span<const ArtworkEntry> panelArtwork()
{
    // A span needs one contiguous block, and this section comes from two arrays, so they are
    // joined once in a static vector that outlives the call. The initialisation of a local static
    // is thread-safe.
    static const std::vector<ArtworkEntry> entries = [] {
        std::vector<ArtworkEntry> v(kSkinned.begin(), kSkinned.end());
        v.insert(v.end(), std::begin(kPanelStrips), std::end(kPanelStrips));
        return v;
    }();
    return entries;
}

std::span<const ArtworkEntry> toolkitArtwork()
{
    // The array has static storage, so the span can refer to it directly without a copy.
    return kToolkitStrips;
}

std::span<const ArtworkEntry> curveEditorArtwork()
{
    return kCurveEditor;
}

std::span<const ArtworkEntry> toolbarArtwork()
{
    return kToolbarStrips;
}

const std::vector<ArtworkEntry>& artworkManifest()
{
    // Built on first use rather than at start-up, so it can be asked for during the initialisation
    // of other statics too.
    static const std::vector<ArtworkEntry> manifest = buildManifest();
    return manifest;
}

const ArtworkEntry* findArtwork(int number)
{
    const auto& all = artworkManifest();
    // Gives the first entry whose number is not below the one asked for, which need not be a
    // match: 4512 lands on 4513.
    auto it = std::lower_bound(all.begin(), all.end(), number,
                               [](const ArtworkEntry& e, int n) { return e.number < n; });
    // The end test comes first, since a number above the largest, 99102, leaves nothing to
    // dereference. The pointer refers into the manifest and is not the caller's to free.
    return it != all.end() && it->number == number ? &*it : nullptr;
}
}  // namespace kleo::artwork
