#include "CParamManager.h"

#include "CurvePoints.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Bounded copy that always terminates (capacity 0 writes nothing).
void copyText(char* out, std::size_t capacity, const char* text)
{
    if (out == nullptr || capacity == 0)
        return;
    std::snprintf(out, capacity, "%s", text != nullptr ? text : "");
}
}  // namespace

void CParamManager::fillDescriptors(Table& table)
{
    std::size_t n = 0;
    for (const ParamRow& r : kParamRows)
    {
        Desc& d = table.entries[n++];
        d = Desc{};
        d.id = static_cast<int16_t>(r.id);
        d.keyName = r.key;
        d.displayName = r.display;
        d.shortName = r.shortName;
        d.byteOffset = r.offset;
        d.row = r.row;
        d.cellOffset = r.cell;
        d.rangeMax = r.rangeMax;
        d.appliedLow = r.appliedLow;
        d.appliedHigh = r.appliedHigh;
        d.heldToRange = (r.flags & kParamHeldToRange) != 0 ? 1 : 0;
        d.weight = r.weight;
        d.midi = (r.flags & kParamMidi) != 0 ? 1 : 0;
        d.curve = (r.flags & kParamCurve) != 0 ? 1 : 0;
        d.interpolated = (r.flags & kParamInterpolated) != 0 ? 1 : 0;
        d.scrambled = (r.flags & kParamScrambled) != 0 ? 1 : 0;
    }

    table.slot.fill(-1);
    for (std::size_t i = 0; i < n; ++i)
        table.slot[static_cast<std::size_t>(table.entries[i].id)] = static_cast<int16_t>(i);
}

const CParamManager::Table& CParamManager::sharedTable()
{
    static const Table table = [] {
        Table t{};
        fillDescriptors(t);
        return t;
    }();
    return table;
}

void CParamManager::initParamDescTable()
{
    m_table = &sharedTable();
}

const CParamManager::Desc* CParamManager::find(int id) const
{
    if (m_table == nullptr || id < 0 || id > kMaxId)
        return nullptr;
    const int16_t slot = m_table->slot[static_cast<std::size_t>(id)];
    return slot < 0 ? nullptr : &m_table->entries[static_cast<std::size_t>(slot)];
}

// The record is written by the audio thread (MIDI, automation) and the editor's thread at
// once; each word is read and written whole, as one relaxed atomic access.
float CParamManager::getParameter(int id, const ParamProgramme* rec) const
{
    const Desc* d = find(id);
    const float* at = d != nullptr ? d->valuePtr(rec) : nullptr;
    return at != nullptr ? std::atomic_ref<const float>(*at).load(std::memory_order_relaxed) : 0.0f;
}

void CParamManager::setParameter(int id, float value, ParamProgramme* rec) const
{
    const Desc* d = find(id);
    float* at = d != nullptr ? d->valuePtr(rec) : nullptr;
    if (at != nullptr)
        std::atomic_ref<float>(*at).store(value, std::memory_order_relaxed);
}

void CParamManager::holdToRange(ParamProgramme* rec) const
{
    if (m_table == nullptr || rec == nullptr)
        return;
    static const ParamProgramme defaults = [] {
        ParamProgramme r{};
        r.setToDefault();
        return r;
    }();
    for (const Desc& d : m_table->entries)
    {
        if (d.curve != 0)
        {
            holdCurve(d, rec);
            continue;
        }
        if (d.valuePtr(rec) == nullptr)
            continue;
        const float v = getParameter(d.id, rec);
        const float held = std::isfinite(v) ? d.applied(v) : getParameter(d.id, &defaults);
        // Compared bit for bit: a NaN differs from itself, and -0.0 stays as it was.
        if (std::memcmp(&held, &v, sizeof v) != 0)
            setParameter(d.id, held, rec);
    }
}

