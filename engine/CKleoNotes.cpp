// Note ring, voice allocation, held notes, triggers and glide.
#include "CKleo.h"

#include "OnePole.h"

#include <algorithm>
#include <cmath>

// Queues one note event for the render thread's next block. The sign of note carries the event: 60
// presses note 60, -60 releases it, and -1 releases everything; DrainNoteRing decodes it. One slot
// stays unused so that equal indices can mean empty, which leaves room for kRingSize - 1 entries.
void CKleo::WriteNote(long note, long velocity, long late)
{
    // A full ring refuses the newest entry instead of wrapping onto unread ones, so it can
    // never read as empty and never loses the note-offs already in it.
    const long next = (m_ringWrite + 1) % kRingSize;
    if (next == m_ringRead)
        return;
    // The slot is filled before m_ringWrite moves past it, because readers take a difference
    // between the two indices as the sign of an unread entry.
    m_ringNote[m_ringWrite] = note;
    m_ringVelocity[m_ringWrite] = velocity;
    m_ringLate[m_ringWrite] = late;
    m_ringWrite = next;
}

long CKleo::GetPendingNotes() const
{
    // Adding kRingSize keeps the difference from going negative once the writer has wrapped: in a
    // ring of 8, write 2 and read 6 give (2 - 6 + 8) % 8 = 4 entries.
    return (m_ringWrite - m_ringRead + kRingSize) % kRingSize;
}

void CKleo::DrainNoteRing()
{
    while (m_ringRead != m_ringWrite)
    {
        const long note = m_ringNote[m_ringRead];
        const long velocity = m_ringVelocity[m_ringRead];
        // Set before the note is dispatched, because NoteOn copies m_noteLate into the voice it
        // starts.
        m_noteLate = static_cast<float>(m_ringLate[m_ringRead]);
        m_ringNote[m_ringRead] = -1;
        m_ringVelocity[m_ringRead] = 0;
        m_ringLate[m_ringRead] = 0;
        // The entry is copied out and its slot freed before the handler runs, so GetPendingNotes
        // no longer counts the note being handled.
        m_ringRead = (m_ringRead + 1) % kRingSize;
        // -1 is passed on as it is, since it stands for all notes; other negative values lose
        // their sign, so -60 becomes the release of note 60.
        if (note >= 1)
            GestionNoteOn(note, velocity);
        else
            GestionNoteOff(note == -1 ? -1 : -note, velocity);
    }
    // A NoteOn reached later in the block, outside this loop, must not inherit the lateness of the
    // last ring entry.
    m_noteLate = 0.0f;
}

// Steps the logistic map x = 4kx(1 - x), the cheap chaotic sequence from which voice mode 0 picks
// a free voice. Its state is kept between notes.
double CKleo::NextLogistic()
{
    m_logistic = 4.0 * kLogisticFactor * m_logistic * (1.0 - m_logistic);
    // 0 maps to itself and 1 maps to 0, so either value would freeze the sequence for good; both
    // are nudged just inside the range.
    if (m_logistic == 0.0)
        m_logistic = 0.000001;
    else if (m_logistic == 1.0)
        m_logistic = 0.999999;
    return m_logistic;
}

// Handles one key press: counts it, decides whether it opens a new phrase, then passes it to voice
// allocation or to the arpeggiator.
void CKleo::GestionNoteOn(long note, long velocity)
{
    const long k = m_keysDown;
    m_keysDown = k + 1;
    // The old reference is read before it may be replaced, so the first note of a phrase glides
    // from the previous phrase's note and not from itself.
    const long r = m_referenceNote;
    bool newPhrase = false;
    // m_blockCounter counts blocks since the last reference note. With a threshold of 3, a press
    // at count 4 becomes the new reference, while chord notes arriving at counts 0 to 3 leave it
    // alone.
    if (m_blockCounter > m_referenceThreshold)
    {
        m_referenceNote = note;
        m_blockCounter = 0;
        newPhrase = true;
        if (k == 0 && (m_arpHold == 0 || m_arpHold == 2))
            ArpRearm();
    }
    if (!m_arpOn)
    {
        NoteOnPolyphonique(note, velocity, m_voiceMode, &m_lastVoice, &m_heldCount, &m_voicesStarted, m_heldList, r);
        return;
    }
    ArpKeyPressed(note, velocity, k, newPhrase);
}

