// A VST 2.4 plug-in that does nothing: it takes its events and leaves its outputs as they are, so a
// render through the bridge measures the bridge alone.
#include "VstAbi.h"

namespace
{
struct NullPlugin
{
    AEffect effect{};
    long events = 0;
};

VstIntPtr dispatcher(AEffect* e, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    auto* p = static_cast<NullPlugin*>(e->object);
    if (opcode == effClose)
        delete p;
    else if (opcode == effProcessEvents && ptr != nullptr)
        p->events += static_cast<VstEvents*>(ptr)->numEvents;
    return 0;
}

void process(AEffect*, float**, float**, VstInt32) {}
void setParameter(AEffect*, VstInt32, float) {}
float getParameter(AEffect*, VstInt32) { return 0.0f; }
} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    auto* p = new NullPlugin();
    AEffect& e = p->effect;
    e.magic = kEffectMagic;
    e.dispatcher = &dispatcher;
    e.process = &process;
    e.processReplacing = &process;
    e.setParameter = &setParameter;
    e.getParameter = &getParameter;
    e.numPrograms = 1;
    e.numParams = 48;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing | effFlagsIsSynth;
    e.object = p;
    return &e;
}
