#pragma once

#include "AComponent.h"

#include <array>
#include <cstdint>

class CBitmap;
class InstrumentInterface;

// The 44-key keyboard of the keyboard strip, notes 41 (F) to 84 (C): a click plays a note through
// the plug-in, a drag glides from key to key, and every note the plug-in plays (from MIDI or from
// here) shows as a held key. Key index k is MIDI note k + 36; indices 5 to 48 are drawn.
//
// White keys are 33 pixels wide (the top C 32) side by side from x = 0, octave o starting with
// its C at 231 o - 99; black keys are 32 wide and 115 high at 19, 59, 118, 155 and 191 in their
// octave. Bitmaps: 7005 the lowest F, 7000 other Cs and Fs, 7003 D, 7004 E and B, 7006 G, 7007 A,
// 7002 the top C (frames of 190: up, down, down beside a down key on its left), 7009 the black
// keys (frames of 115: up, down).
//
// Thread: the editor's thread. The notes the plug-in reports from the audio thread come through
// the editor's mailbox (KleoVarnVEdit), never here directly.
class AKleoVarnKeyboard : public AComponent
{
public:
    static constexpr int kNoteOffset = 36;
    static constexpr int kFirstKey = 5;
    static constexpr int kLastKey = 48;
    static constexpr int kWidth = 860;
    static constexpr int kHeight = 190;
    static constexpr int kVelocity = 64;

    explicit AKleoVarnKeyboard(InstrumentInterface* instrument);
    ~AKleoVarnKeyboard() override;

    // Shows the key of a MIDI note down or up (41 to 84; other notes change no key); note -1 up is
    // all notes off and lifts every key. Repaints in every case. Sends nothing.
    void setNote(int note, bool down);
    // Plays key index (5 to 48) and holds it; any other index holds nothing.
    void notePressed(int index);
    // Ends the held key's note.
    void noteReleased();
    void drawKey(CDrawContext* context, CBitmap* bitmap, int x, int y, int width, int height, int sourceY);
    // The key index under (x, y) in the widget, or -1. The top C's last column and the octave
    // above answer indices beyond 48, which play nothing.
    static int keyIndexAt(int x, int y);

    void paint(CDrawContext* context, int x, int y) override;
    bool mouseMoved(int x, int y) override { return true; }
    bool mouseDragged(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool mouseExited() override { return true; }

    bool isKeyDown(int index) const { return index >= 0 && index < kStates && keys[static_cast<std::size_t>(index)] != 0; }
    int getCurrentKey() const { return current; }

private:
    static constexpr int kStates = 61;
    static constexpr int kWhiteHeight = 190;
    static constexpr int kBlackHeight = 115;

    int state(int index) const { return isKeyDown(index) ? 1 : 0; }

    InstrumentInterface* instrument = nullptr;
    std::array<std::int32_t, kStates> keys{};
    // Fetched in this order: 7005, 7000, 7002, 7003, 7004, 7000, 7006, 7007, 7004, 7009.
    std::array<CBitmap*, 10> bitmaps{};
    int current = -1;
};