// Handles one release, or with -1 the release of everything, which also empties and rearms a
// running arpeggiator.
void CKleo::GestionNoteOff(long note, long velocity)
{
    if (note == -1)
    {
        m_keysDown = 0;
        NoteOffPolyphonique(-1, velocity, m_voiceMode, &m_lastVoice, &m_heldCount, &m_voicesStarted, m_heldList);
        if (m_arpOn)
        {
            ArpClear();
            ArpRearm();
        }
        return;
    }
    // A release can arrive after -1 has already zeroed the count, so the count stops at 0.
    m_keysDown = std::max(0L, m_keysDown - 1);
    note = std::clamp(note, 21L, 127L);
    if (!m_arpOn)
        NoteOffPolyphonique(note, velocity, m_voiceMode, &m_lastVoice, &m_heldCount, &m_voicesStarted, m_heldList);
    else if (m_arpHold == 0)
        ArpKeyReleased(note);
}

// Spreads the voice's velocity over its whole buffer, the m_G leading samples included.
// m_velocityValue[v] must be set before the call; a voice without a buffer is skipped.
void CKleo::FillVelocity(long v)
{
    float* b = m_velocityBuf[v];
    if (b == nullptr)
        return;
    std::fill(b, b + m_G + m_N, m_velocityValue[v]);
}

// Starts a voice on a note with a trigger. The caller sets m_voiceNote and m_velocityValue first
// and, where a glide needs a given start, m_glidePos afterwards; this method leaves the glide
// position where it was.
void CKleo::NoteOn(long note, long v, long wasFree)
{
    m_voicePitch[v] = m_tables->noteFrequency[std::clamp(note, 0L, 127L)];
    m_voiceLate[v] = m_noteLate;
    FillVelocity(v);
    TriggOnOff(&m_bufTrigger[v], 1, v, wasFree ? 0 : 1);
    m_glideStep[v] = 127.0f / m_glideDivisor;
}

// Moves a sounding voice to another note without touching its gate, lateness or sample-and-hold
// values, so the envelopes carry on. Used for legato playing and when a waiting key inherits a
// released key's voice.
void CKleo::TakeOverWithoutTrigger(long v, long note)
{
    m_voiceNote[v] = note;
    m_voicePitch[v] = m_tables->noteFrequency[std::clamp(note, 0L, 127L)];
    FillVelocity(v);
    m_glideStep[v] = 127.0f / m_glideDivisor;
}

// Records a gate change in m_trigger[v]. The retrigger, takenOver and gateOff flags last until
// EndBlock clears them; gate itself stays until the next change.
void CKleo::TriggOnOff(BufferAudio* triggers, long on, long v, long takenOver)
{
    GateRecord& g = m_trigger[v];
    if (on)
    {
        float a = 0, b = 0;
        // One random pair is drawn per trigger and fills both sample-and-hold buffers, so their
        // values stay constant until the voice is triggered again.
        m_random.ProcessNewUniformPair(&a, &b);
        std::fill(std::begin(m_sh1Value[v]), std::end(m_sh1Value[v]), a);
        std::fill(std::begin(m_sh2Value[v]), std::end(m_sh2Value[v]), b);
        // A voice whose gate is open, or was closed earlier in this same block, has to be told to
        // restart: off then on within one block leaves gate 1, gateOff 1 and retrigger 1, which
        // gate alone would not show.
        if (g.gate == 1 || g.gateOff == 1)
            g.retrigger = 1;
        g.gate = 1;
        g.takenOver = takenOver;
    }
    else
    {
        g.gate = 0;
        g.retrigger = 0;
        g.takenOver = 0;
        g.gateOff = 1;
    }
    (void)triggers;
}

