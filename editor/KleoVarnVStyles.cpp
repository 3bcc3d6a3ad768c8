// The product's shared looks: the knob, switch, slider and choice styles every editor of the
// process uses, built from the style tables on first request and kept until the last GUI facade
// goes; and the choice lists of the open page's menus.

#include "KleoVarnVGuiInterface.h"

#include "AButtonStyle.h"
#include "AChoiceStyle.h"
#include "AKnobStyle.h"
#include "ASliderStyle.h"
#include "ASwitchStyle.h"
#include "BitmapManager.h"
#include "CFontDesc.h"
#include "ChoiceLists.h"
#include "KleoVarnVStyleTables.h"

#include <cstddef>
#include <cstring>

using namespace kleo::editor;

// The create functions below read the tables with these counts as loop limits, and the getters
// check indices against them. A table that gains or loses a row without its count therefore stops
// the build instead of being read past its end or cut short.
static_assert(kKnobStyles.size() == KleoVarnVGuiInterface::kKnobStyleCount);
static_assert(kSwitchStyles.size() == KleoVarnVGuiInterface::kSwitchStyleCount);
static_assert(kSliderStyles.size() == KleoVarnVGuiInterface::kSliderStyleCount);

// Null means "not built yet": the getters test it to decide whether to build, and deleteStyles()
// sets it again so that a later request builds afresh.
AKnobStyle** KleoVarnVGuiInterface::knobStyles = nullptr;
ASwitchStyle** KleoVarnVGuiInterface::switchStyles = nullptr;
ASliderStyle** KleoVarnVGuiInterface::sliderStyles = nullptr;
AChoiceStyle** KleoVarnVGuiInterface::choiceStyles = nullptr;

namespace
{
constexpr CColor kGreenText{0, 230, 0, 255};
// Dimmed (a switched-off matrix row), yet as readable on the page's dark fields as the lit text.
constexpr CColor kGreenDimmed{140, 190, 140, 255};

// The menus' order of the lists: "Off" last, and the destinations that drive several
// oscillators after the single ones.
constexpr ModSource kModSourceMenu[] = {
    kSrcOsc3, kSrcEgVcf, kSrcEgVca, kSrcBend, kSrcWheel, kSrcAfterTouch, kSrcFoot, kSrcVelocity, kSrcLfo,
    kSrcKeyFollow, kSrcExt, kSrcVcaOut, kSrcVoice, kSrcSampleHold1, kSrcSampleHold2, kSrcNone,
};

// Each value also serves as the index into kModDestinations.entries, so rows can be reordered here
// without touching the list.
constexpr ModDestination kModDestinationMenu[] = {
    kDstOsc1Fm, kDstOsc1Pwm, kDstOsc1Am, kDstOsc2Fm, kDstOsc2Pwm, kDstOsc2Am, kDstOsc3Fm, kDstOsc3Pwm, kDstOsc3Am,
    kDstOsc12Fm, kDstOsc123Fm, kDstOsc12Pwm, kDstOsc123Pwm, kDstOsc12Am, kDstCutOff, kDstEmphasis,
    kDstVcfAttack, kDstVcfDecay, kDstVcfSustain, kDstVcfLevel, kDstVcaAttack, kDstVcaDecay, kDstVcaSustain,
    kDstVcaLevel, kDstGlide, kDstMixMod, kDstWheel, kDstVcaAm, kDstLfoFm, kDstLfoAm, kDstNoiseAm, kDstExtAm,
    kDstPan, kDstVowelX, kDstVowelY, kDstNone,
};

// A menu offers every entry of its list once.
template <typename T, std::size_t N>
constexpr bool offersEveryEntryOnce(const T (&menu)[N], const ParamChoiceList& list)
{
    if (static_cast<int>(N) != list.count)
        return false;
    // With the lengths equal, entries that are all in range and all different must cover the whole
    // list. For a list of three, {2, 0, 1} passes, while {2, 0, 0} fails at i = 2, j = 1, and
    // entry 1 would have been unreachable.
    for (std::size_t i = 0; i < N; ++i)
    {
        if (menu[i] < 0 || menu[i] >= list.count)
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (menu[j] == menu[i])
                return false;
    }
    return true;
}
// Checked at compile time: an entry added to either list has to be placed in its menu as well
// before this builds.
static_assert(offersEveryEntryOnce(kModSourceMenu, kModSources));
static_assert(offersEveryEntryOnce(kModDestinationMenu, kModDestinations));

// Makes a style with exactly as many slots as texts and writes them straight into the slots. The
// caller owns the result; here it goes into choiceStyles, which deleteStyles() frees.
AChoiceStyle* fixedChoices(std::initializer_list<const char*> texts)
{
    auto* style = new AChoiceStyle(static_cast<int>(texts.size()), kNormalFont, 10, 0, kGreenText, kGreenDimmed);
    int i = 0;
    for (const char* text : texts)
    {
        // Each slot is a buffer of kTextSize characters of the style's own.
        std::strncpy(style->texts[i], text, AChoiceStyle::kTextSize - 1);
        // strncpy writes no terminator when the text fills the space it is given, so the last
        // character is set by hand; a longer text is cut to kTextSize - 1 characters.
        style->texts[i][AChoiceStyle::kTextSize - 1] = '\0';
        ++i;
    }
    return style;
}

// No texts are set here; one of the fill functions has to follow.
AChoiceStyle* listChoices(long size, CColor text, CColor dimmed)
{
    return new AChoiceStyle(kNormalFont, size, 0, text, dimmed);
}
}  // namespace

