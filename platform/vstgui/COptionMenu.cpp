/*
 * Keeps a list of entries and runs the pop-up that lets the user choose one. takeFocus creates a
 * small shared Popup record, then either asks the responder and queues its answer with the frame's
 * peer, or builds a list and shows it asynchronously. The list's answer is a number that a side
 * table turns back into a menu and a position, which choose applies; other answers go to
 * dismissed. The record links a late answer to its menu, and forgetPopup cuts that link. The
 * current entry is kept as a position in the control's float value, with a negative value meaning
 * none.
 */
#include "COptionMenu.h"

#include "CBitmap.h"
#include "CControlListener.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "FramePeer.h"

#include <cmath>
#include <cstring>
#include <utility>

using namespace vstgui_detail;

namespace
{
// One responder serves every menu in the process; it is created on first use.
COptionMenu::Responder& responder()
{
    static COptionMenu::Responder r;
    return r;
}

void copyTitle(const char* title, char* out)
{
    // strncpy adds no terminator when the title has 255 bytes or more, so the last byte is set by
    // hand. The buffer must hold 256 bytes, since shorter titles are padded with zeros up to 255.
    std::strncpy(out, title, 255);
    out[255] = 0;
}

// True when `menu` is `root` or one of its sub-menus, at any depth.
bool reachable(const COptionMenu* root, const COptionMenu* menu)
{
    // Only addresses are compared and `menu` itself is never read, so a pointer to a sub-menu that
    // has since been deleted can be passed in.
    if (root == menu)
        return true;
    for (long i = 0; i < root->getNbEntries(); ++i)
        if (const COptionMenu* sub = root->getSubMenu(i))
            if (reachable(sub, menu))
                return true;
    return false;
}

// The pop-up list of a menu; item ids index `targets`.
juce::PopupMenu buildPopup(const COptionMenu& menu, std::vector<std::pair<COptionMenu*, long>>& targets)
{
    juce::PopupMenu popup;
    const bool multiple = (menu.getStyle() & COptionMenu::kMultipleCheckStyle) != 0;
    const bool single = (menu.getStyle() & COptionMenu::kCheckStyle) != 0;
    const long current = menu.getCurrent();
    for (long i = 0; i < menu.getNbEntries(); ++i)
    {
        const CMenuItem* item = menu.getItem(i);
        const juce::String title = toJuceString(item->getTitle());
        const bool ticked = multiple ? item->isChecked() : (single && i == current);
        if (item->isSeparator())
            popup.addSeparator();
        else if (item->isTitle())
            popup.addSectionHeader(title);
        else if (COptionMenu* sub = item->getSubmenu())
            popup.addSubMenu(title, buildPopup(*sub, targets), item->isEnabled(), nullptr, ticked);
        else
        {
            // The id is the table size after the insertion, so ids start at 1 and leave 0 for a
            // dismissed list. Sub-menus fill the same table, which keeps ids unique over the whole
            // tree: A, Sub (B, C), D gives A 1, B 2, C 3 and D 4.
            targets.emplace_back(const_cast<COptionMenu*>(&menu), i);
            popup.addItem(static_cast<int>(targets.size()), title, item->isEnabled(), ticked);
        }
    }
    return popup;
}
} // namespace

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                         CBitmap* whenClicked, const long style)
    : CParamDisplay(size, background, style), backgroundWhenClicked(whenClicked)
{
    setListener(listener);
    setTag(tag);
    if (backgroundWhenClicked)
        backgroundWhenClicked->remember();
    // No entry is current until one is chosen or set; getCurrent answers -1 for this value.
    value = -1.0f;
}

COptionMenu::~COptionMenu()
{
    // Must come first: it clears the menu pointer in the shared record, so an answer that arrives
    // later does not call into a deleted menu.
    forgetPopup();
    // Sub-menus go with their entries (each entry holds one reference).
    items.clear();
    if (backgroundWhenClicked)
        backgroundWhenClicked->forget();
}

bool COptionMenu::addEntry(const char* title, long index, long itemFlags)
{
    if (title == nullptr)
        return false;
    return addEntry(new CMenuItem(title, itemFlags), index);
}

bool COptionMenu::addEntry(COptionMenu* subMenu, const char* title)
{
    if (title == nullptr)
        return false;
    return addEntry(new CMenuItem(title, CMenuItem::kNoFlags, subMenu), -1);
}

bool COptionMenu::addEntry(CMenuItem* item, long index)
{
    if (item == nullptr)
        return false;
    // Owned from here on, so the item is deleted even if growing the vector throws.
    std::unique_ptr<CMenuItem> owned(item);
    // An index equal to the entry count appends as well: with three entries, 2 inserts before the
    // last one and 3 adds at the end.
    if (index < 0 || index >= getNbEntries())
        items.push_back(std::move(owned));
    else
        items.insert(items.begin() + index, std::move(owned));
    setDirty(true);
    return true;
}

