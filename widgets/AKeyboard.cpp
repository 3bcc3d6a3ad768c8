/*
 * Provides two keyboards that play notes and one that picks a key range. In the playing ones a
 * mouse position becomes a key index, goes out as a note on and stays in heldKey until the
 * matching note off is sent. The picture follows keyStates instead, which setNote changes, so a
 * pressed key is drawn down only once setNote is called for its note. The range keyboard plays
 * nothing: it names the clicked key to its listener, and its shading follows two pixel markers
 * that are set separately.
 */
#include "AKeyboard.h"

#include "APanel.h"
#include "BitmapManager.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "InstrumentInterface.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kVelocity = 64;
constexpr int kShiftOrRight = 8 | 16;
const CColor kGrey{127, 127, 127, 255};

// Semitones of the white keys C D E F G A B.
constexpr int kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// Semitones of the black-key hit zones, left to right; -1 where no black key lies (between E and
// F, right of A#).
constexpr int kBlackSemitones[7] = {1, 3, -1, 6, 8, 10, -1};

// The range check turns zones that fall outside the table, such as the negative ones from a drag
// past the left edge, into no key.
int blackKeyOfZone(int zone)
{
    return zone >= 0 && zone < 7 ? kBlackSemitones[zone] : -1;
}
int whiteKeyOfZone(int zone)
{
    return zone >= 0 && zone < 7 ? kWhiteSemitones[zone] : -1;
}
} // namespace

// ---- the bitmap keyboard ------------------------------------------------------------------------------------

AKeyboard::AKeyboard(InstrumentInterface* instrumentInterface)
    : instrumentInterface(instrumentInterface), keyStates(new unsigned char[kKeys]),
      background(BitmapManager::getBitmap(7010)), lowestC(BitmapManager::getBitmap(7000)),
      keyC(BitmapManager::getBitmap(7001)), topC(BitmapManager::getBitmap(7002)), keyD(BitmapManager::getBitmap(7003)),
      keyE(BitmapManager::getBitmap(7004)), keyF(BitmapManager::getBitmap(7005)), keyG(BitmapManager::getBitmap(7006)),
      keyA(BitmapManager::getBitmap(7007)), keyB(BitmapManager::getBitmap(7008)),
      blackKey(BitmapManager::getBitmap(7009))
{
    // Every piece is drawn opaque, so no transparent colour is set: 7000 and 7005 are shared with
    // the editor's keyboard strip, which keys them out by magenta.
    std::memset(keyStates, 0, kKeys);
}

AKeyboard::~AKeyboard()
{
    delete[] keyStates;
}

int AKeyboard::keyAtPosition(int px, int py)
{
    const int octave = px / kOctaveWidth;
    // The five octaves end at 5 × 151 = 755; from there on every x means the top C, whatever the
    // height.
    if (octave > 4)
        return kKeys - 1;
    if (px <= -kOctaveWidth)
        return 0;
    // Negative for x from −150 to −1, which a drag outside the widget produces.
    const int r = px - kOctaveWidth * octave;
    // At y 75 or lower down, x 50 gives 50 / 22 = 2, the E; higher up it gives (50 - 14) / 22 = 1,
    // the D#. Integer division truncates toward zero, so in the upper part r from 0 to 13 also
    // falls in zone 0 and means C#.
    const int semitone = py > 74 ? whiteKeyOfZone(r / 22) : blackKeyOfZone((r - 14) / 22);
    if (semitone < 0)
        return kNoKey;
    return std::min(octave * 12 + semitone, kKeys - 1);
}

void AKeyboard::notePressed(int key)
{
    // kNoKey is turned away here, so callers can pass the result of keyAtPosition unchecked.
    if (key < 0 || key >= kKeys)
        return;
    if (instrumentInterface != nullptr)
        instrumentInterface->sendNoteOn(key + kLowestNote, kVelocity, 0);
    heldKey = key;
}

void AKeyboard::noteReleased()
{
    if (heldKey == kNoKey)
        return;
    if (instrumentInterface != nullptr)
        instrumentInterface->sendNoteOff(heldKey + kLowestNote, 0);
    // Once cleared, a further release sends no second note off.
    heldKey = kNoKey;
}

void AKeyboard::setNote(int note, bool down)
{
    const int key = note - kLowestNote;
    if (key >= 0 && key < kKeys)
        keyStates[key] = down ? 1 : 0;
    repaint();
}

bool AKeyboard::mousePressed(int px, int py, int)
{
    notePressed(keyAtPosition(px, py));
    return true;
}

