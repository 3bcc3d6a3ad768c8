#pragma once

// The sound map on the plug-in's preset side without a host: a generated library in a temporary
// data folder read into a PresetRig, and a pass-through ISoundMapSupport whose preset loads can be
// watched, held or made to fail.

#include "GeneratedLibrary.h"
#include "ISoundMapSupport.h"
#include "PresetRig.h"
#include "SoundMapTestSupport.h"

#include "EditorMailbox.h"
#include "IKleoVarnVEdit.h"
#include "IParameterEditor.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kleo::test
{
// Forwards everything to the plug-in's support; `beforeLoad` runs before each preset load and
// `beforeRead` before each read beside the instance (the map builder's walk), with the number
// of them so far; either may throw.
class SupportProxy : public ISoundMapSupport
{
public:
    explicit SupportProxy(ISoundMapSupport& target) : t(target) {}

    std::function<void(int loadsSoFar, int presetId)> beforeLoad;
    int loads = 0;
    std::function<void(int readsSoFar, int presetId)> beforeRead;
    std::atomic<int> reads{0};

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
    bool readPreset(int id, ParamProgramme& record) override
    {
        if (beforeRead)
            beforeRead(reads, id);
        ++reads;
        return t.readPreset(id, record);
    }
    std::string getPresetName(int id) override { return t.getPresetName(id); }
    std::string getPresetAuthor(int id) override { return t.getPresetAuthor(id); }
    int getPresetInstrument(int id) override { return t.getPresetInstrument(id); }
    PluginSpecific* getPluginSpecific() override { return t.getPluginSpecific(); }
    std::string getDefPresetCacheFName() override { return t.getDefPresetCacheFName(); }
    std::string getDefMapImageFName(bool absolute) override { return t.getDefMapImageFName(absolute); }
    std::atomic<int32_t>* getProcessLock() override { return t.getProcessLock(); }
    std::uint64_t getLibraryGeneration() override { return t.getLibraryGeneration(); }
    void withLibraryHeld(const std::function<void()>& work) override { t.withLibraryHeld(work); }
    void addBackgroundWork(std::shared_ptr<BackgroundWork> work) override { t.addBackgroundWork(std::move(work)); }
    void removeBackgroundWork(const BackgroundWork* work) override { t.removeBackgroundWork(work); }

private:
    ISoundMapSupport& t;
};

// An editor as the plug-in sees it, built the way the real one is: it belongs to the thread that
// made it (the message thread); a call from another thread is posted to the editor's mailbox and
// reaches the widgets when the message thread drains it. Records what reached the widgets, on
// which thread, and what other threads posted.
class MailboxEditor : public IParameterEditor, public IKleoVarnVEdit, private EditorMailbox::Sink
{
public:
    const std::thread::id home = std::this_thread::get_id();
    // Wired by the test: how a post wakes the message thread (default: drain() is called).
    std::function<void()> wake;

    void setParameter(int id, float value) override
    {
        if (onHome())
            mailParameter(id, value);
        else
            posted(mailbox_.postParameter(id, value), postedParameters);
    }
    long sendNoteOn(int note) override { return note_(note, true); }
    long sendNoteOff(int note) override { return note_(note, false); }
    void programChanged() override { signal(EditorMailbox::Signal::programChanged); }
    void closeSoundMap() override { signal(EditorMailbox::Signal::closeSoundMap); }
    void skinChanged() override { signal(EditorMailbox::Signal::skinChanged); }

    // The editor's idle, on the message thread.
    void drain() { mailbox_.drain(*this); }

    // What the widgets show, the calls that reached the editor itself, in order, and how many
    // of them came off the message thread (a fault: the mailbox exists to prevent it).
    std::map<int, float> widgets;
    std::vector<std::string> editorCalls;
    std::atomic<int> offThread{0};
    // What other threads posted.
    std::atomic<int> postedParameters{0};
    std::atomic<int> postedOthers{0};

private:
    bool onHome() const { return std::this_thread::get_id() == home; }
    void posted(bool kept, std::atomic<int>& counter)
    {
        if (kept)
            ++counter;
        if (wake)
            wake();
    }
    long note_(int note, bool on)
    {
        if (onHome())
            mailNote(note, on);
        else
            posted(mailbox_.postNote(note, on), postedOthers);
        return 0;
    }
    void signal(EditorMailbox::Signal s)
    {
        if (onHome())
            mailSignal(s);
        else
        {
            mailbox_.postSignal(s);
            posted(true, postedOthers);
        }
    }

    void mailParameter(int id, float value) override
    {
        offThread += !onHome();
        widgets[id] = value;
    }
    void mailHighlight(int, float) override { offThread += !onHome(); }
    void mailNote(int, bool) override
    {
        offThread += !onHome();
        editorCalls.push_back("note");
    }
    void mailSignal(EditorMailbox::Signal s) override
    {
        offThread += !onHome();
        editorCalls.push_back(s == EditorMailbox::Signal::programChanged  ? "programChanged"
                              : s == EditorMailbox::Signal::closeSoundMap ? "closeSoundMap"
                                                                          : "skinChanged");
    }

    EditorMailbox mailbox_;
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
