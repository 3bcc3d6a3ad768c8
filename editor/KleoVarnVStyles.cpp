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
#include "KleoVarnVStyleTables.h"

#include <cstring>

using namespace kleo::editor;

static_assert(kKnobStyles.size() == KleoVarnVGuiInterface::kKnobStyleCount);
static_assert(kSwitchStyles.size() == KleoVarnVGuiInterface::kSwitchStyleCount);
static_assert(kSliderStyles.size() == KleoVarnVGuiInterface::kSliderStyleCount);

AKnobStyle** KleoVarnVGuiInterface::knobStyles = nullptr;
ASwitchStyle** KleoVarnVGuiInterface::switchStyles = nullptr;
ASliderStyle** KleoVarnVGuiInterface::sliderStyles = nullptr;
AChoiceStyle** KleoVarnVGuiInterface::choiceStyles = nullptr;

namespace
{
constexpr CColor kGreenText{0, 230, 0, 255};
// Dimmed (a switched-off matrix row), yet as readable on the page's dark fields as the lit text.
constexpr CColor kGreenDimmed{140, 190, 140, 255};

struct ChoiceEntry
{
    const char* text;
    int value;
};

constexpr ChoiceEntry kModInChoices[] = {
    {"VCO 3", 0},       {"EG VCF", 1},       {"EG VCA", 2},       {"Pitch Bend", 3}, {"Mod. Wheel", 4},
    {"AfterTouch", 5},  {"Foot Exp", 6},     {"Velocity", 7},     {"Lfo", 8},        {"Kbd. Follow", 9},
    {"Ext. In", 10},    {"Vca Out", 11},     {"Voice Num", 13},   {"Trigged S&H1", 14},
    {"Trigged S&H2", 15}, {"Off", 12},
};

struct ModOutEntry
{
    const char* text;
    int value;
    bool envelopeTime;  // left out of the short list
};

constexpr ModOutEntry kModOutChoices[] = {
    {"VCO1 FM", 0, false},       {"VCO1 PWM", 1, false},      {"VCO1 AM", 2, false},
    {"VCO2 FM", 3, false},       {"VCO2 PWM", 4, false},      {"VCO2 AM", 5, false},
    {"VCO3 FM", 6, false},       {"VCO3 PWM", 7, false},      {"VCO3 AM", 8, false},
    {"VCO12 FM", 27, false},     {"VCO123 FM", 28, false},    {"VCO12 PWM", 29, false},
    {"VCO123 PWM", 30, false},   {"VCO12 AM", 31, false},     {"CutOff", 11, false},
    {"Emphasis", 12, false},     {"EG VCF Att.", 13, true},   {"EG VCF Dec.", 14, true},
    {"EG VCF Sust.", 15, true},  {"EG VCF Lev.", 16, false},  {"EG VCA Att.", 17, true},
    {"EG VCA Dec.", 18, true},   {"EG VCA Sust.", 19, true},  {"EG VCA Lev.", 20, false},
    {"Glide", 21, false},        {"Mix Mod.", 22, false},     {"Mod. Wheel", 23, false},
    {"VCA AM", 24, false},       {"LFO FM", 25, false},       {"LFO AM", 26, false},
    {"Noise AM", 9, false},      {"Ext. AM", 10, false},      {"Pan Mod", 33, false},
    {"Vocal Filter X", 34, false}, {"Vocal Filter Y", 35, false}, {"Off", 32, false},
};

constexpr const char* kQuantizeChoices[] = {"Off", "/16", "/12", "/8", "/6", "/4", "/3", "/2"};

AChoiceStyle* fixedChoices(std::initializer_list<const char*> texts)
{
    auto* style = new AChoiceStyle(static_cast<int>(texts.size()), kNormalFont, 10, 0, kGreenText, kGreenDimmed);
    int i = 0;
    for (const char* text : texts)
    {
        // Each slot is a buffer of kTextSize characters of the style's own.
        std::strncpy(style->texts[i], text, AChoiceStyle::kTextSize - 1);
        style->texts[i][AChoiceStyle::kTextSize - 1] = '\0';
        ++i;
    }
    return style;
}

AChoiceStyle* listChoices(long size, CColor text, CColor dimmed)
{
    return new AChoiceStyle(kNormalFont, size, 0, text, dimmed);
}
}  // namespace