bool AKeyboard::mouseDragged(int px, int py)
{
    const int key = keyAtPosition(px, py);
    // A pointer over no key leaves the held note sounding, so crossing the gap between D# and F#
    // does not cut it. Moves within the held key must not strike it again.
    if (key == kNoKey || key == heldKey)
        return true;
    // The release has to come first because it reads heldKey, which notePressed overwrites.
    // Swapped, the new note would end at once and the old one would keep sounding.
    noteReleased();
    notePressed(key);
    return true;
}

bool AKeyboard::mouseReleased(int, int)
{
    noteReleased();
    return true;
}

void AKeyboard::drawKey(CDrawContext* context, CBitmap* bitmap, int px, int py, int w, int h, int sourceY)
{
    if (bitmap != nullptr)
        bitmap->draw(context, CRect(px, py, px + w, py + h), CPoint(0, sourceY));
}

void AKeyboard::paint(CDrawContext* context, int px, int py)
{
    if (background != nullptr)
        background->draw(context, CRect(px, py, px + width, py + height));
    // A piece's source offset: up, down, or down beside its left white neighbour down.
    auto offset = [this](int key, int leftKey, int pieceHeight) {
        if (!isKeyDown(key))
            return 0;
        // The states are stacked vertically in the bitmap. For a D piece, 48 pixels high, D alone
        // down reads from row 48, and D with C down reads from row 96.
        return isKeyDown(leftKey) ? 2 * pieceHeight : pieceHeight;
    };
    struct LowerPiece
    {
        CBitmap* AKeyboard::*bitmap;
        int semitone, left, right;
    };
    static constexpr LowerPiece kLower[] = {
        {&AKeyboard::keyD, 2, 21, 42}, {&AKeyboard::keyE, 4, 43, 64},   {&AKeyboard::keyG, 7, 86, 107},
        {&AKeyboard::keyA, 9, 107, 128}, {&AKeyboard::keyB, 11, 129, 150},
    };
    static constexpr int kBlackLeft[5] = {14, 38, 79, 102, 125};
    static constexpr int kBlackSemitone[5] = {1, 3, 6, 8, 10};
    for (int o = 0; o < 5; ++o)
    {
        const int base = px + kOctaveWidth * o;
        const int c = 12 * o;
        // The B left of the lowest C lies outside the keyboard.
        const int cOffset = o == 0 ? (isKeyDown(c) ? kDrawnHeight : 0) : offset(c, c - 1, kDrawnHeight);
        drawKey(context, o == 0 ? lowestC : keyC, base, py, 21, kDrawnHeight, cOffset);
        for (const LowerPiece& piece : kLower)
        {
            // The white key left of D, E, G, A and B lies two semitones down.
            const int key = c + piece.semitone;
            drawKey(context, this->*piece.bitmap, base + piece.left, py + 74, piece.right - piece.left, 48,
                    offset(key, key - 2, 48));
        }
        drawKey(context, keyF, base + 64, py, 21, kDrawnHeight, offset(c + 5, c + 4, kDrawnHeight));
        // Black keys come after the white pieces because they cover parts of them: the C# spans 14
        // to 33 over a C that reaches 21, and the F# starts at 79 over an F that ends at 85.
        for (int b = 0; b < 5; ++b)
            drawKey(context, blackKey, base + kBlackLeft[b], py + 1, 19, 73, isKeyDown(c + kBlackSemitone[b]) ? 73 : 0);
    }
    // The top C starts where the fifth octave ends, at 755. It is key 60, and its left neighbour
    // is the B, key 59.
    drawKey(context, topC, px + 755, py, 20, kDrawnHeight, offset(60, 59, kDrawnHeight));
}

// ---- the eight-frame keyboard --------------------------------------------------------------------------------

ACSKeyboard::ACSKeyboard(InstrumentInterface* instrumentInterface)
    : instrumentInterface(instrumentInterface), lowestC(BitmapManager::getTransparentBitmap(5000)),
      keyC(BitmapManager::getTransparentBitmap(5001)), topC(BitmapManager::getTransparentBitmap(5002)),
      keyD(BitmapManager::getTransparentBitmap(5003)), keyE(BitmapManager::getTransparentBitmap(5004)),
      keyF(BitmapManager::getTransparentBitmap(5005)), keyG(BitmapManager::getTransparentBitmap(5006)),
      keyA(BitmapManager::getTransparentBitmap(5007)), keyB(BitmapManager::getTransparentBitmap(5008)),
      keyStates(new int[kKeys]())
{
    // drawKey draws these pieces transparently, so the colour to leave out must be set before the
    // first paint.
    for (CBitmap* b : {lowestC, keyC, topC, keyD, keyE, keyF, keyG, keyA, keyB})
        if (b != nullptr)
            b->setTransparentColor(kMagentaCColor);
}