// Zeroes the velocity, touch and keyboard buffers of a voice whose amplifier envelope has ended.
// The test on the velocity buffer stands for all three.
void CKleo::InitSuivitClavier(long v)
{
    if (m_velocityBuf[v] != nullptr)
    {
        std::fill(m_velocityBuf[v], m_velocityBuf[v] + m_G + m_N, 0.0f);
        std::fill(m_touchBuf[v], m_touchBuf[v] + m_G + m_N, 0.0f);
        m_keyboardBuf[v][m_G] = 0.0f;
    }
}

// Gives a pressed key its voice or voices. A positive m_voiceNote is a held note and a negative
// one a released note whose voice counts as free, even if its tail still sounds. heldList has the
// keys that are down; voicesStarted falls below heldCount when some of them have no voice. Modes 0
// to 3 are polyphonic, the others play one note on every voice.
void CKleo::NoteOnPolyphonique(long note, long velocity, long mode, long* lastVoice, long* heldCount,
                               long* voicesStarted, long* heldList, long referenceNote)
{
    const long count = m_voiceCount;
    note = std::clamp(note, 0L, 127L);
    velocity = std::clamp(velocity, 0L, 127L);

    // A key that is already held restarts the lowest voice playing it.
    for (long i = 0, seen = 0; i < kHeldNotes && seen < *heldCount; ++i)
    {
        if (heldList[i] == -1)
            continue;
        // Counting occupied entries ends the scan once every held key has been seen, though the
        // list may have holes.
        ++seen;
        if (heldList[i] == note)
        {
            for (long v = 0; v < count; ++v)
                if (m_voiceNote[v] == note)
                {
                    NoteOn(note, v, 0);
                    break;
                }
            // A held key that has no voice is left waiting; it does not take a second place in the
            // list.
            return;
        }
    }
    for (long i = 0; i < kHeldNotes; ++i)
        if (heldList[i] == -1)
        {
            heldList[i] = note;
            ++*heldCount;
            break;
        }

    const float velocityValue = m_tables->velocity[velocity];
    if (mode >= 0 && mode <= 3)
    {
        long chosen = -1;
        switch (mode)
        {
        case 0:
        {
            long free[kMaxVoices];
            long nFree = 0;
            for (long v = 0; v < count; ++v)
                if (m_voiceNote[v] < 0)
                    free[nFree++] = v;
            if (nFree == 0)
                return; // remembered in the held list; may take over a voice later
            const double x = NextLogistic();
            // With 4 free voices and x = 0.62 the index is 2. The cap keeps it inside the list if
            // the product ever reaches nFree.
            chosen = free[std::min(nFree - 1, static_cast<long>(nFree * x))];
            break;
        }
        case 1:
            // Round robin: with 4 voices and voice 2 used last, the order tried is 3, 0, 1, 2. If
            // none is free, the voice after the last one is taken over.
            for (long i = 1; i <= count; ++i)
            {
                const long v = (*lastVoice + i) % count;
                if (m_voiceNote[v] < 0)
                {
                    chosen = v;
                    break;
                }
            }
            if (chosen < 0)
                chosen = (*lastVoice + 1) % count;
            break;
        case 2:
            // Prefers the voice that last played this same note, recognised by its negated number;
            // the cases below handle a miss.
            for (long v = 0; v < count; ++v)
                if (m_voiceNote[v] == -note)
                {
                    chosen = v;
                    break;
                }
            [[fallthrough]];
        case 3:
            if (chosen < 0)
                for (long v = 0; v < count; ++v)
                    if (m_voiceNote[v] < 0)
                    {
                        chosen = v;
                        break;
                    }
            if (chosen < 0)
                chosen = count - 1;
            break;
        }
        const long v = chosen;
        // Read before m_voiceNote is overwritten. A takeover swaps one key for another, so
        // voicesStarted does not grow and the displaced key stays in heldList as a waiting one.
        const bool wasFree = m_voiceNote[v] < 0;
        if (wasFree)
            ++*voicesStarted;
        m_voiceNote[v] = note;
        m_velocityValue[v] = velocityValue;
        NoteOn(note, v, wasFree ? 1 : 0);
        *lastVoice = v;
        // Modes 0 and 1 glide from the reference note, whichever voice they picked; modes 2 and 3
        // glide from where the chosen voice last stood.
        if ((mode == 0 || mode == 1) && referenceNote > 0)
            m_glidePos[v] = static_cast<float>(referenceNote);
        return;
    }

    // Mono / unison modes: every voice below the count plays the chosen note.
    const bool first = *voicesStarted == 0;
    // Here voicesStarted is 0 or 1: the unison group counts as one voice.
    if (first)
        *voicesStarted = 1;
    long m = 0;
    // These starting values let the first note through: 127 >= note in mode 4, 0 < note in mode 5.
    if (first)
        m = mode == 4 ? 127 : 0;
    else if (mode == 4)
    {
        m = m_voiceNote[0];
        for (long v = 1; v < count; ++v)
            m = std::max(m, m_voiceNote[v]);
    }
    else if (mode == 5)
    {
        m = m_voiceNote[0];
        for (long v = 1; v < count; ++v)
            m = std::min(m, m_voiceNote[v]);
    }
    // Mode 4 favours the lowest key and mode 5 the highest; other modes play the newest. With 60
    // sounding, pressing 64 changes nothing in mode 4 (60 >= 64 fails) but plays in mode 5.
    const bool plays = mode == 4 ? m >= note : (mode == 5 ? m < note : true);
    if (plays)
    {
        for (long v = 0; v < count; ++v)
        {
            m_voiceNote[v] = note;
            m_velocityValue[v] = velocityValue;
            if (m_legato != 0 && !first)
                TakeOverWithoutTrigger(v, note);
            else
            {
                NoteOn(note, v, first ? 1 : 0);
                // With legato 1 the first note of a phrase begins on its own pitch, and just the
                // notes tied to it glide.
                if (m_legato == 1 && first)
                    m_glidePos[v] = static_cast<float>(note);
            }
        }
    }
    *lastVoice = 0;
}

