#include "KleoVarnVSoundMap.h"

#include "IEngineCommands.h"
#include "IKleoVarnVEdit.h"
#include "KleoPaths.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVPresets.h"
#include "CCPFileIO.h"
#include "CPresetCache.h"
#include "PluginSpecific.h"
#include "PresetTree.h"

#include <cstring>

namespace
{
// The map's picture, inside the preset folder.
constexpr const char* kMapImageName = "mapBackground.png";
// The product folder the map image lies in, whatever product record the instance holds.
constexpr const char* kMapImageProductFolder = "kleovarn V";
}  // namespace

PresetTree::PresetsMovedHandler KleoVarnVSoundMap::presetsMovedHandler()
{
    return &CPresetCache::followPresetsInFile;
}

void KleoVarnVSoundMap::setLinks(const Links& links)
{
    m_links = links;
    // One handler for the tree that every instance of the process shares: set again, it is the same.
    if (PresetTree* t = tree())
        t->SetPresetsMovedHandler(presetsMovedHandler());
}

PresetTree* KleoVarnVSoundMap::tree() const
{
    return m_links.presets != nullptr ? m_links.presets->GetPresetTree() : nullptr;
}

std::uint64_t KleoVarnVSoundMap::getLibraryGeneration()
{
    const PresetTree* t = tree();
    return t != nullptr ? t->GetSnapshot()->generation : 0;
}

void KleoVarnVSoundMap::withLibraryHeld(const std::function<void()>& work)
{
    PresetTree* t = tree();
    if (t == nullptr || std::this_thread::get_id() != m_home)
    {
        work();
        return;
    }
    // The scope reads the library again when another tree changed it, and keeps the others out.
    PresetTree::WriteScope held(*t);
    work();
}

int KleoVarnVSoundMap::getNextParameterID(int id)
{
    return m_links.params != nullptr ? m_links.params->getParamManager().getNextParameterID(id) : -1;
}

float KleoVarnVSoundMap::getParameterWeight(int id)
{
    return m_links.params != nullptr ? m_links.params->getParamManager().getParameterWeight(id) : 0.0f;
}

bool KleoVarnVSoundMap::isParameterAutomated(int id)
{
    const auto* d = m_links.params != nullptr ? m_links.params->getParamManager().find(id) : nullptr;
    return d != nullptr && d->shortName != nullptr;
}

int KleoVarnVSoundMap::getMorphingMethod(int id)
{
    const auto* d = m_links.params != nullptr ? m_links.params->getParamManager().find(id) : nullptr;
    return (d != nullptr && d->interpolated == 0) ? 1 : 0;
}

ParamProgramme KleoVarnVSoundMap::getDefaultChunk()
{
    ParamProgramme record{};
    record.setToDefault();
    return record;
}

ParamProgramme KleoVarnVSoundMap::getCurrentChunk()
{
    ParamProgramme copy{};
    if (m_links.params != nullptr)
        std::memcpy(&copy, &m_links.params->getRecord(), sizeof copy);
    return copy;
}

void KleoVarnVSoundMap::setChunk(const ParamProgramme& chunk)
{
    KleoVarnVParameters* params = m_links.params;
    if (params == nullptr)
        return;
    // Rewritten and re-sent between two blocks, as a chunk restore is; the caller (a morph load)
    // holds the process lock. One rewrite of the record at a time.
    std::unique_lock<std::recursive_mutex> guard;
    if (m_links.recordGuard != nullptr)
        guard = std::unique_lock<std::recursive_mutex>(*m_links.recordGuard);
    bool changed = false;
    auto apply = [&] {
        ParamProgramme& record = params->getRecord();
        if (&chunk != &record)
        {
            changed = std::memcmp(&record, &chunk, sizeof record) != 0;
            std::memcpy(&record, &chunk, sizeof record);
        }
        record.terminateTexts();
        // The map's records come from its own reads and blends, and any caller's: held here as
        // a chunk or a preset file is where it is read.
        params->getParamManager().holdToRange(&record);
        params->setProgram(params->getProgram());
    };
    if (m_links.engine != nullptr)
        m_links.engine->Exclusive(apply);
    else
        apply();
    // The blend is an edit of the preset the instance stands on, not yet stored: marked, and the
    // editor's toolbar reads the mark again, however the re-send reached it.
    if (changed)
    {
        params->setPresetModified();
        programChanged();
    }
}

void KleoVarnVSoundMap::normalizeChunk(ParamProgramme& chunk)
{
    chunk.normalize();
}

void KleoVarnVSoundMap::getMatrixCellVector(std::vector<float>&, const ParamProgramme&) {}

void KleoVarnVSoundMap::programChanged()
{
    if (IKleoVarnVEdit* editor = m_editor.load(std::memory_order_acquire))
        editor->programChanged();
}

bool KleoVarnVSoundMap::isPresetModified()
{
    return m_links.params != nullptr && m_links.params->isPresetModified();
}

