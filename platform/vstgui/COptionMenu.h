#pragma once

#include "CMenuItem.h"
#include "CParamDisplay.h"

#include <functional>
#include <memory>
#include <vector>

// A control that pops up a list of entries, possibly hierarchical, and takes the position of the
// chosen entry as its value.
//
// As a view it shows its background bitmap (the pressed bitmap while its menu is up) and, unless
// the style has kNoTextStyle, the title of its current entry.
//
// Popping up: a left press on the view, or takeFocus (the frame host adds the menu to the frame and
// gives it the focus). The list is shown with the GUI library's asynchronous pop-up menu: takeFocus
// returns at once and the choice arrives later on the message thread. A choice of entry i in menu m
// (this menu or one of its sub-menus) sets m's value to i and tells m's listener, or, when m has
// none, this menu's listener, valueChanged (m). A dismissed list tells nobody. A choice never
// reaches a menu that was deleted or removed from its frame, or whose frame closed, meanwhile.
//
// Check marks: with kMultipleCheckStyle every entry marked checked shows a mark; else, with
// kCheckStyle, the current entry shows one.
class COptionMenu : public CParamDisplay
{
public:
    // Style bits; kNoTextStyle (1 << 11) comes from CParamDisplay.
    static constexpr long kCheckStyle = 1 << 0;
    static constexpr long kMultipleCheckStyle = 1 << 10;

    COptionMenu(const CRect& size, CControlListener* listener, long tag,
                CBitmap* background = nullptr, CBitmap* backgroundWhenClicked = nullptr,
                const long style = 0);
    ~COptionMenu() override;

    // ---- entries ------------------------------------------------------------------------------
    // Inserts before position index, or appends when index is negative or past the end. "-" adds
    // a separator. The answer is false only when the title is null.
    bool addEntry(const char* title, long index = -1, long itemFlags = CMenuItem::kNoFlags);
    // Appends an entry that opens subMenu; the menu keeps a reference to it (released when the
    // entry is removed or this menu deleted).
    bool addEntry(COptionMenu* subMenu, const char* title);
    // Takes over an item made with new.
    bool addEntry(CMenuItem* item, long index = -1);
    bool addSeparator(long index = -1);
    bool removeEntry(long index);
    bool removeAllEntry();
    long getNbEntries() const { return static_cast<long>(items.size()); }
    CMenuItem* getItem(long index) const;
    COptionMenu* getSubMenu(long index) const;
    // Copies the title of entry index into text (at most 256 bytes with the terminator).
    bool getEntry(long index, char* text) const;
    bool setEntry(long index, const char* title);

    bool checkEntry(long index, bool state);
    // Checks entry index and unchecks every other one.
    bool checkEntryAlone(long index);
    bool isCheckEntry(long index) const;
    bool setEntryEnabled(long index, bool state);

    // ---- current entry ------------------------------------------------------------------------
    // The value is the current position (separators counted).
    bool setCurrent(long index, bool countSeparator = true);
    // The current position; copies its title into text when given (at most 256 bytes).
    long getCurrent(char* text = nullptr, bool countSeparator = true) const;
    void setValue(float value) override;

    // Where the last choice was made: the menu that held the entry and the entry's position.
    COptionMenu* getLastItemMenu(long& index) const;
    long getLastResult() const { return lastResult; }

    void setNbItemsPerColumn(long count) { itemsPerColumn = count; }
    long getNbItemsPerColumn() const { return itemsPerColumn; }
    CBitmap* getBackgroundWhenClicked() const { return backgroundWhenClicked; }

    // ---- view ---------------------------------------------------------------------------------
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // Pops the list up below the view's top-left corner (see the class comment).
    void takeFocus() override;
    void looseFocus() override;
    bool wantsFocus() const override { return true; }
    bool removed(CView* parent) override;
    // True while this menu's list is up.
    bool isPoppedUp() const;

    // ---- tests --------------------------------------------------------------------------------
    // With a responder set, popping up shows nothing: the responder is asked at once with the menu
    // that pops up and answers the choice (a null menu dismisses). The choice is delivered at the
    // next idle of the menu's frame, through the same path as a real one. An empty function
    // removes the responder.
    struct Choice
    {
        COptionMenu* menu = nullptr;
        long index = -1;
    };
    using Responder = std::function<Choice(COptionMenu& poppedUp)>;
    static void setResponder(Responder responder);

    // Delivers a choice as the pop-up does (used by the frame and the pop-up callback); a
    // dismissed list only gives the focus back.
    void choose(COptionMenu* menu, long index);
    void dismissed();

    // One pop-up of the menu; it calls back only while `menu` is set.
    struct Popup
    {
        COptionMenu* menu = nullptr;
    };
    // Drops the pop-up shown (if any): it will not call back.
    void forgetPopup();

private:
    std::vector<std::unique_ptr<CMenuItem>> items;
    CBitmap* backgroundWhenClicked = nullptr;
    long itemsPerColumn = -1;
    long lastResult = -1;
    COptionMenu* lastMenu = nullptr;
    std::shared_ptr<Popup> popup;
};
