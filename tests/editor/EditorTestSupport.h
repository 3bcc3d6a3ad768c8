#pragma once

// A plug-in instance with its editor, built in-process with the fake host callback: the GUI library
// runs on the test's thread (the message thread), the data folder is a temporary one.

#include "AParameterReceptor.h"
#include "FakeVstHost.h"
#include "KleoVarnV.h"
#include "KleoVarnVEdit.h"
#include "KleoVarnVGuiInterface.h"
#include "TempDataFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kleo::test
{
class EditorTest : public TempDataFolderTest
{
protected:
    EditorTest()
    {
        host.vendor = "Test Host";
        KleoVarnV::setEditorFactory(&createKleoVarnVEdit);
    }
    ~EditorTest() override
    {
        plugin.reset();
        KleoVarnV::setEditorFactory(nullptr);
    }

    void makePlugin()
    {
        AudioEffect* e = createEffectInstance(FakeVstHost::callback);
        ASSERT_NE(e, nullptr);
        plugin.reset(static_cast<KleoVarnV*>(e));
    }
    KleoVarnVEdit* edit() { return dynamic_cast<KleoVarnVEdit*>(plugin->getEditor()); }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
    {
        AEffect* fx = plugin->getAeffect();
        return fx->dispatcher(fx, opcode, index, value, ptr, 0.0f);
    }
    void idle(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            dispatch(effEditIdle);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    FakeVstHost host;
    std::unique_ptr<KleoVarnV> plugin;
};

// A widget's view of the parameter road: what reached it, in order.
struct RecordingReceptor : AParameterReceptor
{
    std::vector<std::string> got;
    void setParameter(int id, float value) override
    {
        got.push_back(std::to_string(id) + "=" + std::to_string(value).substr(0, 4));
    }
    void setHighlight(float level) override { got.push_back("light " + std::to_string(level).substr(0, 3)); }
};
} // namespace kleo::test
