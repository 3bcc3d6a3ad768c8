#pragma once

// A plug-in side for the sound-map views without an instance: parameters in the first words of a
// programme, a live programme, a process lock, preset loads recorded with the lock's count, and
// the cache and picture files wherever the test puts them.

#include "ISoundMapSupport.h"
#include "ParamProgramme.h"

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace kleo::test
{
// Four parameters kept in the first words of a programme: id 0 morphs by mean, 1 by the heaviest
// source, 2 by a rounded mean, 3 by an unknown method. Ids 0 and 1 are automatable.
class FakeSupport : public ISoundMapSupport
{
public:
    static constexpr int kParams = 4;
    ParamProgramme live{};
    int chunkLoads = 0;
    int liveSends = 0;
    int lockWhenLoaded = -1;
    bool throwOnChunk = false;
    std::atomic<int32_t> lock{0};

    static float& word(ParamProgramme& p, int id) { return reinterpret_cast<float*>(&p)[id]; }
    static float word(const ParamProgramme& p, int id) { return reinterpret_cast<const float*>(&p)[id]; }

    int getNextParameterID(int id) override { return id + 1 < kParams ? id + 1 : -1; }
    float getParameterWeight(int) override { return 1.0f; }
    bool isParameterAutomated(int id) override { return id <= 1; }
    int getMorphingMethod(int id) override { return id == 3 ? 7 : id; }
    ParamProgramme getDefaultChunk() override { return {}; }
    ParamProgramme getCurrentChunk() override { return live; }
    void setChunk(const ParamProgramme& chunk) override
    {
        lockWhenLoaded = lock.load();
        if (throwOnChunk)
            throw std::runtime_error("load failed");
        // A blend is an edit of the preset the instance stands on, as the plug-in marks it.
        modified = modified || std::memcmp(&live, &chunk, sizeof live) != 0;
        live = chunk;
        ++chunkLoads;
    }
    void normalizeChunk(ParamProgramme&) override {}
    void getPresetVector(std::vector<float>&, const ParamProgramme&) override {}
    void getMatrixCellVector(std::vector<float>&, const ParamProgramme&) override {}
    void programChanged() override { ++programChanges; }
    void closeSoundMap() override { ++closeRequests; }
    float getParameterValue(int id, const ParamProgramme& chunk) override { return word(chunk, id); }
    void setParameterValue(int id, ParamProgramme* chunk, float value) override
    {
        if (chunk == nullptr)
        {
            ++liveSends;
            word(live, id) = value;
        }
        else
            word(*chunk, id) = value;
    }
    int getNextPresetID(int) override { return -1; }
    // Each load makes the live programme that preset's (word 0 = the id), under the lock's count.
    std::vector<int> loaded;
    std::vector<int> lockAtLoad;
    void loadPreset(int id) override
    {
        loaded.push_back(id);
        lockAtLoad.push_back(lock.load());
        modified = false;
        live = ParamProgramme{};
        word(live, 0) = static_cast<float>(id);
        word(live, 1) = static_cast<float>(id);
        word(live, 2) = static_cast<float>(id);
    }
    // Each read gives that preset's programme (word 0 = the id) beside the live one.
    std::vector<int> read;
    bool readPreset(int id, ParamProgramme& record) override
    {
        read.push_back(id);
        record = ParamProgramme{};
        word(record, 0) = static_cast<float>(id);
        return true;
    }
    int programChanges = 0;
    int closeRequests = 0;
    // The preset's "*" mark: set by a changing setChunk, cleared by a load.
    bool modified = false;
    bool isPresetModified() override { return modified; }
    std::string getPresetName(int) override { return {}; }
    std::string getPresetAuthor(int) override { return {}; }
    int getPresetInstrument(int) override { return 0; }
    PluginSpecific* product = nullptr;
    std::string cachePath;
    std::string imagePath;
    // The picture's path relative to the data folder, for writers that go through its file access
    // (empty: imagePath serves both).
    std::string relativeImagePath;
    PluginSpecific* getPluginSpecific() override { return product; }
    std::string getDefPresetCacheFName() override { return cachePath; }
    std::string getDefMapImageFName(bool absolute) override
    {
        return absolute || relativeImagePath.empty() ? imagePath : relativeImagePath;
    }
    std::atomic<int32_t>* getProcessLock() override { return &lock; }
};

}  // namespace kleo::test