bool COptionMenu::addSeparator(long index)
{
    // The CMenuItem constructor turns this title into the separator flag.
    return addEntry("-", index);
}

bool COptionMenu::removeEntry(long index)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    items.erase(items.begin() + index);
    setDirty(true);
    return true;
}

bool COptionMenu::removeAllEntry()
{
    items.clear();
    // No position is valid in an empty list, so the current entry is reset too.
    value = -1.0f;
    setDirty(true);
    return true;
}

CMenuItem* COptionMenu::getItem(long index) const
{
    // Null for a position out of range; the methods that look entries up here rely on that as
    // their bounds check.
    return index >= 0 && index < getNbEntries() ? items[static_cast<size_t>(index)].get() : nullptr;
}

COptionMenu* COptionMenu::getSubMenu(long index) const
{
    const CMenuItem* item = getItem(index);
    return item ? item->getSubmenu() : nullptr;
}

bool COptionMenu::getEntry(long index, char* text) const
{
    const CMenuItem* item = getItem(index);
    if (item == nullptr || text == nullptr)
        return false;
    copyTitle(item->getTitle(), text);
    return true;
}

bool COptionMenu::setEntry(long index, const char* title)
{
    CMenuItem* item = getItem(index);
    if (item == nullptr || title == nullptr)
        return false;
    item->setTitle(title);
    setDirty(true);
    return true;
}

bool COptionMenu::checkEntry(long index, bool state)
{
    CMenuItem* item = getItem(index);
    if (item == nullptr || item->isSeparator())
        return false;
    item->setChecked(state);
    return true;
}

bool COptionMenu::checkEntryAlone(long index)
{
    // The loop runs even for a bad index, so an index out of range, or that of a separator, clears
    // all the marks. The result says just whether the entry exists.
    for (long i = 0; i < getNbEntries(); ++i)
        items[static_cast<size_t>(i)]->setChecked(i == index && !items[static_cast<size_t>(i)]->isSeparator());
    return getItem(index) != nullptr;
}

bool COptionMenu::isCheckEntry(long index) const
{
    const CMenuItem* item = getItem(index);
    return item && item->isChecked();
}

bool COptionMenu::setEntryEnabled(long index, bool state)
{
    CMenuItem* item = getItem(index);
    if (item == nullptr)
        return false;
    item->setEnabled(state);
    return true;
}

bool COptionMenu::setCurrent(long index, bool countSeparator)
{
    if (!countSeparator)
    {
        // The index counts only real entries: find its position.
        long seen = -1;
        for (long i = 0; i < getNbEntries(); ++i)
            if (!items[static_cast<size_t>(i)]->isSeparator() && ++seen == index)
            {
                index = i;
                break;
            }
        if (seen != index && getItem(index) == nullptr)
            return false;
    }
    if (getItem(index) == nullptr)
        return false;
    setValue(static_cast<float>(index));
    return true;
}

long COptionMenu::getCurrent(char* text, bool countSeparator) const
{
    // The value is a float, so a fraction is dropped: 2.7 means position 2.
    const long index = static_cast<long>(std::floor(value));
    const CMenuItem* item = value >= 0.0f ? getItem(index) : nullptr;
    if (item == nullptr)
    {
        if (text)
            text[0] = 0;
        return -1;
    }
    if (text)
        copyTitle(item->getTitle(), text);
    if (countSeparator)
        return index;
    // Counts the real entries before the current one: for A, separator, B with B current, position
    // 2 becomes 1.
    long real = 0;
    for (long i = 0; i < index; ++i)
        if (!items[static_cast<size_t>(i)]->isSeparator())
            ++real;
    return real;
}

void COptionMenu::setValue(float newValue)
{
    // Compared before the base class receives the new value, while the old one is still there.
    if (newValue != value)
        setDirty(true);
    CParamDisplay::setValue(newValue);
}

COptionMenu* COptionMenu::getLastItemMenu(long& index) const
{
    index = lastResult;
    return lastMenu;
}

