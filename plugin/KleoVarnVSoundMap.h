#pragma once

#include <mutex>

#include "PresetTree.h"
#include "SoundMapSupportImpl.h"

#include <atomic>
#include <cstdint>
#include <thread>

class IEngineCommands;
class IKleoVarnVEdit;
class KleoVarnVParameters;
class KleoVarnVPresets;
class PluginSpecific;

// The plug-in's side of the sound map: parameters from the descriptor table, program records
// from and to the live record, presets from the shared preset tree through the plug-in's
// navigation. Its process-lock counter is the one every holder of the instance takes (preset
// selection, chunk restore, the sound map's morph) and the audio callback reads.
//
// Threads. The map calls in on the host's main thread and on its own builder thread, which reads
// every preset beside the instance (readPreset) and so never silences it. The preset walk and the names read the tree's published
// snapshot, which any thread may do; loadPreset goes through SetIndicePreset, readPreset reads
// the preset's file beside the live record (the map builder's walk). withLibraryHeld holds the
// library on the host's main thread only.
class KleoVarnVSoundMap : public SoundMapSupportImpl
{
public:
    struct Links
    {
        KleoVarnVParameters* params = nullptr;
        KleoVarnVPresets* presets = nullptr;
        IEngineCommands* engine = nullptr;
        PluginSpecific* product = nullptr;
        std::recursive_mutex* recordGuard = nullptr;  // see KleoVarnV
    };

    KleoVarnVSoundMap() = default;
    explicit KleoVarnVSoundMap(const Links& links) : m_links(links) {}

    // Also makes the preset cache's file follow the tree's moved presets.
    void setLinks(const Links& links);
    // The editor object comes and goes with its window; null while there is none.
    void setEditor(IKleoVarnVEdit* editor) { m_editor.store(editor, std::memory_order_release); }

    int getNextParameterID(int id) override;
    float getParameterWeight(int id) override;
    bool isParameterAutomated(int id) override;
    int getMorphingMethod(int id) override;

    ParamProgramme getDefaultChunk() override;
    ParamProgramme getCurrentChunk() override;
    void setChunk(const ParamProgramme& chunk) override;
    void normalizeChunk(ParamProgramme& chunk) override;
    void getMatrixCellVector(std::vector<float>& vector, const ParamProgramme& chunk) override;

    void programChanged() override;
    void closeSoundMap() override;
    bool isPresetModified() override;

    float getParameterValue(int id, const ParamProgramme& chunk) override;
    void setParameterValue(int id, ParamProgramme* chunk, float value) override;

    // The next preset of the real banks in bank, sub-bank, preset order that exists and has an
    // id; -1 after the last. Empty sub-banks and banks are stepped over, and the "All" bank is
    // never entered.
    int getNextPresetID(int presetId) override;
    void loadPreset(int presetId) override;
    bool readPreset(int presetId, ParamProgramme& record) override;
    std::string getPresetName(int presetId) override;
    std::string getPresetAuthor(int presetId) override;
    int getPresetInstrument(int presetId) override;
    bool isFactoryLibraryOnly() override;

    PluginSpecific* getPluginSpecific() override { return m_links.product; }
    std::string getDefPresetCacheFName() override;
    std::string getDefMapImageFName(bool absolute) override;

    std::uint64_t getLibraryGeneration() override;
    void withLibraryHeld(const std::function<void()>& work) override;

    // What the plug-in gives its preset tree to follow moved presets in the sound map's cache
    // file (CPresetCache::followPresetsInFile), from the tree's construction on.
    static PresetTree::PresetsMovedHandler presetsMovedHandler();

private:
    PresetTree* tree() const;

    Links m_links;
    std::atomic<IKleoVarnVEdit*> m_editor{nullptr};
    // The thread that made the instance: the host's main thread, where the library is edited.
    std::thread::id m_home = std::this_thread::get_id();
};