// Releases a key in one of three ways: everything (note < 0), a plain release when each held key
// has a voice, or a release while other keys wait, where a waiting key may inherit the voice.
void CKleo::NoteOffPolyphonique(long note, long velocity, long mode, long* lastVoice, long* heldCount,
                                long* voicesStarted, long* heldList)
{
    (void)velocity;
    (void)lastVoice;
    const long count = m_voiceCount;
    if (note < 0)
    {
        *heldCount = 0;
        *voicesStarted = 0;
        // Runs over kMaxVoices and not the current count, so voices above a lowered count are
        // released too.
        for (long v = 0; v < kMaxVoices; ++v)
        {
            // Notes already released are negative; negating them again would mark them as held.
            if (m_voiceNote[v] > 0)
                m_voiceNote[v] = -m_voiceNote[v];
            TriggOnOff(&m_bufTrigger[v], 0, v, 0);
        }
        std::fill(heldList, heldList + kHeldNotes, -1L);
        return;
    }

    // Equal counts mean no key is waiting, so the voice can simply be freed.
    if (*voicesStarted == *heldCount)
    {
        for (long i = 0; i < kHeldNotes; ++i)
            if (heldList[i] == note)
            {
                heldList[i] = -1;
                --*heldCount;
            }
        for (long v = 0; v < count; ++v)
            if (m_voiceNote[v] == note)
            {
                // The negated note frees the voice and lets mode 2 find it again for the same key.
                m_voiceNote[v] = -note;
                TriggOnOff(&m_bufTrigger[v], 0, v, 0);
                *voicesStarted = std::max(0L, *voicesStarted - 1);
            }
        if (*heldCount < 0)
            *heldCount = 0;
        return;
    }

    bool playing = false;
    for (long v = 0; v < count && !playing; ++v)
        playing = m_voiceNote[v] == note;
    // The released key had no voice, so it is just forgotten and nothing audible changes.
    if (!playing)
    {
        for (long i = 0; i < kHeldNotes; ++i)
            if (heldList[i] == note)
            {
                heldList[i] = -1;
                *heldCount = std::max(0L, *heldCount - 1);
            }
        return;
    }

    long replacement = -1;
    for (long i = 0; i < kHeldNotes; ++i)
    {
        const long h = heldList[i];
        if (h == note)
        {
            heldList[i] = -1;
            continue;
        }
        if (h < 0)
            continue;
        bool sounding = false;
        for (long v = 0; v < count && !sounding; ++v)
            sounding = m_voiceNote[v] == h;
        if (sounding)
            continue;
        // Mode 5 hands over to the highest waiting key, the others to the lowest. In mode 4 with
        // 60, 64 and 67 held and 60 sounding, releasing 60 moves the voices to 64.
        if (replacement < 0 || (mode == 5 ? h > replacement : h < replacement))
            replacement = h;
    }
    if (replacement >= 0)
        for (long v = 0; v < count; ++v)
            if (m_voiceNote[v] == note)
                TakeOverWithoutTrigger(v, replacement);
    *heldCount = std::max(0L, *heldCount - 1);
}

