/*
 * Draws a piano keyboard and turns mouse gestures on it into note-on and note-off calls.
 * keyIndexAt maps a position to a key index, notePressed and noteReleased sound it and stop it,
 * and current remembers the one key the mouse holds, or -1. The keys array holds what is shown; it
 * is written both by the mouse and by setNote, which reports notes without sending any. paint
 * reads it to choose a bitmap frame for each key.
 */
#include "AKleoVarnKeyboard.h"

#include "APanel.h"
#include "BitmapManager.h"
#include "CBitmap.h"
#include "CDrawContext.h"
#include "InstrumentInterface.h"

namespace
{
// Seven white keys of 33 pixels.
constexpr int kOctave = 231;
constexpr int kFirstOctaveX = -99;  // the C of octave 0 lies left of the widget
constexpr int kWhite = 33;
constexpr int kTopCWidth = 32;
constexpr int kBlackWidth = 32;

bool isBlack(int semitone)
{
    return semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
}

// Where each semitone's key begins within its octave.
constexpr int kKeyX[12] = {0, 19, 33, 59, 66, 99, 118, 132, 155, 165, 191, 198};
} // namespace

AKleoVarnKeyboard::AKleoVarnKeyboard(InstrumentInterface* instrument) : instrument(instrument)
{
    static constexpr int kIds[10] = {7005, 7000, 7002, 7003, 7004, 7000, 7006, 7007, 7004, 7009};
    for (std::size_t i = 0; i < bitmaps.size(); ++i)
    {
        bitmaps[i] = BitmapManager::getBitmap(kIds[i]);
        if (bitmaps[i] != nullptr)
            bitmaps[i]->setTransparentColor(CColor{255, 0, 255, 255});
    }
    width = kWidth;
    height = kHeight;
}

AKleoVarnKeyboard::~AKleoVarnKeyboard() = default;

// This leaves current alone, so a key held by the mouse still sends its note-off on release, even
// after all notes off.
void AKleoVarnKeyboard::setNote(int note, bool down)
{
    if (note == -1 && !down)
    {
        // All notes off: the plug-in released every key, so every key shows up.
        keys.fill(0);
    }
    else if (note >= kFirstKey + kNoteOffset && note <= kLastKey + kNoteOffset)
    {
        keys[static_cast<std::size_t>(note - kNoteOffset)] = down ? 1 : 0;
    }
    repaint();
}

void AKleoVarnKeyboard::notePressed(int index)
{
    // Besides -1, keyIndexAt can answer indices above the last key. They end here, before anything
    // is sent.
    if (index < kFirstKey || index > kLastKey)
    {
        current = -1;
        return;
    }
    keys[static_cast<std::size_t>(index)] = 1;
    if (instrument != nullptr)
        instrument->sendNoteOn(index + kNoteOffset, kVelocity, 0);
    current = index;
    repaint();
}

void AKleoVarnKeyboard::noteReleased()
{
    // With no key held nothing is sent, so a release after the mouse has left the keys is
    // harmless.
    if (current >= kFirstKey && current <= kLastKey)
    {
        keys[static_cast<std::size_t>(current)] = 0;
        if (instrument != nullptr)
            instrument->sendNoteOff(current + kNoteOffset, 0);
        repaint();
    }
    current = -1;
}

void AKleoVarnKeyboard::drawKey(CDrawContext* context, CBitmap* bitmap, int x, int y, int w, int h, int sourceY)
{
    if (bitmap == nullptr)
        return;
    CRect target(x, y, x + w, y + h);
    bitmap->drawTransparent(context, target, CPoint(0, sourceY));
}