void fillModInChoices(AChoiceStyle* style)
{
    // The source's own number goes along with its text, because the row does not tell it: the
    // "none" entry is on the last row whatever its value.
    for (ModSource source : kModSourceMenu)
        style->addChoice(kModSources.entries[source].text, source);
}

// The short list skips the destinations flagged as envelope times. Rows after a skipped one move
// up, but the number passed with each text remains the destination's own.
void fillModOutChoices(AChoiceStyle* style, bool shortList)
{
    for (ModDestination destination : kModDestinationMenu)
    {
        const ParamChoice& entry = kModDestinations.entries[destination];
        if (!shortList || (entry.flags & kChoiceEnvelopeTime) == 0)
            style->addChoice(entry.text, destination);
    }
}

void fillQuantizeChoices(AChoiceStyle* style)
{
    // The rows keep the list's own order, and -1 is passed where the modulation menus pass an
    // entry number.
    for (int i = 0; i < kQuantisations.count; ++i)
        style->addChoice(kQuantisations.entries[i].text, -1);
}

void KleoVarnVGuiInterface::createKnobStyles()
{
    knobStyles = new AKnobStyle*[kKnobStyleCount];
    for (int i = 0; i < kKnobStyleCount; ++i)
    {
        const KnobStyleSpec& spec = kKnobStyles[static_cast<std::size_t>(i)];
        CBitmap* strip = spec.transparent ? BitmapManager::getTransparentBitmap(spec.bitmap)
                                          : BitmapManager::getBitmap(spec.bitmap);
        auto* style = new AKnobStyle(strip, spec.width, spec.height, spec.frames, spec.transparent);
        // Stepping follows the wraps flag, not the frame count: styles 3 and 30 both have 6
        // frames, but only style 3 is stepped.
        style->stepped = spec.wraps;
        style->circularAllowed = !spec.linearOnly;
        style->doubleClickTime = spec.doubleClickMs;
        style->defaultValue = spec.defaultValue;
        knobStyles[i] = style;
    }
}

void KleoVarnVGuiInterface::createSwitchStyles()
{
    switchStyles = new ASwitchStyle*[kSwitchStyleCount];
    for (int i = 0; i < kSwitchStyleCount; ++i)
    {
        const SwitchStyleSpec& spec = kSwitchStyles[static_cast<std::size_t>(i)];
        CBitmap* strip = spec.transparentCopy ? BitmapManager::getTransparentBitmap(spec.bitmap)
                                              : BitmapManager::getBitmap(spec.bitmap);
        // The final true is the same for all switches; transparentCopy only selects which bitmap
        // is used, and just styles 52 to 57 set it.
        auto* style = new ASwitchStyle(strip, spec.width, spec.height, spec.positions, true);
        style->reversed = spec.reversed;
        style->clickMode = spec.clickMode;
        switchStyles[i] = style;
    }
}

void KleoVarnVGuiInterface::createSliderStyles()
{
    sliderStyles = new ASliderStyle*[kSliderStyleCount];
    for (int i = 0; i < kSliderStyleCount; ++i)
    {
        const SliderStyleSpec& spec = kSliderStyles[static_cast<std::size_t>(i)];
        // A bitmap number of 0 becomes a null pointer instead of a lookup. The one slider style
        // has 0 for both background and shadow, so only its cursor, 200, is fetched.
        sliderStyles[i] = new ASliderStyle(spec.background != 0 ? BitmapManager::getBitmap(spec.background) : nullptr,
                                           BitmapManager::getBitmap(spec.cursor), spec.width, spec.height,
                                           spec.cursorX1, spec.cursorY1, spec.cursorX2, spec.cursorY2, spec.travel,
                                           spec.steps,
                                           spec.shadow != 0 ? BitmapManager::getBitmap(spec.shadow) : nullptr);
    }
}