// Advances the voice's glide by one block and returns its frequency. RenderBlock calls it once per
// voice and block; a second call would glide twice as fast.
float CKleo::GlideAndPitch(long v)
{
    float K = m_glideBaseCoef;
    float s = m_glideStep[v];
    if (m_engineInput[kEngineInputGlide][v].count > 0)
    {
        const float m = EngineInputSum(kEngineInputGlide, v);
        if (m != 0.0f)
        {
            // A modulation of 0.01 with m_glideTime 0 gives J = 50 and a step of 127 / 1000 =
            // 0.127 notes per block. A sum of zero keeps the step set at note-on.
            const float J = 5000.0f * m + m_glideTime;
            if (J > 0.0f)
            {
                K = static_cast<float>(kleo::OnePoleCoefficient(double(J) * m_S));
                s = 127.0f / (J * 20.0f);
            }
            else
            {
                // A time of zero or less turns the glide off for this block: K = 1 fails the test
                // below.
                K = 1.0f;
                s = 127.0f;
            }
        }
    }
    const long n = m_voiceNote[v];
    if (K != 1.0f && m_glideOn)
    {
        float P = m_glidePos[v];
        // A released note is negative, so its position stays put and the tail keeps the pitch it
        // had reached.
        if (n > 0)
        {
            const float target = static_cast<float>(n);
            if (P < target)
                P = std::min(target, P + s);
            else if (P > target)
                P = std::max(target, P - s);
        }
        // Written as a negated comparison so that a NaN also becomes 0. Together with the upper
        // limit it keeps the table index within 0 to 127.
        if (!(P >= 0.0f))
            P = 0.0f;
        P = std::min(P, 127.0f);
        m_glidePos[v] = P;
        const long i = static_cast<long>(P);
        const float f = P - static_cast<float>(i);
        // At note 127 there is no upper neighbour: the table's last entry stands alone.
        const float lo = m_tables->noteFrequency[i];
        const float hi = i < 127 ? m_tables->noteFrequency[i + 1] : lo;
        // Interpolates between neighbouring notes: position 60.25 gives three quarters of note
        // 60's frequency and one quarter of note 61's.
        return (1.0f - f) * lo + f * hi;
    }
    // Without a glide the position still follows the note, so a glide switched on later starts
    // from what was last heard.
    if (n > 0)
        m_glidePos[v] = static_cast<float>(n);
    return m_voicePitch[v];
}