ACSKeyboard::~ACSKeyboard()
{
    // Only the state array is freed; the bitmaps were obtained from BitmapManager and are left
    // alone.
    delete[] keyStates;
}

int ACSKeyboard::keyAtPosition(int px, int py)
{
    if (px < 0)
        return kNoKey;
    const int octave = px / kOctaveWidth;
    const int r = px % kOctaveWidth;
    // Past the fifth octave only the top C remains, x 700 to 719, at any height. Unlike AKeyboard,
    // positions beyond either end give no key instead of the nearest one.
    if (octave > 4)
        return octave == 5 && r <= 19 ? kKeys - 1 : kNoKey;
    // At y 90, x 50 gives 50 / 20 = 2, the E; at y 50 it gives (50 - 14) / 20 = 1, the D#. In the
    // upper part r from 54 to 73 means no key, since no black key lies between E and F.
    const int semitone = py < 83 ? blackKeyOfZone((r - 14) / 20) : whiteKeyOfZone(r / 20);
    if (semitone < 0)
        return kNoKey;
    const int key = octave * 12 + semitone;
    return key < kKeys ? key : kNoKey;
}

void ACSKeyboard::notePressed(int key)
{
    if (key < 0 || key >= kKeys)
        return;
    if (instrumentInterface != nullptr)
        instrumentInterface->sendNoteOn(key + kLowestNote, kVelocity, 0);
    heldKey = key;
}

void ACSKeyboard::noteReleased()
{
    if (heldKey == kNoKey)
        return;
    if (instrumentInterface != nullptr)
        instrumentInterface->sendNoteOff(heldKey + kLowestNote, 0);
    heldKey = kNoKey;
}

void ACSKeyboard::setNote(int note, bool down)
{
    const int key = note - kLowestNote;
    if (key >= 0 && key < kKeys)
        keyStates[key] = down ? 1 : 0;
    repaint();
}

bool ACSKeyboard::mousePressed(int px, int py, int)
{
    notePressed(keyAtPosition(px, py));
    return true;
}

bool ACSKeyboard::mouseReleased(int, int)
{
    noteReleased();
    return true;
}

int ACSKeyboard::pieceFrame(int leftWhite, int black, int own) const
{
    // The three states form a number from 0 to 7, so the index always fits the table. Left white
    // key and own key down with the black key up give 4 + 0 + 1 = 5, which drawKey turns into
    // source row 5 × 127 = 635.
    const int index = 4 * (isKeyDown(leftWhite) ? 1 : 0) + 2 * (isKeyDown(black) ? 1 : 0) + (isKeyDown(own) ? 1 : 0);
    return frameTable[index];
}

void ACSKeyboard::drawKey(CDrawContext* context, CBitmap* bitmap, int px, int py, int w, int frame)
{
    if (bitmap != nullptr)
        bitmap->drawTransparent(context, CRect(px, py, px + w, py + kPieceHeight), CPoint(0, frame * kPieceHeight));
}

void ACSKeyboard::paint(CDrawContext* context, int px, int py)
{
    // The pieces do not cover everything under them, so the panel's background is put back first;
    // otherwise parts of the previous frame could show through.
    if (APanel* panel = getContainingPanel())
    {
        CRect whole(px, py, px + width, py + height);
        panel->paintBack(context, whole, CPoint(x, y), 255);
    }
    constexpr int kNone = -1;  // no key: never down
    for (int o = 0; o < 5; ++o)
    {
        const int base = px + kOctaveWidth * o;
        const int c = 12 * o;
        drawKey(context, o == 0 ? lowestC : keyC, base, py, 20, pieceFrame(o == 0 ? kNone : c - 1, kNone, c));
        // Neighbouring pieces overlap: D starts at 12 while C reaches 20. A key's state also
        // enters the piece to its right, so D going down changes both the D and the E piece.
        drawKey(context, keyD, base + 12, py, 28, pieceFrame(c, c + 1, c + 2));
        drawKey(context, keyE, base + 36, py, 24, pieceFrame(c + 2, c + 3, c + 4));
        drawKey(context, keyF, base + 60, py, 20, pieceFrame(c + 4, kNone, c + 5));
        drawKey(context, keyG, base + 72, py, 28, pieceFrame(c + 5, c + 6, c + 7));
        drawKey(context, keyA, base + 94, py, 26, pieceFrame(c + 7, c + 8, c + 9));
        drawKey(context, keyB, base + 116, py, 24, pieceFrame(c + 9, c + 10, c + 11));
    }
    drawKey(context, topC, px + 700, py, 20, pieceFrame(59, kNone, 60));
}

