// Loading plug-in shared objects for the bridge: which objects and entries are taken, one load per
// file shared by every user, unloading with the last, and the process around it left as it was.
#include "BridgeProbeProtocol.h"
#include "BridgeTestSupport.h"
#include "ModuleHandle.h"
#include "VstAU.h"
#include "VstInstrument.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <unistd.h>

#include <thread>
#include <vector>

using namespace kleo::test;
using namespace kleo::bridgeprobe;

namespace
{
// Catches the bridge's log lines.
class LogLines : public juce::Logger
{
public:
    // JUCE keeps one current logger for the whole process as a bare pointer and does not own it,
    // so the destructor has to withdraw it before lines is destroyed.
    LogLines() { juce::Logger::setCurrentLogger(this); }
    ~LogLines() override { juce::Logger::setCurrentLogger(nullptr); }
    void logMessage(const juce::String& message) override { lines.add(message); }
    juce::StringArray lines;
};

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The unique id of the plug-in an entry makes, 0 when it makes none.
VstInt32 idFromEntry(ModuleHandle& m)
{
    // An entry is called with the host callback and returns the effect it made, or null. A module
    // without an entry is treated the same way, so both end as id 0.
    AEffect* e = m.getEntry() != nullptr ? m.getEntry()(&hostCallback) : nullptr;
    if (e == nullptr)
        return 0;
    // The id is read before effClose, because a VST 2 plug-in frees its AEffect while handling
    // that call; e must not be touched afterwards.
    const VstInt32 id = e->uniqueID;
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    return id;
}

std::string cwd()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

class ModuleHandleTest : public TempDataFolderTest
{
protected:
    juce::File file(const std::string& name) const { return juce::File(juce::String(vst.path(name).string())); }
    VstFolder vst{temp};
    // Declared after vst and so destroyed before it: the logger is detached before the folder is
    // taken down.
    LogLines log;
};
} // namespace

TEST_F(ModuleHandleTest, TakesOnlySharedObjectsAndPrefersMainMacho)
{
    vst.install(KLEO_PROBE_MACHO, "macho.so");
    vst.install(KLEO_PROBE_PLUGIN, "plain.so");
    vst.install(KLEO_PROBE_MAIN_ONLY, "legacy.so");
    vst.copy(KLEO_PROBE_PLUGIN, "plain.vst");
    struct Case
    {
        const char* name;
        bool loads;
        VstInt32 id;
    };
    const Case cases[] = {
        {"macho.so", true, kIdMainMacho},          // exports both entries: main_macho wins
        {"plain.so", true, kIdVstPluginMain},      // VSTPluginMain alone
        {"legacy.so", false, 0},                   // "main" only is not an entry of ours
        {"plain.vst", false, 0},                   // exists, but is no shared object by its name
        {"missing.so", false, 0},
    };
    // Taken once, ahead of the loop, so a directory changed by one case also shows in the cases
    // after it.
    const std::string before = cwd();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        // m lives for one pass of the loop. Its module is released before the next case starts,
        // and no case finds an object left loaded by another.
        ModuleHandle::Ref m = ModuleHandle::findOrCreateModule(file(c.name));
        EXPECT_EQ(static_cast<bool>(m), c.loads);
        if (m)
        {
            EXPECT_EQ(idFromEntry(*m.get()), c.id);
        }
        // Fatal, since lines[0] is read next and would not exist in an empty list.
        ASSERT_EQ(log.lines.size(), 1) << "one line per load attempt, failed ones too";
        EXPECT_TRUE(log.lines[0].startsWith("Attempting to load VST: "));
        // weakly_canonical resolves links in the part of the path that exists and accepts the rest
        // as it is. Plain canonical would throw for missing.so, whose attempt is logged as well.
        const auto canonical = std::filesystem::weakly_canonical(vst.path(c.name)).string();
        EXPECT_TRUE(log.lines[0].endsWith(juce::String(canonical))) << log.lines[0];
        EXPECT_EQ(cwd(), before) << "the working directory is never changed";
    }
    EXPECT_TRUE(ModuleHandle::getActiveModules().isEmpty()) << "nothing failed stays listed";
}

