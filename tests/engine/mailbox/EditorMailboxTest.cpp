/*
 * Posts parameters, highlights, notes and signals to an EditorMailbox and compares what a drain
 * hands to its sink with what should be left after folding. The sink is a Recorder, which logs
 * each item as short text and also keeps the latest parameter values and held notes. The first
 * three tests run on one thread and check order, volume and discarding; the last drains while
 * three producers post. The Recorder has no lock, so drains must stay on one thread.
 */
#include "EditorMailbox.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Records what a drain applies, in order.
struct Recorder : EditorMailbox::Sink
{
    std::vector<std::string> log;
    std::map<int, float> parameters;
    std::array<bool, EditorMailbox::kNotes> held{};

    void mailParameter(int id, float value) override
    {
        // Four characters of the six-decimal text are enough for the small values used here: 0.7
        // becomes "0.700000", then "0.70".
        log.push_back("p" + std::to_string(id) + "=" + std::to_string(value).substr(0, 4));
        parameters[id] = value;
    }
    void mailHighlight(int id, float level) override
    {
        log.push_back("h" + std::to_string(id) + "=" + std::to_string(level).substr(0, 4));
    }
    void mailNote(int note, bool on) override
    {
        // A negative note stands for the release of all notes and has to be told apart before it
        // is used as an index. There is no upper check, so a note past the end must already have
        // been dropped by the mailbox.
        log.push_back(note < 0 ? std::string("alloff") : (on ? "on" : "off") + std::to_string(note));
        if (note < 0)
            held.fill(false);
        else
            held[static_cast<std::size_t>(note)] = on;
    }
    void mailSignal(EditorMailbox::Signal s) override { log.push_back("s" + std::to_string(static_cast<int>(s))); }
};

using Post = std::function<void(EditorMailbox&)>;
// The closures capture by value because they run later, from the case table, when the helper's
// arguments are gone.
Post param(int id, float v) { return [=](EditorMailbox& m) { m.postParameter(id, v); }; }
Post light(int id, float v) { return [=](EditorMailbox& m) { m.postHighlight(id, v); }; }
Post on(int n) { return [=](EditorMailbox& m) { m.postNote(n, true); }; }
Post off(int n) { return [=](EditorMailbox& m) { m.postNote(n, false); }; }
Post allOff() { return [](EditorMailbox& m) { m.postNote(-1, false); }; }
Post signal(EditorMailbox::Signal s) { return [=](EditorMailbox& m) { m.postSignal(s); }; }

struct Case
{
    const char* name;
    std::vector<Post> posts;
    std::vector<std::string> applied;
};
} // namespace