// ---- the range keyboard ------------------------------------------------------------------------------------------

AKleoKeyboard::AKleoKeyboard(AKleoKeyboardListener* listener) : listener(listener)
{
    width = kWidth;
    height = kHeight;
}

AKleoKeyboard::Key AKleoKeyboard::keyAt(int px, int py)
{
    Key key{px / (7 * kWhiteStep), (px / kWhiteStep) % 7, 0};
    if (py < kHeight * 2 / 3)
    {
        // The boundary between two white keys nearest the pointer (within 4 pixels): where it has a
        // black key, that key is meant, named by the white key left of the boundary.
        const int boundary = (px + 4) / kWhiteStep;
        const int h = boundary % 7;
        // Boundaries 0 and 3 are B to C and E to F, which have no black key. At x 14 in the upper
        // part, (14 + 4) / 9 = 2 gives white key 1 with black set, the D#. The octave needs no
        // correction, because the white keys on both sides of any other boundary share it.
        if (h != 0 && h != 3)
        {
            key.black = 1;
            key.whiteKey = (boundary - 1) % 7;
        }
    }
    return key;
}

bool AKleoKeyboard::mousePressed(int px, int py, int buttons)
{
    // Division truncates toward zero, so without this check an x of -5 would count as the lowest
    // C.
    if (px < 0 || py < 0)
        return true;
    const Key key = keyAt(px, py);
    if (listener == nullptr)
        return true;
    if ((buttons & kShiftOrRight) != 0)
        listener->noteMaxClicked(key.octave, key.whiteKey, key.black);
    else
        listener->noteMinClicked(key.octave, key.whiteKey, key.black);
    return true;
}

void AKleoKeyboard::setMinRange(int octave, int whiteKey, int black)
{
    // The marker is the left edge of the bound's key. For the lowest C it is 0, which shades
    // nothing; for the C# beside it, 6, where that black key's drawing starts (9 - 3).
    lowerMarker = black * (kWhiteStep - 3) + kWhiteStep * (whiteKey + 7 * octave);
    repaint();
}

void AKleoKeyboard::setMaxRange(int octave, int whiteKey, int black)
{
    // The marker is the right edge of the bound's key: 9 for the lowest C and 12 for its C#, whose
    // drawing ends at 9 + 3.
    upperMarker = black * 3 + kWhiteStep * (whiteKey + 7 * octave + 1);
    repaint();
}

void AKleoKeyboard::paint(CDrawContext* context, int px, int py)
{
    const int w = width;
    const int h = height;
    // The order matters: white ground, grey shading, key outlines, black keys. Shading drawn later
    // would hide the keys in the excluded range.
    context->setFillColor(kWhiteCColor);
    context->setFrameColor(kBlackCColor);
    context->drawRect(CRect(px, py, px + w - 1, py + h - 1), kDrawFilledAndStroked);
    context->setFillColor(kGrey);
    // Markers outside the keyboard shade no more than the keyboard.
    if (lowerMarker > 0)
        context->drawRect(CRect(px, py, px + std::min(lowerMarker, w - 1), py + h - 1), kDrawFilled);
    // With the top C as upper bound the marker is 9 × 57 = 513, beyond the last pixel column, so
    // nothing is shaded on the right.
    if (upperMarker > 0 && upperMarker < w - 1)
        context->drawRect(CRect(px + upperMarker, py, px + w - 1, py + h - 1), kDrawFilled);
    for (int i = 0; i < kWhiteKeys; ++i)
        context->drawRect(CRect(px + kWhiteStep * i, py, px + kWhiteStep * (i + 1), py + h - 1), kDrawStroked);
    context->setFillColor(kBlackCColor);
    // The loop runs over boundaries, not keys, with the same two skipped per octave as in keyAt.
    // Each black key is drawn 3 pixels either side of its boundary and two thirds of the height,
    // the depth at which keyAt stops looking for black keys.
    for (int b = 1; b <= 55; ++b)
        if (b % 7 != 0 && b % 7 != 3)
            context->drawRect(CRect(px + kWhiteStep * b - 3, py, px + kWhiteStep * b + 3, py + 2 * h / 3), kDrawFilled);
}
