#pragma once

#include "ISoundMapSupport.h"
#include "ProcessLockImpl.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The plug-in's base for the sound map: the process-lock counter, the instrument-type table, the
// preset-id code and the default parameter iteration over a table of id ranges (which the plug-in
// replaces by its descriptor table, so the ranges stay empty).
class SoundMapSupportImpl : public ISoundMapSupport, public ProcessLockImpl
{
public:
    struct ParamRange
    {
        int16_t first;
        int16_t last;
        uint32_t flags;  // bit 0: automated
    };
    static constexpr uint32_t kAutomated = 1;

    // Indices that give a unique id: sub-bank and preset below 999, and a bank whose id still
    // fits a signed 32-bit integer.
    static constexpr int kMaxSubIndex = 998;
    static constexpr int kMaxBankIndex = 2146;

    SoundMapSupportImpl();
    ~SoundMapSupportImpl() override = default;

    int getNextParameterID(int id) override;
    bool isParameterAutomated(int id) override;
    // Appends value x weight for every parameter the iteration visits, in its order.
    void getPresetVector(std::vector<float>& vector, const ParamProgramme& chunk) override;
    std::atomic<int32_t>* getProcessLock() override { return processLockCounter(); }

    void addBackgroundWork(std::shared_ptr<BackgroundWork> work) override;
    void removeBackgroundWork(const BackgroundWork* work) override;
    // Ends every work signed in (and any that signs in meanwhile), waiting for each. The plug-in
    // calls it first thing in its teardown, on the thread that closes it.
    void endBackgroundWork();

    // -1 for indices that have no unique id (negative, or beyond the limits above).
    static int encodeID(int bank, int subBank, int preset);
    // Defined for every int; an id that encodeID never gives yields indices that name nothing.
    static void decodeID(int id, int& bank, int& subBank, int& preset);
    const ParamRange* lookupParam(int id) const;

    // The instrument type of a sub-bank name (whole, case-sensitive); 0 for any other name.
    int lookupInstrument(const std::string& subBankName) const;
    void fillInstMap();

protected:
    std::vector<ParamRange> m_ranges;
    std::map<std::string, int> m_instMap;

private:
    std::mutex m_workLock;
    std::vector<std::shared_ptr<BackgroundWork>> m_work;
};
