// With the editor open, the audio thread's notes and parameter changes reach the editor without
// an allocation (or a lock) on that thread; the editor's next idle shows them.

#include "AllocationCounter.h"
#include "EditorTestSupport.h"
#include "KleoVarnVpanel.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

using namespace kleo::test;

namespace
{
// One block's MIDI: notes on and off (each note-off also refreshes the four curve displays), the
// modulation wheel, pitch bend, and all notes off.
struct Block
{
    std::vector<VstMidiEvent> events;
    std::vector<VstEvent*> pointers;
    std::vector<unsigned char> list;

    explicit Block(std::initializer_list<std::array<int, 4>> midi)
    {
        for (const auto& m : midi)
        {
            VstMidiEvent e{};
            e.type = kVstMidiType;
            e.byteSize = sizeof(VstMidiEvent);
            e.deltaFrames = m[0];
            e.midiData[0] = static_cast<char>(m[1]);
            e.midiData[1] = static_cast<char>(m[2]);
            e.midiData[2] = static_cast<char>(m[3]);
            events.push_back(e);
        }
        list.resize(sizeof(VstEvents) + events.size() * sizeof(VstEvent*));
        auto* l = reinterpret_cast<VstEvents*>(list.data());
        l->numEvents = static_cast<VstInt32>(events.size());
        for (std::size_t i = 0; i < events.size(); ++i)
            l->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
    }
    VstEvents* get() { return reinterpret_cast<VstEvents*>(list.data()); }
};
} // namespace

TEST_F(EditorTest, TheAudioThreadReachesTheOpenEditorWithoutAllocating)
{
    makePlugin();
    ASSERT_TRUE(edit()->openOffscreen());
    RecordingReceptor wheel, curve;
    edit()->getGuiFacade()->addParameterListener(13, &wheel);  // the modulation wheel
    edit()->getGuiFacade()->addParameterListener(187, &curve); // recorder 1's curve display
    KleoVarnVpanel* panel = edit()->getMainPanel();

    std::vector<Block> blocks;
    blocks.emplace_back(Block{{0, 0x90, 60, 100}, {10, 0x90, 64, 90}, {20, 0xB0, 1, 64}});
    blocks.emplace_back(Block{{0, 0x80, 60, 0}, {5, 0xE0, 0, 0x50}, {9, 0xB0, 1, 100}});
    blocks.emplace_back(Block{{0, 0x90, 67, 80}});
    std::vector<float> left(512), right(512);
    long allocations = -1;
    // The fake host's own record of the calls it gets (the time, the idle) grows on the thread
    // that calls it: room is made first, so the count sees the plug-in's allocations alone.
    host.calls.reserve(host.calls.size() + 1024);
    std::thread audio([&] {
        float* outputs[2] = {left.data(), right.data()};
        plugin->processReplacing(nullptr, outputs, 512);  // makes this the engine's render thread
        {
            t_countAllocations = true;
            auto probe = std::make_unique<int>(1);  // the count sees this thread
            t_countAllocations = false;
        }
        g_allocations = 0;
        t_countAllocations = true;
        for (Block& b : blocks)
        {
            plugin->processEvents(b.get());
            plugin->processReplacing(nullptr, outputs, 512);
        }
        t_countAllocations = false;
        allocations = g_allocations.load();
    });
    audio.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(panel->getLastNote(), -1) << "the widgets wait for the idle";
    EXPECT_TRUE(wheel.got.empty());

    idle();
    EXPECT_EQ(panel->getLastNote(), 67) << "every key ends in its last state; 67 came last";
    EXPECT_TRUE(panel->isLastNoteOn());
    ASSERT_EQ(wheel.got.size(), 1u) << "the wheel's two values fold into the last";
    EXPECT_EQ(wheel.got[0].substr(0, 3), "13=");
    EXPECT_EQ(curve.got.size(), 1u);
    dispatch(effEditClose);
}
