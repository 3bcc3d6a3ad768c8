/*
 * Holds the texts, item values and look of a choice. In array mode the texts are separate strings
 * and an item's value is its index; otherwise items holds pairs of text and value added by
 * addChoice. The getters branch on isArrayMode, and lookupChoiceValue turns an item value back
 * into an index. The style frees its text array, so copies duplicate the strings.
 */
#include "AChoiceStyle.h"

#include <algorithm>
#include <cstring>

// Takes over texts: the array and each string in it must come from new[], since freeTexts releases
// them with delete[].
AChoiceStyle::AChoiceStyle(char** texts, int count, CFontDesc* font, long fontSize, long fontStyle, CColor textColor,
                           CColor disabledTextColor, CBitmap* background)
    : count(texts != nullptr ? std::max(count, 0) : 0), texts(texts), font(font), fontSize(fontSize),
      fontStyle(fontStyle), textColor(textColor), disabledTextColor(disabledTextColor), background(background)
{
}

AChoiceStyle::AChoiceStyle(CFontDesc* font, long fontSize, long fontStyle, CColor textColor, CColor disabledTextColor,
                           CBitmap* background)
    : font(font), fontSize(fontSize), fontStyle(fontStyle), textColor(textColor), disabledTextColor(disabledTextColor),
      background(background)
{
}

AChoiceStyle::AChoiceStyle(int count, CFontDesc* font, long fontSize, long fontStyle, CColor textColor,
                           CColor disabledTextColor, CBitmap* background)
    : count(std::max(count, 0)), font(font), fontSize(fontSize), fontStyle(fontStyle), textColor(textColor),
      disabledTextColor(disabledTextColor), background(background)
{
    texts = new char*[static_cast<size_t>(this->count) + 1];
    for (int i = 0; i < this->count; ++i)
    {
        // Each text starts empty in a buffer of kTextSize characters, so it can be filled in place
        // with up to kTextSize - 1 characters and the closing zero.
        texts[i] = new char[kTextSize];
        texts[i][0] = 0;
    }
}

AChoiceStyle::~AChoiceStyle()
{
    freeTexts();
}

AChoiceStyle::AChoiceStyle(const AChoiceStyle& other)
    : count(0), items(other.items), font(other.font), fontSize(other.fontSize), fontStyle(other.fontStyle),
      textColor(other.textColor), disabledTextColor(other.disabledTextColor), background(other.background)
{
    // Copying the pointers instead would make both destructors free the same strings.
    copyTextsFrom(other);
}

AChoiceStyle& AChoiceStyle::operator=(const AChoiceStyle& other)
{
    // Without this test, assigning a style to itself would free the texts before they are copied.
    if (this == &other)
        return *this;
    freeTexts();
    items = other.items;
    font = other.font;
    fontSize = other.fontSize;
    fontStyle = other.fontStyle;
    textColor = other.textColor;
    disabledTextColor = other.disabledTextColor;
    background = other.background;
    copyTextsFrom(other);
    return *this;
}

void AChoiceStyle::freeTexts()
{
    if (texts == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        delete[] texts[i];
    delete[] texts;
    // Cleared so that a second call finds nothing to free.
    texts = nullptr;
    count = 0;
}

void AChoiceStyle::copyTextsFrom(const AChoiceStyle& other)
{
    count = 0;
    texts = nullptr;
    if (other.texts == nullptr)
        return;
    texts = new char*[static_cast<size_t>(other.count) + 1];
    for (int i = 0; i < other.count; ++i)
    {
        const char* source = other.texts[i] != nullptr ? other.texts[i] : "";
        const size_t n = std::strlen(source);
        // At least kTextSize, so a short text's copy can still be refilled in place; a longer text
        // gets its full length and the closing zero.
        texts[i] = new char[std::max<size_t>(n + 1, kTextSize)];
        std::memcpy(texts[i], source, n + 1);
    }
    // Set last: if an allocation throws during an assignment, count is still 0 and freeTexts
    // touches no unset pointer.
    count = other.count;
}

void AChoiceStyle::addChoice(const std::string& text, int value)
{
    if (isArrayMode())
        return;
    // A negative value is replaced by the item's own index, so the third item added gets 2.
    items.push_back({text, value < 0 ? static_cast<int>(items.size()) : value});
}

const char* AChoiceStyle::getChoice(int i) const
{
    if (i < 0 || i >= getNbChoice())
        return "";
    if (isArrayMode())
        return texts[i] != nullptr ? texts[i] : "";
    return items[static_cast<size_t>(i)].text.c_str();
}

int AChoiceStyle::getChoiceValue(int i) const
{
    if (i < 0 || i >= getNbChoice())
        return -1;
    return isArrayMode() ? i : items[static_cast<size_t>(i)].value;
}

int AChoiceStyle::getNbChoice() const
{
    return isArrayMode() ? count : static_cast<int>(items.size());
}

int AChoiceStyle::lookupChoiceValue(int v) const
{
    // v is returned unchecked here, even when no item has that index; the caller has to limit it.
    if (isArrayMode())
        return v;
    // When items share a value, the first one wins.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].value == v)
            return static_cast<int>(i);
    return -1;
}
