#pragma once

// The sound map on the plug-in's preset side without a host: a generated library in a temporary
// data folder read into a PresetRig, and a pass-through ISoundMapSupport whose preset loads can be
// watched, held or made to fail.

#include "GeneratedLibrary.h"
#include "ISoundMapSupport.h"
#include "PresetRig.h"
#include "SoundMapTestSupport.h"

#include "IKleoVarnVEdit.h"
#include "IParameterEditor.h"

#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kleo::test
{
// Forwards everything to the plug-in's support; `beforeLoad` runs before each preset load (with
// the number of loads so far) and may throw.
class SupportProxy : public ISoundMapSupport
{
public:
    explicit SupportProxy(ISoundMapSupport& target) : t(target) {}

    std::function<void(int loadsSoFar, int presetId)> beforeLoad;
    int loads = 0;

    int getNextParameterID(int id) override { return t.getNextParameterID(id); }
    float getParameterWeight(int id) override { return t.getParameterWeight(id); }
    bool isParameterAutomated(int id) override { return t.isParameterAutomated(id); }
    int getMorphingMethod(int id) override { return t.getMorphingMethod(id); }
    ParamProgramme getDefaultChunk() override { return t.getDefaultChunk(); }
    ParamProgramme getCurrentChunk() override { return t.getCurrentChunk(); }
    void setChunk(const ParamProgramme& chunk) override { t.setChunk(chunk); }
    void normalizeChunk(ParamProgramme& chunk) override { t.normalizeChunk(chunk); }
    void getPresetVector(std::vector<float>& v, const ParamProgramme& c) override { t.getPresetVector(v, c); }
    void getMatrixCellVector(std::vector<float>& v, const ParamProgramme& c) override { t.getMatrixCellVector(v, c); }
    void programChanged() override { t.programChanged(); }
    void closeSoundMap() override { t.closeSoundMap(); }
    float getParameterValue(int id, const ParamProgramme& c) override { return t.getParameterValue(id, c); }
    void setParameterValue(int id, ParamProgramme* c, float v) override { t.setParameterValue(id, c, v); }
    int getNextPresetID(int id) override { return t.getNextPresetID(id); }
    void loadPreset(int id) override
    {
        if (beforeLoad)
            beforeLoad(loads, id);
        ++loads;
        t.loadPreset(id);
    }
    std::string getPresetName(int id) override { return t.getPresetName(id); }
    std::string getPresetAuthor(int id) override { return t.getPresetAuthor(id); }
    int getPresetInstrument(int id) override { return t.getPresetInstrument(id); }
    PluginSpecific* getPluginSpecific() override { return t.getPluginSpecific(); }
    std::string getDefPresetCacheFName() override { return t.getDefPresetCacheFName(); }
    std::string getDefMapImageFName(bool absolute) override { return t.getDefMapImageFName(absolute); }
    std::atomic<int32_t>* getProcessLock() override { return t.getProcessLock(); }

private:
    ISoundMapSupport& t;
};

// An editor as the plug-in sees it, built the way a real one must be: it belongs to the thread
// that made it (the message thread); a parameter that arrives from another thread is posted to a
// mailbox that the message thread empties, and only then reaches the widgets. Every call is
// recorded with whether it came on the message thread.
class MailboxEditor : public IParameterEditor, public IKleoVarnVEdit
{
public:
    const std::thread::id home = std::this_thread::get_id();
    // Wired by the test: how a post reaches the message thread (default: drain() picks it up).
    std::function<void()> wake;

    void setParameter(int id, float value) override
    {
        if (std::this_thread::get_id() == home)
        {
            apply(id, value);
            return;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            mailbox_.emplace_back(id, value);
            ++posted;
        }
        if (wake)
            wake();
    }
    // Runs on the message thread: hands what was posted to the widgets.
    void drain()
    {
        std::vector<std::pair<int, float>> taken;
        {
            std::lock_guard<std::mutex> hold(lock_);
            taken.swap(mailbox_);
        }
        for (auto [id, value] : taken)
            apply(id, value);
    }

    long sendNoteOn(int) override { return direct("sendNoteOn"); }
    long sendNoteOff(int) override { return direct("sendNoteOff"); }
    void programChanged() override { direct("programChanged"); }
    void closeSoundMap() override { direct("closeSoundMap"); }
    void skinChanged() override { direct("skinChanged"); }

    // What the widgets show, and the calls that touched them off the message thread.
    std::map<int, float> widgets;
    std::vector<std::string> directCalls;
    int posted = 0;
    std::atomic<int> offThread{0};

private:
    void apply(int id, float value)
    {
        offThread += std::this_thread::get_id() != home;
        widgets[id] = value;
    }
    long direct(const char* name)
    {
        offThread += std::this_thread::get_id() != home;
        directCalls.push_back(name);
        return 0;
    }

    std::mutex lock_;
    std::vector<std::pair<int, float>> mailbox_;
};

class MapLibraryTest : public PresetLibraryTest
{
protected:
    // Writes the library and reads it into a fresh instance, its preset selection made.
    PresetRig& startWith(const GeneratedLibraryOptions& options)
    {
        walk = writeGeneratedLibrary(data(), options);
        PresetRig& r = start();
        r.nav.InitPresetSelection();
        return r;
    }
    std::string cacheFile() const { return readBytes(data() / "save" / "presetCache.dat"); }
    std::string imageFile() const { return readBytes(data() / "save" / "mapBackground.png"); }

    std::vector<GeneratedPreset> walk;
};
}  // namespace kleo::test
