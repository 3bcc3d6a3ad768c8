// The editor's side of the motion recorders and the vocal pad against a rendering instance: the
// engine plays, records and samples its trails on the audio thread while another thread reads
// and writes the curves, the locator table, the trails and the listener point, as the open
// page and the curve editor do. Run under ThreadSanitizer, any plain access on either side shows.
#include "CurvePoints.h"
#include "FakeVstHost.h"
#include "KleoVarnV.h"
#include "KleoVarnVTestSupport.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace kleo::test;

namespace
{
class RecorderStress : public TempDataFolderTest
{
protected:
    std::unique_ptr<KleoVarnV> make()
    {
        AudioEffect* e = createEffectInstance(FakeVstHost::callback);
        EXPECT_NE(e, nullptr);
        return std::unique_ptr<KleoVarnV>(static_cast<KleoVarnV*>(e));
    }

    static void notes(KleoVarnV& k, std::vector<VstMidiEvent>& store, const std::vector<int>& keys, int velocity)
    {
        store.assign(keys.size(), VstMidiEvent{});
        std::vector<unsigned char> raw(sizeof(VstEvents) + keys.size() * sizeof(VstEvent*));
        auto* list = reinterpret_cast<VstEvents*>(raw.data());
        list->numEvents = static_cast<VstInt32>(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
        {
            store[i].type = kVstMidiType;
            store[i].byteSize = sizeof(VstMidiEvent) - 8;
            store[i].midiData[0] = static_cast<char>(velocity > 0 ? 0x90 : 0x80);
            store[i].midiData[1] = static_cast<char>(keys[i]);
            store[i].midiData[2] = static_cast<char>(velocity);
            list->events[i] = reinterpret_cast<VstEvent*>(&store[i]);
        }
        k.processEvents(list);
    }

    FakeVstHost host;
};
} // namespace

TEST_F(RecorderStress, EngineRendersAndRecordsWhileTheEditorReadsAndWritesTheSharedValues)
{
    auto k = make();
    // Every recorder plays into a destination, the section and the vocal filter are on, the
    // listener circles (formant LFO) and recorder 1 waits for a note to record.
    k->setParameter(kParamOnMotionRecorder, 1.0f);
    k->setParameter(kParamOnFormantFilter, 1.0f);
    k->setParameter(kParamFormantLfoOn, 1.0f);
    k->setParameter(kParamFormantLfoRate, 0.8f);
    k->setParameter(kParamFormantListenerX, 0.8f);
    for (int r = 0; r < 4; ++r)
        k->setParameter(188 + 12 * r, 3.0f + static_cast<float>(r));
    k->setParameter(kParamCourbe1Write, 0.75f);
    // Recorder 1's stop short enough that its recording ends within the run, however the
    // editor's thread below is scheduled.
    k->setParameter(kParamCourbe1Stop, 0.8f);

    // At least this many blocks, and on until the editor's thread has seen a recording stop
    // (however the two threads are scheduled); the wall-clock limit only ends a hung run.
    constexpr int kBlocks = 1500;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::atomic<bool> stopSeen{false};
    std::atomic<bool> done{false};
    std::atomic<int> blocksDone{0};
    std::atomic<int> nonFinite{0};

    std::thread audio([&] {
        std::vector<VstMidiEvent> store;
        std::vector<float> left(256), right(256);
        float* outputs[2] = {left.data(), right.data()};
        for (int b = 0; b < kBlocks || (!stopSeen.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < giveUp);
             ++b)
        {
            if (b % 300 == 0)
                notes(*k, store, {48 + (b / 300) % 12, 60, 67}, 100);
            else if (b % 300 == 150)
                notes(*k, store, {48 + (b / 300) % 12, 60, 67}, 0);
            k->processReplacing(nullptr, outputs, 256);
            for (float x : left)
                if (!std::isfinite(x))
                    nonFinite.fetch_add(1, std::memory_order_relaxed);
            blocksDone.store(b + 1, std::memory_order_release);
        }
        done.store(true, std::memory_order_release);
    });

    // The editor's thread: as many passes as the render takes, at least a few.
    int passes = 0;
    int stops = 0;
    while (!done.load(std::memory_order_acquire) || passes < 20)
    {
        ++passes;
        const int r = passes & 3;
        float* curve = k->GetCurve(r);
        for (int i = 0; i < 384; i += 7)
            CurvePoints::Store(curve, i, 0.5f * std::sin(0.1f * static_cast<float>(i + passes)));
        float sum = 0.0f;
        for (int i = 0; i < 384; ++i)
            sum += CurvePoints::Load(curve, i);
        EXPECT_TRUE(std::isfinite(sum));

        float* locators = k->GetLocatorsHandler();
        CurvePoints::Store(locators, r, -0.9f + 0.01f * static_cast<float>(passes % 10));
        k->setLocatorHandler(locators);
        k->setParameter(190 + 12 * r, 0.8f + 0.01f * static_cast<float>(passes % 10));
        for (int i = 0; i < 8; ++i)
            EXPECT_LE(std::fabs(CurvePoints::Load(locators, i)), 1.0f);

        if (k->getEngine().HasRemanenceChanged())
        {
            const float* trail = k->GetAutomationRecorderRemanenceTable(r);
            for (int i = 0; i < 32 * 10; ++i)
            {
                const float p = CurvePoints::Load(trail, i);
                EXPECT_TRUE(p == CurvePoints::kNoPosition || (p >= 0.0f && p <= 383.0f)) << p;
            }
        }

        float x = 0.0f, y = 0.0f, radius = 0.0f;
        k->GetFormantPointPos(5, &x, &y);
        k->GetFormantPointRadius(&radius);
        EXPECT_TRUE(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f);
        if (passes % 16 == 0)
            k->setParameter(kParamFormantListenerY, 0.25f + 0.05f * static_cast<float>(passes % 8));

        // Movements that a recording picks up, and the recorder events they cause.
        k->setParameter(kParamModulation05Amount, 0.3f + 0.01f * static_cast<float>(passes % 50));
        AKMessageQueueItem item;
        while (k->DequeueEditorEvent(item))
            if (item.type == 1)
            {
                ++stops;
                stopSeen.store(true, std::memory_order_release);
                k->setParameter(197 + 12 * (stops & 3), 0.75f);
            }
        (void)k->GetEtatAutomationRecord(r);
    }
    audio.join();
    // A stop the engine posted after the editor's last pass still counts.
    AKMessageQueueItem item;
    while (k->DequeueEditorEvent(item))
        if (item.type == 1)
            ++stops;

    EXPECT_GE(blocksDone.load(), kBlocks);
    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_GT(stops, 0) << "a recording started and stopped during the run";
}
