// The instrument bridge's editor view on X11, with the probe plug-in (an X11 window of its own as
// editor), under an X server of the test's own: the view takes the editor's size inside the host's
// window, a size request from the plug-in keeps the window's place, idles of several views never
// overlap and survive a throwing editor, one editor per unit, and closing view and unit in either
// order leaves nothing behind.
#include "BridgeGui.h"
#include "BridgeProbeProtocol.h"
#include "BridgeTestSupport.h"
#include "KleoAUHost.h"
#include "KleoMessageThread.h"
#include "PrivateXServer.h"
#include "Vst2AUEditorCompHolder.h"
#include "VstAU.h"
#include "VstInstrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

extern "C" OSStatus kleoVarnAUEntry(ComponentParameters* params, void* storage);
extern "C" const AUViewFactory* kleovarnViewFactory() __asm__("KleovarnVUICreationClass");

using namespace kleo::test;
using namespace kleo::bridgeprobe;
using kleo::auhost::KleoAUHost;

namespace
{
constexpr ComponentDescription kInstrument{kAudioUnitType_MusicDevice, auFourCC("kleo"), auFourCC("Velm"), 0, 0};

// A unit with the probe, initialised, opened in-process through the bridge's entry.
struct ProbeUnit
{
    KleoAUHost host;
    ProbeUnit()
    {
        if (!host.openEntry(&kleoVarnAUEntry, kInstrument) || host.initialize() != noErr)
            ADD_FAILURE() << "the unit did not open: " << host.error();
    }
    VstAU* unit() { return static_cast<VstAU*>(GetComponentInstanceStorage(host.unit())); }
    // The probe is idled on the bridge's message thread; it is asked there too.
    VstIntPtr query(What what, float opt = 0.0f)
    {
        VstIntPtr answer = -1000;
        KleoMessageThread::runOnMessageThread([&] {
            if (VstInstrument* v = unit()->getVstInstrument())
                answer = v->dispatch(effVendorSpecific, kQuery, what, nullptr, opt);
        });
        return answer;
    }
};

// Waits until `done` holds, letting the bridge's message thread run (its idle timer is what the
// tests wait for); false when it never does. The minute only ends a hung run: a loaded machine
// under the sanitizers may take seconds for a few timer periods. The pause between looks only
// keeps this thread from taking the message thread's turns.
bool eventually(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;)
    {
        KleoMessageThread::runOnMessageThread([] {});
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class BridgeView : public TempDataFolderTest
{
protected:
    void SetUp() override { vst.install(KLEO_PROBE_PLUGIN, "kleovarn V Trelline.so"); }
    VstFolder vst{temp};
    const AUViewFactory* factory = kleovarnViewFactory();
};
} // namespace

TEST_F(BridgeView, TakesTheEditorsSizeAndKeepsTheHostWindowsPlace)
{
    KLEO_PRIVATE_X_SERVER(x);
    HostWindow window(40, 30, 640, 480);
    ASSERT_NE(window.display, nullptr);
    ProbeUnit probe;
    probe.query(kEditorSize, 300.0f);

    PlistHolder description(factory->description());
    EXPECT_STREQ(plistString(description.get()), "kleovarn V Trelline");
    EXPECT_EQ(factory->interfaceVersion(), 0u);
    void* view = factory->uiViewForAudioUnit(probe.host.unit(), window.window, 1, 1);
    ASSERT_NE(view, nullptr);
    int width = 0, height = 0;
    ASSERT_TRUE(factory->viewSize(view, &width, &height));
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 150);
    auto g = window.geometry();
    EXPECT_EQ(g.width, 300u);
    EXPECT_EQ(g.height, 150u);
    EXPECT_EQ(g.x, 40);
    EXPECT_EQ(g.y, 30);

    // The plug-in's editor window lies in the holder's, which lies in the host's.
    const auto editor = static_cast<Window>(probe.query(kEditorWindow));
    ASSERT_NE(editor, 0u);
    const Window holder = window.parentOf(editor);
    EXPECT_EQ(window.parentOf(holder), window.window);
    EXPECT_EQ(probe.query(kOpcodeCount, effGetProgram), 1);

