#pragma once

#include "KleoCommandQueue.h"

#include <atomic>
#include <cstdint>
#include <cstring>

// Editor notifications raised on threads other than the editor's (the audio thread's notes,
// MIDI program changes and the fan-out of automated or MIDI-mapped parameters; the map builder's
// closeSoundMap; a skin set from anywhere), held until the editor's next idle.
//
// Producers: any number of threads, at any time; posting never allocates, never blocks and never
// fails. Consumer: the editor's thread alone (drain, discard).
//
// Every notification is a key with its latest state, so nothing can overflow however long the
// editor goes without an idle (a host stops idling a hidden window): a parameter keeps its latest
// value, a note whether it is now held, a signal that it was raised. A key enters the queue of
// keys only when it becomes pending, so the queue holds each key at most once and is sized to
// hold them all. What a drain applies is therefore the state at the drain, in the order the keys
// first became pending; values between two drains are not replayed, which a display does not
// miss.
//
// All notes off is ordered against the notes around it by a sequence number: a note posted
// before the last all-notes-off is dropped (that release covers it), a note posted after it is
// applied after it.
class EditorMailbox
{
public:
    // Parameter ids 0 to 255 (the editor-only ids end at 254); highlights take the same range.
    static constexpr int kParameterSlots = 256;
    static constexpr int kNotes = 128;

    enum class Signal : int
    {
        programChanged,
        closeSoundMap,
        skinChanged,
    };

    // What a drain calls, on the editor's thread.
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual void mailParameter(int id, float value) = 0;
        virtual void mailHighlight(int id, float level) = 0;
        // note -1: all notes off.
        virtual void mailNote(int note, bool on) = 0;
        virtual void mailSignal(Signal signal) = 0;
    };

    EditorMailbox() : m_queue(kQueueCapacity) {}

    EditorMailbox(const EditorMailbox&) = delete;
    EditorMailbox& operator=(const EditorMailbox&) = delete;

    // ---- any thread ------------------------------------------------------------------------------
    // False (and nothing kept) for an id outside the slots: no widget is bound to one.
    bool postParameter(int id, float value)
    {
        if (id < 0 || id >= kParameterSlots)
            return false;
        post(kParameterBase + id, floatBits(value));
        return true;
    }

    bool postHighlight(int id, float level)
    {
        if (id < 0 || id >= kParameterSlots)
            return false;
        post(kHighlightBase + id, floatBits(level));
        return true;
    }

    // note -1 is all notes off; other notes outside 0 to 127 are dropped (false).
    bool postNote(int note, bool on)
    {
        const std::uint64_t seq = m_sequence.fetch_add(1, std::memory_order_relaxed) + 1;
        if (note == -1)
        {
            post(kAllNotesOffKey, seq << 1);
            return true;
        }
        if (note < 0 || note >= kNotes)
            return false;
        post(kNoteBase + note, (seq << 1) | (on ? 1u : 0u));
        return true;
    }

    void postSignal(Signal signal) { post(kSignalBase + static_cast<int>(signal), 1); }

    // ---- editor's thread ---------------------------------------------------------------------------
    // Applies everything pending. A post made while a drain runs is applied by this drain or the
    // next one. Answers the number of notifications applied.
    int drain(Sink& sink)
    {
        int applied = 0;
        std::uint16_t key = 0;
        while (m_queue.pop(key))
            applied += apply(sink, key);
        return applied;
    }

    // Forgets everything pending (the editor closes or opens).
    void discard()
    {
        std::uint16_t key = 0;
        while (m_queue.pop(key))
            take(key);
        m_lastAllNotesOff = m_sequence.load(std::memory_order_relaxed);
    }

private:
    static constexpr int kParameterBase = 0;
    static constexpr int kHighlightBase = kParameterBase + kParameterSlots;
    static constexpr int kNoteBase = kHighlightBase + kParameterSlots;
    static constexpr int kAllNotesOffKey = kNoteBase + kNotes;
    static constexpr int kSignalBase = kAllNotesOffKey + 1;
    static constexpr int kSignals = 3;
    static constexpr int kKeys = kSignalBase + kSignals;
    static constexpr std::size_t kQueueCapacity = 1024;
    static_assert(kKeys <= static_cast<int>(kQueueCapacity), "every key must fit in the queue at once");

    struct Slot
    {
        std::atomic<std::uint64_t> state{0};
        std::atomic<bool> pending{false};
    };

    static std::uint64_t floatBits(float v)
    {
        std::uint32_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }

    static float bitsFloat(std::uint64_t bits)
    {
        const auto b = static_cast<std::uint32_t>(bits);
        float v = 0.0f;
        std::memcpy(&v, &b, sizeof v);
        return v;
    }

    void post(int key, std::uint64_t state)
    {
        Slot& slot = m_slots[key];
        // Sequentially consistent throughout: the drain relies on one order of every post.
        slot.state.store(state, std::memory_order_seq_cst);
        // The key joins the queue only on its way to pending; while pending, the store above is
        // what the drain will read.
        if (!slot.pending.exchange(true, std::memory_order_seq_cst))
            m_queue.push(static_cast<std::uint16_t>(key));  // cannot fail: one entry per key at most
    }

    // Clears the pending mark before reading, so that a post racing with the drain either lands
    // in what is read here or queues the key again.
    std::uint64_t take(int key)
    {
        Slot& slot = m_slots[key];
        slot.pending.store(false, std::memory_order_seq_cst);
        return slot.state.load(std::memory_order_seq_cst);
    }

    // The all-notes-off state is read here without clearing its mark, so that its key keeps its
    // single place in the queue; when that place comes, a release already applied is skipped.
    int applyAllNotesOff(Sink& sink, std::uint64_t state)
    {
        const std::uint64_t seq = state >> 1;
        if (seq <= m_lastAllNotesOff)
            return 0;
        m_lastAllNotesOff = seq;
        sink.mailNote(-1, false);
        return 1;
    }

    int applyPendingAllNotesOff(Sink& sink)
    {
        const Slot& slot = m_slots[kAllNotesOffKey];
        if (!slot.pending.load(std::memory_order_seq_cst))
            return 0;
        return applyAllNotesOff(sink, slot.state.load(std::memory_order_seq_cst));
    }

    int apply(Sink& sink, int key)
    {
        if (key < kHighlightBase)
        {
            sink.mailParameter(key - kParameterBase, bitsFloat(take(key)));
            return 1;
        }
        if (key < kNoteBase)
        {
            sink.mailHighlight(key - kHighlightBase, bitsFloat(take(key)));
            return 1;
        }
        if (key < kAllNotesOffKey)
        {
            // A pending all-notes-off may be newer than this note: it goes first, and the note
            // counts only when it was posted after it. The note is read first: an all-notes-off
            // posted before it is then sure to be seen pending.
            const std::uint64_t state = take(key);
            int applied = applyPendingAllNotesOff(sink);
            if ((state >> 1) <= m_lastAllNotesOff)
                return applied;
            sink.mailNote(key - kNoteBase, (state & 1u) != 0);
            return applied + 1;
        }
        if (key == kAllNotesOffKey)
            return applyAllNotesOff(sink, take(key));
        take(key);
        sink.mailSignal(static_cast<Signal>(key - kSignalBase));
        return 1;
    }

    Slot m_slots[kKeys];
    KleoCommandQueue<std::uint16_t> m_queue;
    std::atomic<std::uint64_t> m_sequence{0};
    std::uint64_t m_lastAllNotesOff = 0;  // the consumer's own
};