void CParamManager::holdCurve(const Desc& d, ParamProgramme* rec)
{
    if (d.row < 1 || d.row > ParamProgramme::kRecorders)
        return;
    // The editor's views turn every point into a pixel: a point of 1e38 drew a line billions of
    // pixels long. A point that is not a finite number is the curve's rest, 0, as a value is its
    // parameter's default and as the preset file reads it. The engine plays the curve as the
    // record is rewritten, so each point is read and written whole.
    constexpr float limit = ParamMotionRecorder::kPointLimit;
    float* points = rec->Courbe[d.row - 1].curve;
    for (int i = 0; i < ParamMotionRecorder::kPoints; ++i)
    {
        const float v = CurvePoints::Load(points, i);
        const float held = std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0f;
        if (std::memcmp(&held, &v, sizeof v) != 0)
            CurvePoints::Store(points, i, held);
    }
}

char* CParamManager::ParamName(int id)
{
    const Desc* d = find(id);
    copyText(m_name, sizeof m_name, d != nullptr ? d->displayName : nullptr);
    return m_name;
}

void CParamManager::getParameterName(int id, char* text) const
{
    getParameterName(id, text, kMinNameSize);
}

void CParamManager::getParameterName(int id, char* text, std::size_t capacity) const
{
    if (text == nullptr || capacity == 0)
        return;
    const Desc* d = find(id);
    if (d == nullptr)
        text[0] = '\0';
    else if (d->shortName != nullptr)
        copyText(text, capacity, d->shortName);
    else
        std::snprintf(text, capacity, "param %d", static_cast<int>(d->id));
}

bool CParamManager::isMidiAutomated(int id) const
{
    const Desc* d = find(id);
    return d != nullptr && d->midi != 0;
}

bool CParamManager::lookupParam(Desc& out, const char* name) const
{
    if (m_table == nullptr || name == nullptr)
        return false;
    // Ascending id order, first equal key name. strcmp stops at the first difference, so a
    // name from a file is never read past one byte beyond the longest key name.
    for (const Desc& d : m_table->entries)
    {
        if (d.keyName != nullptr && std::strcmp(d.keyName, name) == 0)
        {
            out = d;
            return true;
        }
    }
    return false;
}

long CParamManager::GetTypeParametre(const char* name, long* id) const
{
    Desc d;
    if (!lookupParam(d, name))
        return kTypeUnknown;
    if (d.curve != 0)
        return -static_cast<long>(d.row) - 1;
    if (id != nullptr)
        *id = d.id;
    return d.scrambled != 0 ? kTypeScrambled : kTypePlain;
}

void CParamManager::AffecteParametre(const char* name, float value, ParamProgramme* rec) const
{
    Desc d;
    if (lookupParam(d, name))
        setParameter(d.id, value, rec);
}

long CParamManager::GetNomParametre(char* name, float* value, long index, char* unit, long hostParameter,
                                    const ParamProgramme* rec, int) const
{
    if (unit != nullptr)
        std::memcpy(unit, "None", 5);
    const long id = hostParameter != 0 ? index : index + kParamFirstInternal;
    const Desc* d = (id >= 0 && id <= kMaxId) ? find(static_cast<int>(id)) : nullptr;
    if (d == nullptr)
        return 0;
    copyText(name, kKeyNameSize, d->keyName);
    if (d->curve != 0)
    {
        if (value != nullptr)
            *value = static_cast<float>(d->row);
        return kEntryCurve;
    }
    if (value != nullptr)
        *value = getParameter(d->id, rec);
    return d->scrambled != 0 ? kEntryScrambled : 0;
}

int CParamManager::getNextParameterID(int id) const
{
    if (m_table == nullptr)
        return -1;
    if (id < 0)
        return m_table->entries[0].id;
    const Desc* d = find(id);
    if (d == nullptr)
        return -1;
    const std::size_t next = static_cast<std::size_t>(d - m_table->entries.data()) + 1;
    return next < m_table->entries.size() ? m_table->entries[next].id : -1;
}

float CParamManager::getParameterWeight(int id) const
{
    const Desc* d = find(id);
    return d != nullptr ? d->weight : 0.0f;
}