TEST_F(ModuleHandleTest, OneLoadPerFileSharedUntilTheLastUserGoes)
{
    vst.install(KLEO_PROBE_PLUGIN, "probe.so");
    vst.install(KLEO_PROBE_PLUGIN, "other.so");        // a second name of the same file
    vst.copy(KLEO_PROBE_PLUGIN, "Probe.so");           // another file, its name differs in case only
    const std::string object = vst.path("probe.so").string();

    ModuleHandle::Ref a = ModuleHandle::findOrCreateModule(file("probe.so"));
    ModuleHandle::Ref b = ModuleHandle::findOrCreateModule(file("other.so"));
    ModuleHandle::Ref c = ModuleHandle::findOrCreateModule(file("Probe.so"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a.get(), b.get()) << "the same file by its canonical path";
    EXPECT_NE(a.get(), c.get()) << "names differing in case are different files here";
    // Three requests, two loads: b finds the handle a already holds and logs nothing, while c is a
    // separate copy and logs its own line.
    EXPECT_EQ(log.lines.size(), 2);
    // The count is that of the shared handle, held by a and b; c counts on its own handle.
    EXPECT_EQ(a->getReferenceCount(), 2);

    // Assigning an empty Ref drops the count from 2 to 1 and the object stays mapped. Emptying b
    // takes it from 1 to 0, and the mapping has to be gone by the time that assignment returns.
    a = {};
    EXPECT_TRUE(isMapped(object));
    b = {};
    EXPECT_FALSE(isMapped(object)) << "unloaded with the last reference";
    c = {};
    EXPECT_TRUE(ModuleHandle::getActiveModules().isEmpty());

    ModuleHandle::Ref again = ModuleHandle::findOrCreateModule(file("probe.so"));
    ASSERT_TRUE(again);
    EXPECT_EQ(idFromEntry(*again.get()), kIdVstPluginMain);
    EXPECT_EQ(log.lines.size(), 3) << "a new load, a new line";
}

TEST_F(ModuleHandleTest, UsersOnManyThreadsNeverFindAHandleBeingFreed)
{
    vst.install(KLEO_PROBE_PLUGIN, "probe.so");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 100; ++i)
            {
                // m dies at the end of each pass, so the count keeps falling to 0 on one thread
                // while others look up the same file. A lookup has to take a living handle or load
                // afresh; it must not revive one whose count has reached 0.
                ModuleHandle::Ref m = ModuleHandle::findOrCreateModule(file("probe.so"));
                // A fatal assertion inside the lambda returns from the lambda, so it ends this
                // thread's loop and not the test.
                ASSERT_TRUE(m);
                ASSERT_NE(m->getEntry(), nullptr);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(ModuleHandle::getActiveModules().isEmpty());
    EXPECT_FALSE(isMapped(vst.path("probe.so").string()));
}

TEST_F(ModuleHandleTest, AHostedInstanceHoldsItsModuleAndClosesItsPlugin)
{
    vst.install(KLEO_PROBE_PLUGIN, "kleovarn V Trelline.so");
    const std::string object = vst.path("kleovarn V Trelline.so").string();
    int error = -1;
    std::unique_ptr<VstInstrument> instrument(VstInstrument::create("kleovarn V Trelline.so", &hostCallback, nullptr, error));
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(error, VstInstrument::kCreated);
    EXPECT_EQ(instrument->numParams(), kParams);
    // The query travels through the dispatcher to the probe itself, which reports one living
    // instance.
    EXPECT_EQ(instrument->dispatch(effVendorSpecific, kQuery, kLiveProbes), 1);
    // close() ends the plug-in and gives up the module while the instrument object lives on. That
    // is why dispatch can still be called and answers -1, and why the mapping is gone before the
    // unique_ptr is.
    instrument->close();
    EXPECT_EQ(instrument->dispatch(effGetProgram), -1) << "no plug-in after close";
    EXPECT_FALSE(isMapped(object));

    std::unique_ptr<VstInstrument> none(VstInstrument::create("absent.so", &hostCallback, nullptr, error));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(error, VstInstrument::kNoModule);
    vst.install(KLEO_PROBE_NO_EFFECT, "empty.so");
    std::unique_ptr<VstInstrument> empty(VstInstrument::create("empty.so", &hostCallback, nullptr, error));
    // The two failures differ in what comes back: no module gives a null pointer, but a module
    // whose entry makes no effect gives an instrument without a plug-in. A caller has to look at
    // error, not just at the pointer.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(error, VstInstrument::kNoEffect);
    // Everything on an instance without a plug-in is harmless.
    std::vector<float> l(16, 1.0f), r(16, 1.0f);
    empty->addMidiEvent(0x90, 0, 60, 100, 0);
    empty->process(nullptr, nullptr, l.data(), r.data(), 16);
    EXPECT_EQ(empty->midiQueue().pending(), 0u) << "a render without a plug-in empties the queue";
    EXPECT_EQ(empty->numParams(), 0);
    EXPECT_EQ(empty->getParameter(0), 0.0f);
}