    // A size request from the plug-in, made off the message thread: posted, never waited for.
    EXPECT_EQ(probe.unit()->getVstInstrument()->dispatch(effVendorSpecific, kQuery, kSizeWindow, nullptr, 500.0f), 1);
    ASSERT_TRUE(eventually([&] { return window.geometry().width == 500u; }));
    g = window.geometry();
    EXPECT_EQ(g.height, 250u);
    EXPECT_EQ(g.x, 40) << "the host's window keeps its place";
    EXPECT_EQ(g.y, 30);
    const auto inner = window.geometryOf(holder);
    EXPECT_EQ(inner.x, 0);
    EXPECT_EQ(inner.width, 500u);

    factory->closeView(view);
    EXPECT_EQ(probe.unit()->getEditorHolder(), nullptr) << "the unit forgets the holder the view deleted";
    EXPECT_EQ(probe.query(kOpcodeCount, effEditClose), 1);
    EXPECT_EQ(probe.query(kEditorWindow), 0);
}

TEST_F(BridgeView, IdlesOfTwoViewsNeverOverlapAndSurviveAThrowingEditor)
{
    KLEO_PRIVATE_X_SERVER(x);
    HostWindow first(0, 0, 200, 200), second(300, 0, 200, 200);
    ProbeUnit a, b;
    void* viewA = factory->uiViewForAudioUnit(a.host.unit(), first.window, 0, 0);
    void* viewB = factory->uiViewForAudioUnit(b.host.unit(), second.window, 0, 0);
    ASSERT_TRUE(viewA && viewB);
    ASSERT_TRUE(eventually([&] { return a.query(kIdles) >= 5 && b.query(kIdles) >= 5; }));

    // An editor whose idle throws: the bridge's idle flag is cleared, so both keep being idled.
    a.query(kThrowInIdle, 1.0f);
    const auto idlesA = a.query(kIdles), idlesB = b.query(kIdles);
    ASSERT_TRUE(eventually([&] { return a.query(kIdles) >= idlesA + 3 && b.query(kIdles) >= idlesB + 3; }));
    EXPECT_FALSE(Vst2AUEditorCompHolder::isIdling());
    EXPECT_EQ(a.query(kIdleOverlaps), 0);
    EXPECT_EQ(b.query(kIdleOverlaps), 0);
    a.query(kThrowInIdle, 0.0f);

    factory->closeView(viewA);
    factory->closeView(viewB);
}

TEST_F(BridgeView, ASecondViewOfAUnitTakesItsEditorOver)
{
    KLEO_PRIVATE_X_SERVER(x);
    HostWindow window(0, 0, 200, 200), other(300, 0, 200, 200);
    ProbeUnit probe;
    void* first = factory->uiViewForAudioUnit(probe.host.unit(), window.window, 0, 0);
    Vst2AUEditorCompHolder* firstHolder = probe.unit()->getEditorHolder();
    void* second = factory->uiViewForAudioUnit(probe.host.unit(), other.window, 0, 0);
    ASSERT_TRUE(first && second);
    EXPECT_NE(probe.unit()->getEditorHolder(), firstHolder);
    EXPECT_EQ(probe.query(kOpcodeCount, effEditOpen), 2);
    EXPECT_EQ(probe.query(kOpcodeCount, effEditClose), 1) << "the first editor closed when the second opened";

    const auto idles = probe.query(kIdles);
    factory->closeView(first);
    EXPECT_NE(probe.unit()->getEditorHolder(), nullptr) << "the older view leaves the newer holder alone";
    EXPECT_EQ(probe.query(kOpcodeCount, effEditClose), 1);
    ASSERT_TRUE(eventually([&] { return probe.query(kIdles) > idles; })) << "the newer editor is idled";
    factory->closeView(second);
    EXPECT_EQ(probe.query(kOpcodeCount, effEditClose), 2);
}