TEST(EditorMailbox, ADrainAppliesTheLatestStateOfEachKeyInTheOrderKeysBecamePending)
{
    using S = EditorMailbox::Signal;
    // Folding changes the value but not the place: id 5 posted at 0.5, then id 3, then id 5 at 0.9
    // gives id 5 first, with 0.9. A release of all is different, as it removes the pending notes
    // before it and leaves later ones behind it.
    const Case cases[] = {
        {"values of one id fold into the last", {param(10, 0.1f), param(10, 0.2f), param(10, 0.7f)}, {"p10=0.70"}},
        {"ids keep the order they first came in",
         {param(5, 0.5f), param(3, 0.3f), param(5, 0.9f)},
         {"p5=0.90", "p3=0.30"}},
        {"highlights are apart from values", {param(7, 0.5f), light(7, 2.0f)}, {"p7=0.50", "h7=2.00"}},
        {"ids outside the slots are not kept", {param(-1, 0.5f), param(256, 0.5f), light(300, 1.0f)}, {}},
        {"the editor-only ids at the top of the range are kept", {param(254, 0.25f)}, {"p254=0.25"}},
        {"a note pressed and released shows its last state", {on(60), off(60)}, {"off60"}},
        {"notes outside the keyboard's range are dropped", {on(128), on(-2)}, {}},
        {"a release of all notes covers the notes before it", {on(60), on(62), allOff()}, {"alloff"}},
        {"a note after the release of all is applied after it", {allOff(), on(64)}, {"alloff", "on64"}},
        {"a note pressed again after the release stays held",
         {on(60), allOff(), on(60)},
         {"alloff", "on60"}},
        {"two releases in a row are one", {allOff(), allOff()}, {"alloff"}},
        {"signals fold", {signal(S::programChanged), signal(S::programChanged), signal(S::skinChanged)}, {"s0", "s2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorMailbox box;
        Recorder r;
        for (const Post& p : c.posts)
            p(box);
        box.drain(r);
        EXPECT_EQ(r.log, c.applied);
        r.log.clear();
        EXPECT_EQ(box.drain(r), 0) << "a second drain finds nothing";
    }
}

TEST(EditorMailbox, NothingIsLostHoweverLongTheEditorGoesWithoutADrain)
{
    EditorMailbox box;
    // Every key, many times over: far more posts than the queue has places.
    for (int round = 0; round < 50; ++round)
    {
        for (int id = 0; id < EditorMailbox::kParameterSlots; ++id)
        {
            box.postParameter(id, static_cast<float>(round));
            box.postHighlight(id, static_cast<float>(round));
        }
        for (int n = 0; n < EditorMailbox::kNotes; ++n)
            box.postNote(n, round % 2 == 0);
        box.postSignal(EditorMailbox::Signal::closeSoundMap);
    }
    Recorder r;
    const int applied = box.drain(r);
    // One item per key, whatever the number of rounds: a value and a highlight for each id, one
    // last state for each note and one signal. Notes whose last state is a release count too.
    EXPECT_EQ(applied, 2 * EditorMailbox::kParameterSlots + EditorMailbox::kNotes + 1);
    for (int id = 0; id < EditorMailbox::kParameterSlots; ++id)
        EXPECT_EQ(r.parameters[id], 49.0f);
    for (bool h : r.held)
        EXPECT_FALSE(h);  // round 49 released them

    // And the mailbox works on afterwards.
    box.postParameter(1, 0.5f);
    r.log.clear();
    box.drain(r);
    EXPECT_EQ(r.log, std::vector<std::string>{"p1=0.50"});
}

TEST(EditorMailbox, DiscardForgetsEverythingPending)
{
    EditorMailbox box;
    box.postParameter(3, 1.0f);
    box.postNote(60, true);
    box.postNote(-1, false);
    box.postSignal(EditorMailbox::Signal::programChanged);
    box.discard();
    Recorder r;
    EXPECT_EQ(box.drain(r), 0);
    // A fresh post after the discard must arrive alone; a surviving value, release of all or
    // signal would show up in the log beside it.
    box.postNote(61, true);
    box.drain(r);
    EXPECT_EQ(r.log, std::vector<std::string>{"on61"});
}

// Producers on several threads while the editor's thread drains: every key ends at the last state
// its producer posted, and the held notes at the producer's own picture of them.
TEST(EditorMailboxThread, PostsFromManyThreadsEndInTheirLastState)
{
    EditorMailbox box;
    Recorder r;
    constexpr int kThreads = 3;
    constexpr int kRounds = 4000;
    // One count for each producer and one for this thread, which gives its own back once all are
    // started. Zero therefore means that each producer has made its last post.
    std::atomic<int> running{kThreads + 1};
    std::vector<std::thread> producers;
    // Threads 0 and 1 own disjoint parameter ids; thread 2 plays notes with releases of all.
    for (int t = 0; t < 2; ++t)
    {
        producers.emplace_back([&box, &running, t] {
            for (int i = 0; i < kRounds; ++i)
                box.postParameter(t * 100 + i % 50, static_cast<float>(i));
            running.fetch_sub(1);
        });
    }
    // Needs no lock: only the note producer writes it while the threads run, and this thread reads
    // it after the join.
    std::array<bool, EditorMailbox::kNotes> expectedHeld{};
    producers.emplace_back([&box, &running, &expectedHeld] {
        // A fixed seed gives the same sequence of notes on each run, so only the interleaving with
        // the drains varies. Unsigned arithmetic keeps the overflow in the multiplication well
        // defined.
        unsigned x = 12345;
        for (int i = 0; i < kRounds; ++i)
        {
            x = x * 1103515245u + 12345u;
            const int note = static_cast<int>((x >> 8) % 24) + 48;
            if ((x >> 20) % 97 == 0)
            {
                box.postNote(-1, false);
                expectedHeld.fill(false);
            }
            else
            {
                const bool down = ((x >> 16) & 1u) != 0;
                // The post and the expected picture change together and in the same order, with
                // one thread alone posting notes, so the last state is certain.
                box.postNote(note, down);
                expectedHeld[static_cast<std::size_t>(note)] = down;
            }
            if (i % 500 == 0)
                box.postSignal(EditorMailbox::Signal::programChanged);
        }
        running.fetch_sub(1);
    });
    running.fetch_sub(1);
    while (running.load() > 0)
        box.drain(r);
    for (auto& p : producers)
        p.join();
    // A producer can post after the loop's last drain and lower the counter before the loop tests
    // it, so mail may still be waiting here.
    box.drain(r);

    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 50; ++k)
        {
            // 4000 is a multiple of 50, so the final pass over the ids covers i = 3950 to 3999:
            // ids 7 and 107 both end at 3957.
            const int last = kRounds - 50 + k;  // the last round that wrote this id
            EXPECT_EQ(r.parameters[t * 100 + k], static_cast<float>(last)) << "id " << t * 100 + k;
        }
    EXPECT_EQ(r.held, expectedHeld);
}
