#pragma once

#include "AComponent.h"

class CBitmap;
class InstrumentInterface;

// A five-octave playing keyboard (MIDI notes 36 to 96, key index = note − 36) drawn from the key
// bitmaps 7000 to 7010 over a 775 × 122 picture. A press plays the key under the pointer with
// velocity 64, a drag glides legato from key to key, a release ends the note; notes played from
// elsewhere are shown with setNote. Hit zones are coarser than the drawing: white keys are 22
// pixels wide and every point of the upper zone belongs to a black key or to none.
//
// Thread: the editor's thread only.
class AKeyboard : public AComponent
{
public:
    static constexpr int kKeys = 61;
    static constexpr int kLowestNote = 36;
    static constexpr int kNoKey = -1;
    static constexpr int kOctaveWidth = 151;
    static constexpr int kDrawnWidth = 775;
    static constexpr int kDrawnHeight = 122;

    explicit AKeyboard(InstrumentInterface* instrumentInterface);
    ~AKeyboard() override;
    AKeyboard(const AKeyboard&) = delete;
    AKeyboard& operator=(const AKeyboard&) = delete;

    void paint(CDrawContext* context, int x, int y) override;
    bool mouseMoved(int, int) override { return true; }
    bool mouseDragged(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool mouseExited() override { return true; }

    // Plays key `key` (ignored outside 0..60) and holds it.
    void notePressed(int key);
    // Ends the held key's note.
    void noteReleased();
    // Shows a MIDI note down or up; notes outside 36..96 are ignored, but the keyboard repaints.
    void setNote(int note, bool down);
    bool isKeyDown(int key) const { return key >= 0 && key < kKeys && keyStates[key] != 0; }
    int getHeldKey() const { return heldKey; }
    // The key under (x, y) of the widget, or kNoKey.
    static int keyAtPosition(int x, int y);

    void drawKey(CDrawContext* context, CBitmap* bitmap, int x, int y, int width, int height, int sourceY);

private:
    InstrumentInterface* instrumentInterface = nullptr;
    unsigned char* keyStates = nullptr;
    CBitmap* background = nullptr;
    CBitmap* lowestC = nullptr;
    CBitmap* keyC = nullptr;
    CBitmap* topC = nullptr;
    CBitmap* keyD = nullptr;
    CBitmap* keyE = nullptr;
    CBitmap* keyF = nullptr;
    CBitmap* keyG = nullptr;
    CBitmap* keyA = nullptr;
    CBitmap* keyB = nullptr;
    CBitmap* blackKey = nullptr;
    int heldKey = kNoKey;
};

// A five-octave playing keyboard drawn from the eight-frame key pieces 5000 to 5008: each piece
// shows its own key, the white key left of it and the black key between them, the frame chosen
// through a table of the three states. A press plays the key under the pointer with velocity 64,
// a release ends it; dragging plays nothing.
//
// Thread: the editor's thread only.
class ACSKeyboard : public AComponent
{
public:
    static constexpr int kKeys = 61;
    static constexpr int kLowestNote = 36;
    static constexpr int kNoKey = -1;
    static constexpr int kOctaveWidth = 140;
    static constexpr int kPieceHeight = 127;

    explicit ACSKeyboard(InstrumentInterface* instrumentInterface);
    ~ACSKeyboard() override;
    ACSKeyboard(const ACSKeyboard&) = delete;
    ACSKeyboard& operator=(const ACSKeyboard&) = delete;

    void paint(CDrawContext* context, int x, int y) override;
    bool mouseMoved(int, int) override { return true; }
    bool mouseDragged(int, int) override { return true; }
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool mouseExited() override { return true; }

    void notePressed(int key);
    void noteReleased();
    void setNote(int note, bool down);
    bool isKeyDown(int key) const { return key >= 0 && key < kKeys && keyStates[key] != 0; }
    int getHeldKey() const { return heldKey; }
    static int keyAtPosition(int x, int y);
    // The frame of a piece: the table's entry for 4 × left white key down + 2 × black key between
    // down + own key down.
    int pieceFrame(int leftWhite, int black, int own) const;

    void drawKey(CDrawContext* context, CBitmap* bitmap, int x, int y, int width, int frame);

private:
    InstrumentInterface* instrumentInterface = nullptr;
    CBitmap* lowestC = nullptr;
    CBitmap* keyC = nullptr;
    CBitmap* topC = nullptr;
    CBitmap* keyD = nullptr;
    CBitmap* keyE = nullptr;
    CBitmap* keyF = nullptr;
    CBitmap* keyG = nullptr;
    CBitmap* keyA = nullptr;
    CBitmap* keyB = nullptr;
    int* keyStates = nullptr;
    int frameTable[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    int heldKey = kNoKey;
};

// Told which key of a range keyboard was clicked: the octave (0 for the leftmost), the white key
// within it (0 = C … 6 = B) and whether the black key right of that white key was meant.
class AKleoKeyboardListener
{
public:
    virtual ~AKleoKeyboardListener() = default;
    virtual void noteMinClicked(int octave, int whiteKey, int black) = 0;
    virtual void noteMaxClicked(int octave, int whiteKey, int black) = 0;
};

// A small line-drawn keyboard of 57 white keys (eight octaves and a top C) on which a click
// chooses the lower bound of a key range (with Shift or the right button the upper one); the keys
// outside the range set with setMinRange and setMaxRange are shaded grey.
//
// Thread: the editor's thread only.
class AKleoKeyboard : public AComponent
{
public:
    static constexpr int kWhiteStep = 9;
    static constexpr int kBlackWidth = 6;
    static constexpr int kWhiteKeys = 57;
    static constexpr int kWidth = 513;
    static constexpr int kHeight = 30;

    explicit AKleoKeyboard(AKleoKeyboardListener* listener);

    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;

    void setMinRange(int octave, int whiteKey, int black);
    void setMaxRange(int octave, int whiteKey, int black);
    // Pixels from the left edge; −1 shades nothing on that side.
    int getLowerMarker() const { return lowerMarker; }
    int getUpperMarker() const { return upperMarker; }

    struct Key
    {
        int octave, whiteKey, black;
    };
    // The key a press at (x, y) names.
    static Key keyAt(int x, int y);

private:
    AKleoKeyboardListener* listener = nullptr;
    int lowerMarker = -1;
    int upperMarker = -1;
};
