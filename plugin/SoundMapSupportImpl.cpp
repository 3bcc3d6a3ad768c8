/*
 * Keeps three things for the sound map: a locked list of background works, a name-to-type table
 * filled at construction, and a walk over parameter ids. The walk starts at -1 and follows
 * getNextParameterID until it gives -1 again; getPresetVector builds a preset's features along it
 * through virtual calls, so a subclass that replaces the iteration changes the features too. Only
 * the work list is guarded by the mutex.
 */
#include "SoundMapSupportImpl.h"

#include <algorithm>

SoundMapSupportImpl::SoundMapSupportImpl()
{
    fillInstMap();
}

void SoundMapSupportImpl::addBackgroundWork(std::shared_ptr<BackgroundWork> work)
{
    // A null entry would be dereferenced later, when endBackgroundWork calls end on it.
    if (work == nullptr)
        return;
    std::lock_guard<std::mutex> hold(m_workLock);
    m_work.push_back(std::move(work));
}

void SoundMapSupportImpl::removeBackgroundWork(const BackgroundWork* work)
{
    std::lock_guard<std::mutex> hold(m_workLock);
    m_work.erase(std::remove_if(m_work.begin(), m_work.end(), [work](const auto& w) { return w.get() == work; }),
                 m_work.end());
}

void SoundMapSupportImpl::endBackgroundWork()
{
    // Ended outside the lock: a work that ends may take itself off the list meanwhile.
    for (;;)
    {
        std::shared_ptr<BackgroundWork> work;
        {
            std::lock_guard<std::mutex> hold(m_workLock);
            if (m_work.empty())
                return;
            // Last in, first out. The local pointer keeps the work alive through end, even though
            // the list no longer holds it; a removal from inside end then simply finds nothing.
            work = std::move(m_work.back());
            m_work.pop_back();
        }
        work->end();
    }
}

void SoundMapSupportImpl::fillInstMap()
{
    // Sub-bank names of the factory library and the type each stands for.
    static const std::pair<const char*, int> kTypes[] = {
        {"Pads", 1},         {"Bass", 2},          {"Basses", 2},       {"Basses2", 2},
        {"Rk_Basses", 2},    {"Leads", 3},         {"Rk_Leads", 3},     {"Effects", 4},
        {"EFX", 4},          {"SFX", 4},           {"FM", 5},           {"Synth", 5},
        {"Brass", 6},        {"Brasses", 6},       {"WoodWind", 6},     {"WoodWinds", 6},
        {"Horns", 6},        {"Rk_Horns", 6},      {"Percussion", 7},   {"Percussions", 7},
        {"Percussive", 7},   {"Percussives", 7},   {"Arpeggio", 8},     {"Rk_Arpeggio", 8},
        {"Sequenced", 8},    {"Sequences", 8},     {"Sequences_arp", 8}, {"Tolvane", 9},
        {"Guitar", 10},      {"Guitars", 10},      {"Organ", 11},       {"Keyboards", 11},
        {"Rk_Keyboards", 11},
        // The factory's sounds that play the audio input, with the effects.
        {"Audio_Input", 4},
    };
    m_instMap.clear();
    for (const auto& [name, type] : kTypes)
        m_instMap.emplace(name, type);
}

int SoundMapSupportImpl::lookupInstrument(const std::string& subBankName) const
{
    // find rather than operator[], which would insert unknown names and could not be used in a
    // const method.
    const auto it = m_instMap.find(subBankName);
    return it != m_instMap.end() ? it->second : 0;
}

int SoundMapSupportImpl::encodeID(int bank, int subBank, int preset)
{
    if (bank < 0 || bank > kMaxBankIndex || subBank < 0 || subBank > kMaxSubIndex || preset < 0 || preset > kMaxSubIndex)
        return -1;
    // Adding 1 keeps index 0 distinct from an absent field, and the limit of 998 keeps each lower
    // field within three digits: bank 0, sub-bank 1, preset 2 give 1002003.
    return (bank + 1) * 1000000 + (subBank + 1) * 1000 + (preset + 1);
}

void SoundMapSupportImpl::decodeID(int id, int& bank, int& subBank, int& preset)
{
    preset = id % 1000 - 1;
    // 1002003 / 1000 is 1002; taking off the bank's 1000 and the added 1 leaves sub-bank 1. Id 0
    // gives -1 for all three.
    subBank = id / 1000 - (id / 1000000) * 1000 - 1;
    bank = id / 1000000 - 1;
}

const SoundMapSupportImpl::ParamRange* SoundMapSupportImpl::lookupParam(int id) const
{
    for (const ParamRange& r : m_ranges)
        if (id >= r.first && id <= r.last)
            return &r;
    return nullptr;
}

int SoundMapSupportImpl::getNextParameterID(int id)
{
    if (id < 0)
        return m_ranges.empty() ? -1 : m_ranges.front().first;
    for (std::size_t i = 0; i < m_ranges.size(); ++i)
    {
        const ParamRange& r = m_ranges[i];
        if (id < r.first || id > r.last)
            continue;
        // With ranges 0..2 and 10..11, id 1 gives 2, id 2 jumps to 10, and 11 ends the walk with
        // -1, as does 5, which lies in no range.
        if (id + 1 <= r.last)
            return id + 1;
        return i + 1 < m_ranges.size() ? m_ranges[i + 1].first : -1;
    }
    return -1;
}

bool SoundMapSupportImpl::isParameterAutomated(int id)
{
    const ParamRange* r = lookupParam(id);
    return r != nullptr && (r->flags & kAutomated) != 0;
}

void SoundMapSupportImpl::getPresetVector(std::vector<float>& vector, const ParamProgramme& chunk)
{
    // An iteration that never returns to -1 would never end; no table has more ids than this.
    constexpr int kMaxSteps = 1 << 16;
    int steps = 0;
    // The order of the ids fixes which feature lands at which position, so vectors are comparable
    // only when built by the same iteration.
    for (int id = getNextParameterID(-1); id >= 0 && steps < kMaxSteps; id = getNextParameterID(id), ++steps)
        vector.push_back(getParameterValue(id, chunk) * getParameterWeight(id));
}
