#pragma once

#include "ParamProgramme.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PluginSpecific;

// Everything the sound map and preset browser need of the plug-in. The map knows nothing of the
// synthesizer: it iterates parameters (with their weights, automation flags and morph methods),
// exchanges program records, walks presets by a numeric id (reading them beside the live sound
// on a thread of its own), and silences the audio thread through the process lock while it loads
// a preset or a blend into the live sound.
//
// Preset id: (bank + 1) x 1,000,000 + (sub-bank + 1) x 1,000 + (preset + 1), indices counted
// from 0; -1 means none and ends an iteration, which covers every real bank once and never the
// synthetic "All" bank.
class ISoundMapSupport
{
public:
    // Parameters: -1 gives the first id, the last gives -1.
    virtual int getNextParameterID(int id) = 0;
    virtual float getParameterWeight(int id) = 0;
    virtual bool isParameterAutomated(int id) = 0;
    // 0: weighted mean of the sources; 1: the value of the first source with the largest weight.
    virtual int getMorphingMethod(int id) = 0;

    // Program records.
    virtual ParamProgramme getDefaultChunk() = 0;
    virtual ParamProgramme getCurrentChunk() = 0;
    virtual void setChunk(const ParamProgramme& chunk) = 0;
    virtual void normalizeChunk(ParamProgramme& chunk) = 0;
    // Appends to vector; it is not emptied first.
    virtual void getPresetVector(std::vector<float>& vector, const ParamProgramme& chunk) = 0;
    virtual void getMatrixCellVector(std::vector<float>& vector, const ParamProgramme& chunk) = 0;

    virtual void programChanged() = 0;
    virtual void closeSoundMap() = 0;
    // Whether the instance's sound differs from its current preset as stored (the preset's "*"
    // mark: an edit, a blend of the map's morph). The host's main thread.
    virtual bool isPresetModified() { return false; }

    virtual float getParameterValue(int id, const ParamProgramme& chunk) = 0;
    // With a record only that record changes; without one (null) the live sound does.
    virtual void setParameterValue(int id, ParamProgramme* chunk, float value) = 0;

    // Presets.
    virtual int getNextPresetID(int presetId) = 0;
    virtual void loadPreset(int presetId) = 0;
    // Reads the preset's program record into `record` beside the instance: the live sound, the
    // selection, the names, the editor and the host are not touched, and the audio goes on. Any
    // thread. False when the id names no preset or its file cannot be read (`record` then holds
    // the default program).
    virtual bool readPreset(int presetId, ParamProgramme& record) = 0;
    virtual std::string getPresetName(int presetId) = 0;
    virtual std::string getPresetAuthor(int presetId) = 0;
    // 0..11: other, pad, bass, lead, effects, FM, brass, percussive, sequence, strings, guitar,
    // keyboard.
    virtual int getPresetInstrument(int presetId) = 0;

    // Whether every bank of the library is a factory bank (a fresh install): its map is then
    // small and quick to build.
    virtual bool isFactoryLibraryOnly() { return false; }

    // Reserved; nothing calls them.
    virtual int reserved1() { return 0; }
    virtual int reserved2() { return 0; }

    virtual PluginSpecific* getPluginSpecific() = 0;
    // The sound map's own files: the preset cache, relative to the data folder, and the map
    // image, relative or absolute.
    virtual std::string getDefPresetCacheFName() = 0;
    virtual std::string getDefMapImageFName(bool absolute) = 0;

    // The process-lock counter. A holder adds 1 (and, when it was 0, waits 10 ms so that an audio
    // block in progress can finish), does its work and takes 1 off on every way out; the audio
    // callback outputs silence while it is not 0 (see ScopedProcessLock).
    virtual std::atomic<int32_t>* getProcessLock() = 0;

    // Preset ids name presets by their places, which move when a bank, sub-bank or preset is
    // renamed, created or deleted, here or by another process sharing the library. The plug-in
    // gives the ids in the preset cache's file their presets' new places in the step that moves
    // them (-1 for a preset that is gone); a cache read before then reads them again, with the
    // library held so that nothing moves meanwhile. The generation changes whenever ids may have
    // moved since it was read (always 0: they never move).
    virtual std::uint64_t getLibraryGeneration() { return 0; }
    // Runs work while the library is held: no process or build changes it meanwhile, and the
    // plug-in's view of it is brought up to date first. The host's main thread only (elsewhere,
    // and when another holds the library past the plug-in's patience, work runs without the hold).
    virtual void withLibraryHeld(const std::function<void()>& work) { work(); }

    // Work that runs on a thread of its own and calls this support for longer than one call (the
    // map builder) signs in for its length; the plug-in ends every such work, and waits for it,
    // before it tears itself down. end() may come from any thread and returns once the work has
    // let go of the support for good.
    class BackgroundWork
    {
    public:
        virtual ~BackgroundWork() = default;
        virtual void end() = 0;
    };
    virtual void addBackgroundWork(std::shared_ptr<BackgroundWork>) {}
    virtual void removeBackgroundWork(const BackgroundWork*) {}

    virtual ~ISoundMapSupport() = default;
};
