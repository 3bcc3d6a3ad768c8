#pragma once

#include "CColor.h"

#include <string>
#include <vector>

class CBitmap;
class CFontDesc;

// One entry of a choice list: its text and the value a bound choice writes.
struct ChoiceItem
{
    std::string text;
    int value = 0;
};

// The item list and the look of a choice control. Two modes:
// - array mode (`texts` not null): item i is text i with value i; the style owns the array and its
//   strings, all made with new[];
// - item-list mode: items added with addChoice, each with its own value.
// Copies are deep: a copy owns texts of its own, so that no two styles free one array.
class AChoiceStyle
{
public:
    // Array mode on `texts` (count entries), which the style takes over: the array and every
    // string must come from new[].
    AChoiceStyle(char** texts, int count, CFontDesc* font, long fontSize, long fontStyle, CColor textColor,
                 CColor disabledTextColor, CBitmap* background = nullptr);
    // Item-list mode, empty.
    AChoiceStyle(CFontDesc* font, long fontSize, long fontStyle, CColor textColor, CColor disabledTextColor,
                 CBitmap* background = nullptr);
    // Array mode with `count` buffers of kTextSize characters, empty, for the owner to fill.
    AChoiceStyle(int count, CFontDesc* font, long fontSize, long fontStyle, CColor textColor, CColor disabledTextColor,
                 CBitmap* background = nullptr);
    virtual ~AChoiceStyle();

    AChoiceStyle(const AChoiceStyle& other);
    AChoiceStyle& operator=(const AChoiceStyle& other);

    static constexpr int kTextSize = 64;

    // Ignored in array mode; a negative value becomes the item's position.
    void addChoice(const std::string& text, int value);
    // The text of item i; an empty text for an index outside the list.
    const char* getChoice(int i) const;
    // The value of item i (array mode: i); -1 outside the list.
    int getChoiceValue(int i) const;
    int getNbChoice() const;
    // The index of the first item of value v (array mode: v itself), or -1.
    int lookupChoiceValue(int v) const;
    bool isArrayMode() const { return texts != nullptr; }

    int count = 0;
    std::vector<ChoiceItem> items;
    char** texts = nullptr;
    CFontDesc* font = nullptr;
    long fontSize = 0;
    long fontStyle = 0;
    CColor textColor;
    CColor disabledTextColor;
    CBitmap* background = nullptr;

private:
    void freeTexts();
    void copyTextsFrom(const AChoiceStyle& other);
};