void COptionMenu::draw(CDrawContext* context)
{
    if (style & kNoDrawStyle)
        return;
    // getCurrent writes up to 256 bytes here, and an empty string when there is no current entry,
    // in which case just the background is drawn.
    char title[256] = {};
    const bool showText = (style & kNoTextStyle) == 0;
    if (showText)
        getCurrent(title);
    drawText(context, showText ? title : nullptr,
             isPoppedUp() && backgroundWhenClicked ? backgroundWhenClicked : background);
    setDirty(false);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint& where, const long& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    if (frame)
        frame->setFocusView(this);
    // Popping up again while the focus stayed here.
    if (!isPoppedUp())
        takeFocus();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool COptionMenu::isPoppedUp() const
{
    return popup != nullptr;
}

void COptionMenu::forgetPopup()
{
    if (popup)
    {
        // Other holders of the record, such as the list's callback, may outlive this reset.
        // Clearing the pointer first is what tells them that the menu is no longer waiting.
        popup->menu = nullptr;
        popup.reset();
        setDirty(true);
    }
}

void COptionMenu::takeFocus()
{
    if (frame == nullptr)
        return;
    checkMessageThread("COptionMenu::takeFocus");
    // Given the focus and asked directly as well: one list.
    if (isPoppedUp())
        return;
    // The record is shared by this menu, the frame's peer and the pending answer, so it lives
    // until the last of them lets go.
    auto shown = std::make_shared<Popup>();
    shown->menu = this;
    popup = shown;
    auto& peer = frame->peer();
    peer.popups.push_back(shown);
    setDirty(true);

    if (responder())
    {
        const Choice choice = responder()(*this);
        peer.pendingChoices.push_back({shown, choice});
        return;
    }
    // A frame that is not on screen has nowhere to show a list.
    if (!peer.isOnDesktop())
    {
        forgetPopup();
        return;
    }
    // Held by a shared pointer because the callback reads the table after takeFocus has returned.
    auto targets = std::make_shared<std::vector<std::pair<COptionMenu*, long>>>();
    juce::PopupMenu list = buildPopup(*this, *targets);
    CPoint topLeft = size.getTopLeft();
    localToFrame(topLeft);
    const auto screen = peer.localPointToGlobal(juce::Point<int>(static_cast<int>(topLeft.x), static_cast<int>(topLeft.y)));
    auto options = juce::PopupMenu::Options().withTargetScreenArea(
        juce::Rectangle<int>(screen.x, screen.y, std::max(1, static_cast<int>(size.width())),
                             std::max(1, static_cast<int>(size.height()))));
    if (itemsPerColumn > 0)
    {
        // Rounds up: 10 entries at 4 per column give (10 + 3) / 4 = 3 columns. Separators count as
        // entries. The same number serves as minimum and maximum, which fixes the column count.
        const int columns = static_cast<int>((getNbEntries() + itemsPerColumn - 1) / itemsPerColumn);
        options = options.withMinimumNumColumns(std::max(1, columns)).withMaximumNumColumns(std::max(1, columns));
    }
    // The callback captures the record rather than `this`, since the menu may be gone by the time
    // the user answers.
    list.showMenuAsync(options, [shown, targets](int result) {
        COptionMenu* menu = shown->menu;
        if (menu == nullptr)
            return;
        // Done before the choice is delivered, so that a listener may pop the menu up again;
        // takeFocus returns early while a pop-up is recorded.
        menu->forgetPopup();
        // The list is gone: the keys go back to the host's window, unless a field still edits.
        if (CFrame* owner = menu->getFrame())
            owner->peer().updateKeyboard();
        if (result > 0 && static_cast<size_t>(result) <= targets->size())
        {
            const auto& target = (*targets)[static_cast<size_t>(result) - 1];
            menu->choose(target.first, target.second);
        }
        else
            menu->dismissed();
    });
    // The list takes its keys (arrows, Return, Escape) from the frame's window while it is up.
    peer.updateKeyboard();
}

// Losing the focus leaves the pop-up record alone, so a list that is up can still deliver its
// choice.
void COptionMenu::looseFocus()
{
}

bool COptionMenu::removed(CView* parent)
{
    // Comes before the base call, while `frame` can still be used to update the keyboard.
    forgetPopup();
    if (frame)
        frame->peer().updateKeyboard();
    return CParamDisplay::removed(parent);
}

void COptionMenu::choose(COptionMenu* menu, long index)
{
    // The entry must still exist where the list showed it.
    if (menu == nullptr || !reachable(this, menu) || menu->getItem(index) == nullptr)
        return;
    // Recorded here and in the sub-menu that held the entry, so getLastItemMenu answers on either.
    // Choosing entry 2 of a sub-menu sets the sub-menu's value to 2 and leaves this menu's value
    // unchanged.
    lastMenu = menu;
    lastResult = index;
    if (menu != this)
    {
        menu->lastMenu = menu;
        menu->lastResult = index;
    }
    menu->setValue(static_cast<float>(index));
    // The focus is given up only if it is still here, so another view that took it meanwhile keeps
    // it.
    if (frame && frame->getFocusView() == this)
        frame->setFocusView(nullptr);
    // Last: the listener may remove or release this menu.
    if (CControlListener* l = menu->getListener() ? menu->getListener() : listener)
        l->valueChanged(menu);
}

void COptionMenu::dismissed()
{
    if (frame && frame->getFocusView() == this)
        frame->setFocusView(nullptr);
}

void COptionMenu::setResponder(Responder r)
{
    responder() = std::move(r);
}
