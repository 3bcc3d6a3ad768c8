/*
 * Passes widget requests on to the plug-in object and adapts a few of them on the way. Every
 * forwarding call dereferences the plug-in pointer without a check, so it must be non-null by
 * then. Edit gestures are bracketed by beginParameterAutomated and endParameterAutomated, with the
 * value changes between them.
 */
#include "InstrumentInterface.h"

#include "VstInstInterface.h"

#include <cstring>

// Real values take the plug-in's automated path, whereas setIntParameter calls its plain integer
// setter.
void InstrumentInterface::setParameter(int id, float value)
{
    plugin->setParameterAutomated(id, value);
}

void InstrumentInterface::setIntParameter(int id, int value)
{
    plugin->setIntParameter(id, value);
}

float InstrumentInterface::getParameter(int id)
{
    return plugin->getParameter(id);
}

int InstrumentInterface::getIntParameter(int id)
{
    return plugin->getIntParameter(id);
}

// Both outputs are written on every call, so the caller need not initialise them.
void InstrumentInterface::getMultiParameter(int id, float& value, bool& several)
{
    several = false;
    value = plugin->getParameter(id);
}

int InstrumentInterface::getEtatLed(int id)
{
    return plugin->getEtatLed(id);
}

void InstrumentInterface::sendNoteOn(int note, int velocity, int channel)
{
    plugin->TraitEvenement(note, velocity, channel);
}

// A note off is sent as a note event with velocity 0, through the same call as note on.
void InstrumentInterface::sendNoteOff(int note, int channel)
{
    plugin->TraitEvenement(note, 0, channel);
}

const char* InstrumentInterface::ParamName(long id)
{
    return plugin->ParamName(static_cast<int>(id));
}

const char* InstrumentInterface::ParamToValue(long id)
{
    return plugin->ParamToValue(static_cast<int>(id));
}

bool InstrumentInterface::setFrameSize(int width, int height)
{
    return plugin->sizeWindow(width, height);
}

bool InstrumentInterface::isMidiControlable(int id)
{
    return plugin->isMidiAutomated(id);
}

void InstrumentInterface::startMidiLearn(int id)
{
    plugin->setLearntParameter(id);
}

void InstrumentInterface::stopMidiLearn(int id)
{
    plugin->stopMidiLearn(id);
}

// Matches the start of the vendor text, case-sensitively, so "Logic" followed by anything gives 6.
// The buffer starts zeroed: if nothing is written to it, no prefix matches and the answer is 0.
int InstrumentInterface::getHost()
{
    // The plug-in's buffer rule: vendor texts hold at least 64 bytes.
    char vendor[256] = {};
    plugin->getHostVendorString(vendor);
    // Guarantees that the comparisons below meet a terminator inside the buffer.
    vendor[sizeof vendor - 1] = 0;
    struct Host
    {
        const char* prefix;
        int code;
    };
    static constexpr Host hosts[] = {
        {"VelmontAudioUnit", 1}, {"ProTools", 2}, {"Image-Line", 3},         {"FXpansion Audio", 4},
        {"DigitalPerformer", 5}, {"Logic", 6},    {"Velmont Soundfolio", 7},
    };
    for (const Host& h : hosts)
        if (std::strncmp(vendor, h.prefix, std::strlen(h.prefix)) == 0)
            return h.code;
    return 0;
}

int InstrumentInterface::getKnobMode()
{
    getHost();
    return 2;
}

void InstrumentInterface::beginParameterAutomated(int id)
{
    plugin->beginEdit(id);
}

void InstrumentInterface::endParameterAutomated(int id)
{
    plugin->endEdit(id);
}