// The slots are filled by hand: 0 to 4 singly, 5 to 8 and 9 to 12 in the loop. kChoiceStyleCount
// must be 13: a smaller count would let the loop write past the array, a larger one would leave
// unset pointers for deleteStyles() to delete.
void KleoVarnVGuiInterface::createChoiceStyles()
{
    choiceStyles = new AChoiceStyle*[kChoiceStyleCount];
    choiceStyles[0] = listChoices(8, kGreenText, kGreenDimmed);
    fillModInChoices(choiceStyles[0]);
    choiceStyles[1] = listChoices(8, kGreenText, kGreenDimmed);
    fillModOutChoices(choiceStyles[1], false);
    choiceStyles[2] = fixedChoices({"UniLow", "UniHigh", "UniLast"});
    // Row and text part at the end: counting from 0, row 7 reads "8" but row 8 reads "16".
    choiceStyles[3] = fixedChoices({"1", "2", "3", "4", "5", "6", "7", "8", "16"});
    choiceStyles[4] = fixedChoices({"Omni", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
                                    "14", "15", "16"});
    // The motion recorders' colours: red, green, blue, white.
    const CColor quantize[4][2] = {{{255, 0, 0, 255}, {128, 0, 0, 255}},
                                   {{0, 171, 9, 255}, {0, 128, 0, 255}},
                                   {{90, 144, 249, 255}, {0, 0, 128, 255}},
                                   {{255, 255, 255, 255}, {128, 128, 128, 255}}};
    // Pairs are text colour, then dimmed colour, as above. Red and white repeat the quantize
    // colours; green and blue have their own lit shades.
    const CColor destination[4][2] = {{{255, 0, 0, 255}, {128, 0, 0, 255}},
                                      {kGreenText, kGreenDimmed},
                                      {{76, 105, 255, 255}, {0, 0, 128, 255}},
                                      {{255, 255, 255, 255}, {128, 128, 128, 255}}};
    for (int k = 0; k < 4; ++k)
    {
        // Recorder k owns slots 5 + k and 9 + k; k = 2, the blue one, gets 7 and 11.
        choiceStyles[5 + k] = listChoices(10, quantize[k][0], quantize[k][1]);
        fillQuantizeChoices(choiceStyles[5 + k]);
        choiceStyles[9 + k] = listChoices(8, destination[k][0], destination[k][1]);
        fillModOutChoices(choiceStyles[9 + k], true);
    }
}

namespace
{
// Takes the pointer by reference so that it can null the caller's own. A table never requested is
// still null and is skipped, and so is one already deleted. The count must be the one the table
// was built with.
template <typename Style>
void deleteTable(Style**& table, int count)
{
    if (table == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        delete table[i];
    delete[] table;
    table = nullptr;
}
}  // namespace

// Pointers handed out by the getters dangle after this, so no control may still be using a style.
void KleoVarnVGuiInterface::deleteStyles()
{
    deleteTable(knobStyles, kKnobStyleCount);
    deleteTable(switchStyles, kSwitchStyleCount);
    deleteTable(sliderStyles, kSliderStyleCount);
    deleteTable(choiceStyles, kChoiceStyleCount);
}

// The first call builds the whole table, even if its index is out of range. Index 81 is the last;
// 82 or -1 gives null. The table keeps ownership, so callers must not delete the style.
AKnobStyle* KleoVarnVGuiInterface::getKnobStyle(int index)
{
    if (knobStyles == nullptr)
        createKnobStyles();
    return index >= 0 && index < kKnobStyleCount ? knobStyles[index] : nullptr;
}

ASwitchStyle* KleoVarnVGuiInterface::getSwitchStyle(int index)
{
    if (switchStyles == nullptr)
        createSwitchStyles();
    return index >= 0 && index < kSwitchStyleCount ? switchStyles[index] : nullptr;
}

ASliderStyle* KleoVarnVGuiInterface::getSliderStyle(int index)
{
    if (sliderStyles == nullptr)
        createSliderStyles();
    return index >= 0 && index < kSliderStyleCount ? sliderStyles[index] : nullptr;
}

AChoiceStyle* KleoVarnVGuiInterface::getChoiceStyle(int index)
{
    if (choiceStyles == nullptr)
        createChoiceStyles();
    return index >= 0 && index < kChoiceStyleCount ? choiceStyles[index] : nullptr;
}

// Appends to buttonStyles, so a style's index matches its table row only if the list was empty
// before; a second call on the same list would add another 18.
void KleoVarnVGuiInterface::CreateButtonStyles()
{
    for (const ButtonStyleSpec& spec : kButtonStyles)
    {
        CBitmap* strip = BitmapManager::getBitmap(spec.bitmap);
        // Only styles 12 and 13 name a bitmap for the disabled state; the others pass null.
        CBitmap* disabled = spec.disabledBitmap != 0 ? BitmapManager::getBitmap(spec.disabledBitmap) : nullptr;
        buttonStyles.emplace_back(strip, spec.width, spec.height, nullptr, disabled);
    }
}
