// Feeds arbitrary bytes to the configuration reader. Whatever it accepts must drive the audio
// path without harm, name only real parameters, and survive a write and a second read unchanged.
#include "ControlMap.h"
#include "ControlMapHandler.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ControlMap map(-1, {});
    if (!map.loadFromText(juce::String::createStringFromData(data, static_cast<int>(size))))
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
