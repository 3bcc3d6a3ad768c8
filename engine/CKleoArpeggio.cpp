// The arpeggiator: held keys in pitch order (list A) and playing order (list B), stepped
// once per period on block boundaries through the normal voice allocation.
#include "CKleo.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Octave and repeat counts below 1 act as 1, so the counters always wrap.
long atLeastOne(long n) { return n < 1 ? 1 : n; }
} // namespace

// Released keys are stored negated, so the absolute value gives the pitch. The result depends on
// the current m_arpOctave: a note-off finds the pitch that was started only if it is computed
// before the octave moves. Note 100 three octaves up is 136, folded to 124.
long CKleo::ArpNote(long note) const
{
    // Octave transposition can run past the top of the keyboard: fold such notes down by
    // whole octaves so they keep their pitch class and stay playable.
    long n = std::labs(note) + 12 * m_arpOctave;
    while (n > 127)
        n -= 12;
    return n;
}

void CKleo::ArpClear()
{
    // -1 marks an empty entry; ArpStep relies on it to tell that a step has no note to end.
    std::fill(m_arpNotesA, m_arpNotesA + kHeldNotes, -1L);
    std::fill(m_arpVelA, m_arpVelA + kHeldNotes, -1L);
    std::fill(m_arpNotesB, m_arpNotesB + kHeldNotes, -1L);
    std::fill(m_arpVelB, m_arpVelB + kHeldNotes, -1L);
    m_arpCount = 0;
}

void CKleo::ArpRearm()
{
    // A full phase makes the next ArpStep with a key in the list step at once instead of waiting a
    // period, and the restart flag makes it begin the pattern afresh.
    m_arpPhase = m_arpPeriod;
    m_arpRestart = 1;
}

void CKleo::ArpKeyPressed(long note, long velocity, long keysBefore, bool newPhrase)
{
    if (m_arpHold == 2)
    {
        // In this hold mode the list is replaced, not extended, when the first key of a new phrase
        // arrives with no other key down.
        if (newPhrase && keysBefore == 0)
        {
            NoteOffPolyphonique(-1, 0, m_voiceMode, &m_lastVoice, &m_heldCount, &m_voicesStarted, m_heldList);
            ArpClear();
        }
        ++m_blockCounter;
    }
    // A note already listed is not added twice. If it was marked released and ArpStep has not
    // removed it yet, the mark is undone in both lists; the stored velocity stays, and the new one
    // is ignored.
    for (long i = 0; i < m_arpCount; ++i)
        if (std::labs(m_arpNotesA[i]) == note)
        {
            for (long j = 0; j < m_arpCount; ++j)
            {
                if (std::labs(m_arpNotesA[j]) == note)
                {
                    m_arpNotesA[j] = note;
                    m_arpVelA[j] = std::labs(m_arpVelA[j]);
                }
                if (std::labs(m_arpNotesB[j]) == note)
                {
                    m_arpNotesB[j] = note;
                    m_arpVelB[j] = std::labs(m_arpVelB[j]);
                }
            }
            return;
        }
    if (m_arpCount >= kHeldNotes - 1)
        return;
    long at = m_arpCount;
    // List A stays sorted by pitch, released entries included. Adding 62 to 60, 64, 67 gives
    // position 1, and 64 and 67 move up, last one first so that neither is overwritten.
    for (long i = 0; i < m_arpCount; ++i)
        if (std::labs(m_arpNotesA[i]) > note)
        {
            at = i;
            break;
        }
    for (long i = m_arpCount; i > at; --i)
    {
        m_arpNotesA[i] = m_arpNotesA[i - 1];
        m_arpVelA[i] = m_arpVelA[i - 1];
    }
    m_arpNotesA[at] = note;
    m_arpVelA[at] = velocity;
    // The step must keep pointing at the note now sounding, or the next step would end the wrong
    // one. List B only grows at its end, so its indices do not shift.
    if (m_arpLatched != 4 && m_arpStep >= at)
        ++m_arpStep;
    ++m_arpCount;
    m_arpNotesB[m_arpCount - 1] = note;
    m_arpVelB[m_arpCount - 1] = velocity;
}