void fillModInChoices(AChoiceStyle* style)
{
    for (const auto& entry : kModInChoices)
        style->addChoice(entry.text, entry.value);
}

void fillModOutChoices(AChoiceStyle* style, bool shortList)
{
    for (const auto& entry : kModOutChoices)
        if (!shortList || !entry.envelopeTime)
            style->addChoice(entry.text, entry.value);
}

void fillQuantizeChoices(AChoiceStyle* style)
{
    for (const char* text : kQuantizeChoices)
        style->addChoice(text, -1);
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
        sliderStyles[i] = new ASliderStyle(spec.background != 0 ? BitmapManager::getBitmap(spec.background) : nullptr,
                                           BitmapManager::getBitmap(spec.cursor), spec.width, spec.height,
                                           spec.cursorX1, spec.cursorY1, spec.cursorX2, spec.cursorY2, spec.travel,
                                           spec.steps,
                                           spec.shadow != 0 ? BitmapManager::getBitmap(spec.shadow) : nullptr);
    }
}

void KleoVarnVGuiInterface::createChoiceStyles()
{
    choiceStyles = new AChoiceStyle*[kChoiceStyleCount];
    choiceStyles[0] = listChoices(8, kGreenText, kGreenDimmed);
    fillModInChoices(choiceStyles[0]);
    choiceStyles[1] = listChoices(8, kGreenText, kGreenDimmed);
    fillModOutChoices(choiceStyles[1], false);
    choiceStyles[2] = fixedChoices({"UniLow", "UniHigh", "UniLast"});
    choiceStyles[3] = fixedChoices({"1", "2", "3", "4", "5", "6", "7", "8", "16"});
    choiceStyles[4] = fixedChoices({"Omni", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
                                    "14", "15", "16"});
    // The motion recorders' colours: red, green, blue, white.
    const CColor quantize[4][2] = {{{255, 0, 0, 255}, {128, 0, 0, 255}},
                                   {{0, 171, 9, 255}, {0, 128, 0, 255}},
                                   {{90, 144, 249, 255}, {0, 0, 128, 255}},
                                   {{255, 255, 255, 255}, {128, 128, 128, 255}}};
    const CColor destination[4][2] = {{{255, 0, 0, 255}, {128, 0, 0, 255}},
                                      {kGreenText, kGreenDimmed},
                                      {{76, 105, 255, 255}, {0, 0, 128, 255}},
                                      {{255, 255, 255, 255}, {128, 128, 128, 255}}};
    for (int k = 0; k < 4; ++k)
    {
        choiceStyles[5 + k] = listChoices(10, quantize[k][0], quantize[k][1]);
        fillQuantizeChoices(choiceStyles[5 + k]);
        choiceStyles[9 + k] = listChoices(8, destination[k][0], destination[k][1]);
        fillModOutChoices(choiceStyles[9 + k], true);
    }
}

namespace
{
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

void KleoVarnVGuiInterface::deleteStyles()
{
    deleteTable(knobStyles, kKnobStyleCount);
    deleteTable(switchStyles, kSwitchStyleCount);
    deleteTable(sliderStyles, kSliderStyleCount);
    deleteTable(choiceStyles, kChoiceStyleCount);
}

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

void KleoVarnVGuiInterface::CreateButtonStyles()
{
    for (const ButtonStyleSpec& spec : kButtonStyles)
    {
        CBitmap* strip = BitmapManager::getBitmap(spec.bitmap);
        CBitmap* disabled = spec.disabledBitmap != 0 ? BitmapManager::getBitmap(spec.disabledBitmap) : nullptr;
        buttonStyles.emplace_back(strip, spec.width, spec.height, nullptr, disabled);
    }
}
