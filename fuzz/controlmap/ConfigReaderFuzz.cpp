// Feeds arbitrary bytes to the configuration reader. Whatever it accepts must drive the audio
// path without harm, name only real parameters, and survive a write and a second read unchanged.
// The reading runs on a thread with a 1 MB stack, as a host's loading thread may have: a document
// nested a few thousand levels deep (a few kilobytes, so run.sh lets inputs grow that large) must
// be refused there, not end the process.
#include "ControlMap.h"
#include "ControlMapHandler.h"

#include <pthread.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class CheckingHandler : public ControlMapHandler
{
public:
    void handleControl(int param, float value) override
    {
        if (param < ControlMapBase::kFirstParameterId || param > ControlMapBase::kLastParameterId || !std::isfinite(value))
            std::abort();
    }
};

struct Reading
{
    const juce::String* text;
    ControlMap* map;
    bool read = false;
};

bool readOnSmallStack(const juce::String& text, ControlMap& map)
{
    Reading reading{&text, &map};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    auto body = [](void* r) -> void* {
        auto* reading = static_cast<Reading*>(r);
        reading->read = reading->map->loadFromText(*reading->text);
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, body, &reading) != 0)
        std::abort();
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return reading.read;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ControlMap map(-1, {});
    if (!readOnSmallStack(juce::String::createStringFromData(data, static_cast<int>(size)), map))
        return 0;

    CheckingHandler handler;
    for (int id = -1; id < 300; id += 37)
    {
        map.processControl(ControlMapInterface::kCC, id, 1.0f);
        map.processControl(ControlMapInterface::kNRPN, id + 128, 0.5f);
    }
    for (int step = 0; step < 4; ++step)
        map.processMapping(&handler);

    const juce::String written = map.createXml()->toString();
    ControlMap again(-1, {});
    if (!again.loadFromText(written) || again.compare(map) != 0 || again.getId() != map.getId()
        || again.getRefusedEntryCount() != 0)
        std::abort();
    return 0;
}