TEST_F(BridgeView, ClosingViewAndUnitInEitherOrder)
{
    KLEO_PRIVATE_X_SERVER(x);
    HostWindow window(0, 0, 200, 200);
    EXPECT_FALSE(kleo::aubridge::isGuiRunning());
    {
        // The view first: the unit and its plug-in live on, and so does the GUI library.
        ProbeUnit probe;
        void* view = factory->uiViewForAudioUnit(probe.host.unit(), window.window, 0, 0);
        ASSERT_NE(view, nullptr);
        factory->closeView(view);
        EXPECT_TRUE(kleo::aubridge::isGuiRunning());
        EXPECT_EQ(probe.query(kLiveProbes), 1);
        EXPECT_EQ(probe.query(kEditorWindow), 0);
    }
    EXPECT_FALSE(kleo::aubridge::isGuiRunning()) << "no unit and no view left";
    {
        // The unit first: its editor is closed before its plug-in goes; the view, closed later,
        // touches neither, and with it the GUI library stops.
        auto probe = std::make_unique<ProbeUnit>();
        void* view = factory->uiViewForAudioUnit(probe->host.unit(), window.window, 0, 0);
        ASSERT_NE(view, nullptr);
        const auto editor = static_cast<Window>(probe->query(kEditorWindow));
        ASSERT_NE(editor, 0u);
        probe.reset();
        EXPECT_TRUE(kleo::aubridge::isGuiRunning()) << "the view still lives";
        const auto below = window.descendants(window.window);
        EXPECT_EQ(std::count(below.begin(), below.end(), editor), 0) << "the plug-in's editor window is gone";
        factory->closeView(view);
    }
    EXPECT_FALSE(kleo::aubridge::isGuiRunning());
}

TEST_F(BridgeView, NoViewWithoutAPluginOrAWindow)
{
    KLEO_PRIVATE_X_SERVER(x);
    HostWindow window(0, 0, 200, 200);
    KleoAUHost host;
    ASSERT_TRUE(host.openEntry(&kleoVarnAUEntry, kInstrument));
    EXPECT_EQ(factory->uiViewForAudioUnit(host.unit(), window.window, 0, 0), nullptr) << "not initialised";
    ASSERT_EQ(host.initialize(), noErr);
    EXPECT_EQ(factory->uiViewForAudioUnit(host.unit(), 0, 0, 0), nullptr) << "no parent window";
    EXPECT_EQ(factory->uiViewForAudioUnit(host.unit(), 0x7FFFFF, 0, 0), nullptr) << "an id that names no window";
    EXPECT_EQ(static_cast<VstAU*>(GetComponentInstanceStorage(host.unit()))->getEditorHolder(), nullptr);
    EXPECT_EQ(factory->uiViewForAudioUnit(nullptr, window.window, 0, 0), nullptr);
}

TEST_F(BridgeView, SizeRequestsFromAnotherThreadWhileViewsComeAndGo)
{
    KLEO_PRIVATE_X_SERVER(x);
    HostWindow window(10, 20, 200, 200);
    ProbeUnit probe;
    VstInstrument* plugin = probe.unit()->getVstInstrument();
    ASSERT_NE(plugin, nullptr);

    // The plug-in asks for sizes on a thread of its own the whole time views of its unit open and
    // close; a request never reaches a holder that a view has deleted.
    std::atomic<int> answered{0};
    std::thread requests([&] {
        for (int i = 0; i < 2000; ++i)
            if (plugin->dispatch(effVendorSpecific, kQuery, kSizeWindow, nullptr, 300.0f + 2.0f * (i % 50)) == 1)
                ++answered;
    });
    for (int i = 0; i < 20; ++i)
    {
        void* view = factory->uiViewForAudioUnit(probe.host.unit(), window.window, 0, 0);
        ASSERT_NE(view, nullptr);
        factory->closeView(view);
    }
    void* last = factory->uiViewForAudioUnit(probe.host.unit(), window.window, 0, 0);
    ASSERT_NE(last, nullptr);
    requests.join();
    EXPECT_EQ(answered.load(), 2000) << "every request is answered at once, never waited for";

    // The last request reaches the open view; the host's window keeps its place.
    ASSERT_EQ(plugin->dispatch(effVendorSpecific, kQuery, kSizeWindow, nullptr, 480.0f), 1);
    ASSERT_TRUE(eventually([&] { return window.geometry().width == 480u; }));
    EXPECT_EQ(window.geometry().x, 10);
    EXPECT_EQ(window.geometry().y, 20);
    factory->closeView(last);
}
