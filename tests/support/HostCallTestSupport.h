#pragma once

// What the tests of the host's calls share: a host's MIDI list for one block, and a small library
// whose presets differ from one to the next in known host parameters.

#include "KleoVarnVTestSupport.h"
#include "VstAbi.h"

#include <array>
#include <filesystem>
#include <vector>

namespace kleo::test
{
// A host's event list for one block, built from 3-byte MIDI messages; it owns its events.
class MidiEventList
{
public:
    explicit MidiEventList(const std::vector<std::array<unsigned char, 3>>& midi)
        : events(midi.size()), list(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*))
    {
        auto* all = get();
        all->numEvents = static_cast<VstInt32>(midi.size());
        for (std::size_t i = 0; i < midi.size(); ++i)
        {
            events[i].type = kVstMidiType;
            events[i].byteSize = sizeof(VstMidiEvent);
            for (std::size_t b = 0; b < 3; ++b)
                events[i].midiData[b] = static_cast<char>(midi[i][b]);
            all->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
        }
    }
    VstEvents* get() { return reinterpret_cast<VstEvents*>(list.data()); }

private:
    std::vector<VstMidiEvent> events;
    std::vector<unsigned char> list;
};

// Bank "Mine", sub-bank "Leads": "One" (cut-off 0.3, emphasis 0.6), "Two" (cut-off 0.7, and
// four voices, an internal setting the host has no parameter for), "Three" (emphasis 0.2,
// volume 0.8). Each differs from the one before it in known host parameters.
inline void writeStepLibrary(const std::filesystem::path& dataFolder)
{
    writeBank(dataFolder, 0, "Mine",
              {{"Leads", {{"One", [](ParamProgramme& r) {
                               r.CUT_OFF = 0.3f;
                               r.EMPHASIS = 0.6f;
                           }},
                          {"Two", [](ParamProgramme& r) {
                               r.CUT_OFF = 0.7f;
                               r.EMPHASIS = 0.6f;
                               r.NBR_VOIES = 4.0f;
                           }},
                          {"Three", [](ParamProgramme& r) {
                               r.CUT_OFF = 0.7f;
                               r.EMPHASIS = 0.2f;
                               r.VOLUME = 0.8f;
                           }}}}});
}
} // namespace kleo::test
