#pragma once

// The one list of the editor's bitmaps: for every bitmap number its frame size, its frame count
// and the look the artwork generator draws it with. The generator walks it to write one PNG per
// number (frames stacked vertically, frame i at y = i x frame height); the bitmap table compiled
// into the plug-in holds exactly these numbers; the tests read it to check both.
//
// The list is made of sections, one per part of the editor that owns bitmaps. A new part adds
// its own section (an array of entries in its own header) to the list in ArtworkManifest.cpp,
// and, for a look of its own, a painter in the generator (tools/artwork/ArtworkPainters.cpp).

#include <cstdint>
#include <span>
#include <vector>

namespace kleo::artwork
{
enum class Look : std::uint8_t
{
    PanelBackground,   // detail 0 the front page's, 1 the open page's; per skin
    PageTransition,    // detail = transition frame 1..10; per skin
    Knob,              // a turning knob, pointer from 30 to 330 degrees
    SteppedKnob,       // a selector knob; frame i shows step i and its name (param's texts)
    Wheel,             // a pitch or modulation wheel in its slot; detail 1 marks the centre
    Toggle,            // a lever switch of 2 or 3 positions, along its longer side
    Lamp,              // an indicator lamp: frame 0 dark, frame 1 lit
    Led,               // a tiny lit/unlit push switch
    Button,            // a push button, rows off and on; detail picks the glyph
    SliderCursor,      // the cursor of a stepped slider
    VowelPad,          // the vowel pad's field
    VowelPoint,        // a vowel's point; detail 0..4 = A, E, I, O, U
    VowelListener,     // the vowel pad's listener
    WhiteKey,          // a white key of the keyboard strip: up, down, down beside a down key
    BlackKey,          // a black key
    KeyboardBack,      // the background of the toolkit's five-octave keyboard
    KeyPiece,          // a key piece of the toolkit's eight-frame keyboard
    CurveWindow,       // the motion-recorder curve editor's window; per skin
    CurveShading,      // the curve editor's dimming of the curve outside the locators
    CurveTool,         // a curve tool's button, rows off and on; detail = the tool (menu order)
    BarStrip,          // the toolbar's background
    BarButton,         // a toolbar button: frames off/on (released/pressed); the label says what
                       // it does; detail: 0 label, 1 pressed look of a one-frame menu button,
                       // 2 up arrow, 3 down arrow, 4 check box, 5 close cross
    BarField,          // a recessed field behind a name or a value; an optional label
    BarSeparator,      // a thin groove between groups of the toolbar
    MenuArrow,         // the small arrow that opens a menu; detail 1 pressed
    LearnWindow,       // the learn window's background with its title bar
    LearnTrack,        // the track of a range slider of the learn window
    LearnChoice,       // the field of a menu of the learn window
};

enum Flag : std::uint8_t
{
    kTransparent = 1,  // magenta (255, 0, 255) around the control; the rest is opaque
    kReversed = 2,     // the frames run from the last position to the first
};

struct ArtworkEntry
{
    int number;
    int frameWidth;
    int frameHeight;
    int frames;
    Look look;
    std::uint8_t flags = 0;
    int param = -1;           // the parameter whose names the frames show; -1 none
    std::uint32_t accent = 0; // 0xAARRGGBB accent colour; 0: the look's own
    int detail = 0;           // look-specific (page, transition frame, glyph, letter)
    int skin = -1;            // the skin of a per-skin bitmap; -1 for the shared ones
    const char* label = nullptr;  // the words a toolbar or learn-window bitmap shows

    constexpr int width() const { return frameWidth; }
    constexpr int height() const { return frameHeight * frames; }
    constexpr bool transparent() const { return (flags & kTransparent) != 0; }
    constexpr bool reversed() const { return (flags & kReversed) != 0; }
};

// The skins the editor can show; the preference "skin" holds one of them.
inline constexpr int kSkins[] = {0, 100, 200};

inline constexpr int kClosedBackground = 1000;
inline constexpr int kOpenBackground = 1001;
inline constexpr int kFirstTransition = 4000;
inline constexpr int kTransitionFrames = 10;
inline constexpr int kEditorWidth = 1016;
inline constexpr int kEditorHeight = 605;
inline constexpr int kTransitionHeight = 413;

// Every entry of every section, sorted by number. Numbers are unique (the tests check it).
const std::vector<ArtworkEntry>& artworkManifest();
// The entry of number, or null.
const ArtworkEntry* findArtwork(int number);

// The sections, as the list is made of them.
std::span<const ArtworkEntry> panelArtwork();
std::span<const ArtworkEntry> toolkitArtwork();
std::span<const ArtworkEntry> curveEditorArtwork();

// The curve editor window (one per skin, at kCurveWindow + skin), its shading and tool buttons.
inline constexpr int kCurveWindow = 4517;
inline constexpr int kCurveWindowWidth = 448;
inline constexpr int kCurveWindowHeight = 238;
inline constexpr int kCurveShading = 9001;
inline constexpr int kFirstCurveTool = 4505;
inline constexpr int kCurveTools = 7;

// The toolbar's and the learn window's bitmaps.
std::span<const ArtworkEntry> toolbarArtwork();
}  // namespace kleo::artwork