// Entries are only marked here, by negation. They stay in place until the next due step, where
// ArpStep sends the note-off and removes them.
void CKleo::ArpKeyReleased(long note)
{
    for (long i = 0; i < m_arpCount; ++i)
    {
        if (m_arpNotesA[i] == note)
        {
            m_arpNotesA[i] = -note;
            m_arpVelA[i] = -std::labs(m_arpVelA[i]);
        }
        if (m_arpNotesB[i] == note)
        {
            m_arpNotesB[i] = -note;
            m_arpVelB[i] = -std::labs(m_arpVelB[i]);
        }
    }
}

void CKleo::ArpStep()
{
    if (m_arpCount == 0)
    {
        m_arpPhase = m_arpPeriod;
        m_arpRestart = 1;
        return;
    }
    m_arpPhase += m_blockMs;
    if (!(m_arpPhase > m_arpPeriod))
        return;
    // The remainder is carried over so that rounding to blocks does not slow the tempo: with a
    // period of 10 and a block of 1, a phase of 9.5 becomes 10.5, steps, and leaves 0.5.
    m_arpPhase -= m_arpPeriod;
    // A period shorter than a block steps once per block, without piling up phase.
    if (m_arpPhase > m_arpPeriod)
        m_arpPhase = 0.0f;

    // Released keys leave the lists, after their note-off.
    const long oldCount = m_arpCount;
    // Both lists are compacted in place over the old count, so m_arpCount may change only after
    // the second loop. The note-off is sent from list A alone, since B holds the same notes.
    long kept = 0;
    for (long i = 0; i < oldCount; ++i)
    {
        if (m_arpNotesA[i] <= -2)
        {
            NoteOffPolyphonique(ArpNote(m_arpNotesA[i]), 0, m_voiceMode, &m_lastVoice, &m_heldCount,
                                &m_voicesStarted, m_heldList);
            if (m_arpLatched != 4 && i - 1 <= m_arpStep)
                m_arpStep = std::max(0L, m_arpStep - 1);
            continue;
        }
        m_arpNotesA[kept] = m_arpNotesA[i];
        m_arpVelA[kept] = m_arpVelA[i];
        ++kept;
    }
    long keptB = 0;
    for (long i = 0; i < oldCount; ++i)
    {
        if (m_arpNotesB[i] <= -2)
        {
            if (m_arpLatched == 4 && i - 1 <= m_arpStep)
                m_arpStep = std::max(0L, m_arpStep - 1);
            continue;
        }
        m_arpNotesB[keptB] = m_arpNotesB[i];
        m_arpVelB[keptB] = m_arpVelB[i];
        ++keptB;
    }
    // The freed tail must read as empty, because the step index may lie past the new count when
    // the previous note is looked up.
    for (long i = kept; i < oldCount; ++i)
        m_arpNotesA[i] = m_arpVelA[i] = -1;
    for (long i = keptB; i < oldCount; ++i)
        m_arpNotesB[i] = m_arpVelB[i] = -1;
    m_arpCount = kept;
    if (m_arpCount == 0)
    {
        m_arpRestart = 1;
        return;
    }

    // The previous step's note ends.
    {
        // This uses the mode and octave under which the note was started, so it has to run before
        // m_arpLatched and m_arpOctave are updated below.
        const bool listB = m_arpLatched == 4;
        const long idx = std::clamp(m_arpStep, 0L, static_cast<long>(kHeldNotes - 1));
        const long n = listB ? m_arpNotesB[idx] : m_arpNotesA[idx];
        const long vel = listB ? m_arpVelB[idx] : m_arpVelA[idx];
        if (n != -1)
            NoteOffPolyphonique(ArpNote(n), vel, m_voiceMode, &m_lastVoice, &m_heldCount, &m_voicesStarted,
                                m_heldList);
    }

    m_arpLatched = m_arpMode;
    const bool restarting = m_arpRestart != 0;
    if (restarting)
    {
        m_arpStep = 0;
        m_arpRepeat = 0;
        m_arpOctave = 0;
        m_arpDown = 0;
    }
    const long octaves = atLeastOne(m_arpOctaves);
    const long repeats = atLeastOne(m_arpRepeats);
    // Counts finished passes and moves up an octave after the set number of repeats, wrapping to
    // the lowest. Two repeats over three octaves give octaves 0, 0, 1, 1, 2, 2, 0.
    auto upwardPassEnd = [&](bool guard) {
        if (guard && restarting)
            return;
        if (++m_arpRepeat >= repeats)
        {
            m_arpRepeat = 0;
            if (!restarting)
                m_arpOctave = (m_arpOctave + 1) % octaves;
        }
    };
    switch (m_arpLatched)
    {
    case 0:
    case 4:
        if (!restarting)
            ++m_arpStep;
        if (m_arpStep >= m_arpCount)
        {
            m_arpStep = 0;
            upwardPassEnd(true);
        }
        break;
    case 1:
        // On a restart the step goes from 0 to -1 at once, so the descending pattern opens on the
        // highest note in the top octave.
        --m_arpStep;
        if (m_arpStep < 0)
        {
            m_arpStep = m_arpCount - 1;
            if (restarting)
                m_arpOctave = octaves - 1;
            else if (++m_arpRepeat >= repeats)
            {
                m_arpRepeat = 0;
                if (--m_arpOctave < 0)
                    m_arpOctave = octaves - 1;
            }
        }
        break;
    case 2:
        // The turning points are not played twice with three or more notes: three give steps 0, 1,
        // 2, 1, 0, 1, 2. The pass ends on reaching step 0 again, so that note already sounds in
        // the next octave.
        if (m_arpDown == 0)
        {
            if (!restarting)
                ++m_arpStep;
            if (m_arpStep >= m_arpCount)
            {
                m_arpDown = 1;
                m_arpStep = std::max(0L, m_arpCount - 2);
            }
        }
        else
        {
            --m_arpStep;
            if (m_arpStep <= 0)
            {
                m_arpDown = 0;
                m_arpStep = 0;
                upwardPassEnd(true);
            }
        }
        break;
    case 3:
    {
        const double x = NextLogistic();
        // Adding 0.5 before truncation rounds to the nearest index: four notes and x = 0.6 give
        // 2.3, so step 2. Each random step counts as a whole pass, so the octave moves after the
        // set number of notes.
        m_arpStep = static_cast<long>((m_arpCount - 1) * x + 0.5);
        upwardPassEnd(false);
        break;
    }
    default:
        break;
    }
    // A mode outside the cases above leaves the step as it was, which may be past the end of a
    // shortened list.
    m_arpStep = std::clamp(m_arpStep, 0L, std::max(0L, m_arpCount - 1));
    m_arpRestart = 0;

    const bool listB = m_arpLatched == 4;
    const long n = listB ? m_arpNotesB[m_arpStep] : m_arpNotesA[m_arpStep];
    const long vel = listB ? m_arpVelB[m_arpStep] : m_arpVelA[m_arpStep];
    if (n > 0 && vel > 0)
    {
        // The phase was moved on by this block before the comparison: the step fell due that
        // far before the block's end, and starts at its start.
        m_noteLate = (m_arpPhase - m_blockMs) * m_S;
        // With a phase of 0.3, a block of 1.0 and m_S at 44.1, m_noteLate is about -31 samples,
        // negative because the note starts before its due time. It is cleared afterwards so that
        // notes started elsewhere do not inherit it.
        NoteOnPolyphonique(ArpNote(n), vel, m_voiceMode, &m_lastVoice, &m_heldCount, &m_voicesStarted, m_heldList,
                           m_referenceNote);
        m_noteLate = 0.0f;
    }
}