void KleoVarnVSoundMap::closeSoundMap()
{
    if (IKleoVarnVEdit* editor = m_editor.load(std::memory_order_acquire))
        editor->closeSoundMap();
}

float KleoVarnVSoundMap::getParameterValue(int id, const ParamProgramme& chunk)
{
    return m_links.params != nullptr ? m_links.params->getParamManager().getParameter(id, &chunk) : 0.0f;
}

void KleoVarnVSoundMap::setParameterValue(int id, ParamProgramme* chunk, float value)
{
    if (m_links.params == nullptr)
        return;
    if (chunk != nullptr)
        m_links.params->getParamManager().setParameter(id, value, chunk);
    else
        m_links.params->setParameter(id, value);
}

int KleoVarnVSoundMap::getNextPresetID(int presetId)
{
    PresetTree* tree = m_links.presets != nullptr ? m_links.presets->GetPresetTree() : nullptr;
    if (tree == nullptr)
        return -1;
    // One picture of the tree for the whole step, so an edit on the main thread cannot mix two.
    const auto snap = tree->GetSnapshot();

    int bank = 0, subBank = 0, preset = 0;  // the first position that may answer
    if (presetId >= 0)
    {
        int b, s, p;
        decodeID(presetId, b, s, p);
        if (b >= 0)
        {
            bank = b;
            if (s >= 0)
            {
                subBank = s;
                preset = p < 0 ? 0 : p + 1;
            }
        }
    }
    const int banks = std::min(static_cast<int>(snap->banks.size()), kMaxBankIndex + 1);
    for (; bank < banks; ++bank, subBank = 0, preset = 0)
    {
        const auto& subs = snap->banks[static_cast<std::size_t>(bank)].subBanks;
        const int subCount = std::min(static_cast<int>(subs.size()), kMaxSubIndex + 1);
        for (; subBank < subCount; ++subBank, preset = 0)
        {
            const int presets = std::min(static_cast<int>(subs[static_cast<std::size_t>(subBank)].presets.size()),
                                         kMaxSubIndex + 1);
            if (preset < presets)
                return encodeID(bank, subBank, preset);
        }
    }
    return -1;
}

void KleoVarnVSoundMap::loadPreset(int presetId)
{
    if (m_links.presets == nullptr)
        return;
    int bank, subBank, preset;
    decodeID(presetId, bank, subBank, preset);
    m_links.presets->SetIndicePreset(bank, subBank, preset);
}

bool KleoVarnVSoundMap::readPreset(int presetId, ParamProgramme& record)
{
    int bank, subBank, preset;
    decodeID(presetId, bank, subBank, preset);
    if (m_links.presets == nullptr)
    {
        record = getDefaultChunk();
        return false;
    }
    return m_links.presets->ReadPresetRecord(bank, subBank, preset, record);
}

std::string KleoVarnVSoundMap::getPresetName(int presetId)
{
    int bank, subBank, preset;
    decodeID(presetId, bank, subBank, preset);
    return m_links.presets != nullptr ? m_links.presets->LectureNomInstrument(bank, subBank, preset) : "Error";
}

std::string KleoVarnVSoundMap::getPresetAuthor(int presetId)
{
    int bank, subBank, preset;
    decodeID(presetId, bank, subBank, preset);
    return m_links.presets != nullptr ? m_links.presets->LectureNomFichier(bank) : "Error";
}

int KleoVarnVSoundMap::getPresetInstrument(int presetId)
{
    int bank, subBank, preset;
    decodeID(presetId, bank, subBank, preset);
    if (m_links.presets == nullptr)
        return 0;
    return lookupInstrument(m_links.presets->LectureNomBanque(bank, subBank));
}

bool KleoVarnVSoundMap::isFactoryLibraryOnly()
{
    const PresetTree* tree = m_links.presets != nullptr ? m_links.presets->GetPresetTree() : nullptr;
    if (tree == nullptr)
        return false;
    const int banks = tree->GetNbBank();  // the real banks, "All" left out
    for (int bank = 0; bank < banks; ++bank)
        if (tree->IsBankWritable(bank))
            return false;
    return banks > 0;
}

std::string KleoVarnVSoundMap::getDefPresetCacheFName()
{
    const PluginSpecific* p = m_links.product;
    return p != nullptr ? p->presetRoot + p->separator + CPresetCache::kFileName : std::string();
}

std::string KleoVarnVSoundMap::getDefMapImageFName(bool absolute)
{
    if (absolute)
    {
        // The fixed image of the product's preset folder, in this machine's data folder.
        const auto path = kleo::paths::dataRoot() / kMapImageProductFolder / "save" / kMapImageName;
        return path.string();
    }
    const PluginSpecific* p = m_links.product;
    return p != nullptr ? p->presetRoot + p->separator + kMapImageName : std::string();
}