int AKleoVarnKeyboard::keyIndexAt(int x, int y)
{
    // The entries of -1 are the gaps without a black key, between E and F and between B and C.
    static constexpr int kWhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
    static constexpr int kBlackSemitone[7] = {1, 3, -1, 6, 8, 10, -1};
    const int u = x - kFirstOctaveX;
    const int octave = u / kOctave;
    const int r = u - kOctave * octave;
    // Left of the widget (a drag can get there) is no key; so is every place the bands below
    // would read out of their tables.
    if (u < 0 || r < 0)
        return -1;
    if (octave == 5)
        return r <= 21 ? 60 : -1;
    if (octave > 5)
        return -1;
    // Below the black keys only the white grid counts: x = 100, y = 150 gives u = 199, octave 0
    // and 199 / 33 = 6, which is B, index 11.
    if (y > kBlackHeight)
        return 12 * octave + kWhiteSemitone[r / kWhite];
    // Down to the black keys' lower edge the answer is a black key or none. For x = 30, y = 50, u
    // is 129 and the band 109 / 33 = 3, which is F sharp, index 6.
    const int band = (r - 20) / kWhite;  // offsets 0 to 52 truncate to band 0
    const int semitone = band >= 0 && band < 7 ? kBlackSemitone[band] : -1;
    return semitone < 0 ? -1 : 12 * octave + semitone;
}

void AKleoVarnKeyboard::paint(CDrawContext* context, int x, int y)
{
    if (!visible)
        return;
    if (APanel* panel = getContainingPanel())
    {
        CRect area(x, y, x + width, y + height);
        // The keys are drawn with a transparent colour, so the panel's background has to be put
        // back under them first.
        panel->paintBack(context, area, CPoint(this->x, this->y), 255);
    }
    auto whiteBitmap = [this](int index, int semitone) -> CBitmap* {
        switch (semitone)
        {
        case 0: return index == kLastKey ? bitmaps[2] : bitmaps[1];
        case 2: return bitmaps[3];
        case 4: return bitmaps[4];
        case 5: return index == kFirstKey ? bitmaps[0] : bitmaps[5];
        case 7: return bitmaps[6];
        case 9: return bitmaps[7];
        default: return bitmaps[8];
        }
    };
    // The lowest F, index 5, comes out at -99 + 99 = 0, the widget's left edge.
    auto keyX = [x](int index) { return x + kFirstOctaveX + kOctave * (index / 12) + kKeyX[index % 12]; };

    // Left to right, each black key right after the white key to its right, which it overlaps.
    for (int index = kFirstKey; index <= kLastKey; ++index)
    {
        const int semitone = index % 12;
        if (isBlack(semitone))
            continue;
        const int s = state(index);
        int frame = s;
        if (index > kFirstKey)
        {
            // The white neighbour on the left is one index down for C and F, which have no black
            // key before them, and two down for the others.
            const int left = (semitone == 0 || semitone == 5) ? index - 1 : index - 2;
            // An up key gives 0, a down key 1, and a down key beside a down left neighbour 1 * (1
            // + 1) = 2.
            frame = s * (s + state(left));
        }
        const int w = index == kLastKey ? kTopCWidth : kWhite;
        drawKey(context, whiteBitmap(index, semitone), keyX(index), y, w, kWhiteHeight, frame * kWhiteHeight);
        const int black = index - 1;
        if (black > kFirstKey && isBlack(black % 12))
            drawKey(context, bitmaps[9], keyX(black), y, kBlackWidth, kBlackHeight, state(black) * kBlackHeight);
    }
}

bool AKleoVarnKeyboard::mousePressed(int x, int y, int)
{
    const int k = keyIndexAt(x, y);
    if (k >= 0)
        notePressed(k);
    return true;
}

bool AKleoVarnKeyboard::mouseDragged(int x, int y)
{
    const int k = keyIndexAt(x, y);
    // Movement within one key does not strike it again. Sliding off the keys gives -1, which ends
    // the note and holds nothing.
    if (k != current)
    {
        noteReleased();
        notePressed(k);
    }
    return true;
}

bool AKleoVarnKeyboard::mouseReleased(int, int)
{
    noteReleased();
    return true;
}
