#include "KleoVarnVPresets.h"

#include "BankAutoLoader.h"
#include "CBank.h"
#include "CCPFileIO.h"
#include "IEngineCommands.h"
#include "IHostDisplay.h"
#include "KleoDiskText.h"
#include "KleoVarnVParameters.h"
#include "PluginDataDirectory.h"
#include "PluginSpecific.h"
#include "PresetTextFile.h"
#include "PresetTree.h"
#include "ScopedProcessLock.h"
#include "ThreadContract.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

constexpr int kNameSize = KleoVarnVPresets::kNameSize;

// A 24-byte name field from any text: at most 23 bytes of it, the rest of the field zero.
void copyName(char* out, const char* in)
{
    std::memset(out, 0, kNameSize);
    if (in != nullptr)
        std::memcpy(out, in, strnlen(in, kNameSize - 1));
}

void copyNames(char (&out)[3][kNameSize], const char (&in)[3][kNameSize])
{
    for (int i = 0; i < 3; ++i)
        copyName(out[i], in[i]);
}

// The first token of a text as the tree reads a name file back: the first run of bytes 33 to 122.
std::string firstToken(const std::string& text)
{
    auto inToken = [](char c) { return static_cast<unsigned char>(c) >= 33 && static_cast<unsigned char>(c) <= 122; };
    const auto begin = std::find_if(text.begin(), text.end(), inToken);
    const auto end = std::find_if_not(begin, text.end(), inToken);
    return std::string(begin, end);
}
}  // namespace

// ---- private types --------------------------------------------------------------------------

struct KleoVarnVPresets::State
{
    int64_t indices[3];
    int64_t counts[3];
    char newNames[3][kNameSize];
    char savedNames[3][kNameSize];
};

// One step of a save, as it is taken back when the save fails.
struct KleoVarnVPresets::Undo
{
    enum Kind
    {
        kCreatedBank,
        kCreatedSubBank,
        kCreatedPreset,
        kRenamedBank,
        kRenamedSubBank,
        kRenamedPreset
    };
    Kind kind;
    const void* object;
    std::string oldName;
};

struct KleoVarnVPresets::BackgroundImport
{
    BankAutoLoader::File file;
    std::unique_ptr<CBank> bank;  // the names written; the parameters are on disk only
    std::string folder;           // where it was written, relative to the data folder
    CBank::StreamOutcome outcome;
    int claimFd = -1;             // the bank file, locked against other processes' imports of it
    bool left = false;            // nothing to settle: given up, not opened, or imported elsewhere
};

// The live objects of the real banks, each with its parent.
struct KleoVarnVPresets::Objects
{
    std::vector<std::pair<const void*, const void*>> banks, subBanks, presets;

    static bool has(const std::vector<std::pair<const void*, const void*>>& list, const void* object)
    {
        return std::any_of(list.begin(), list.end(), [object](const auto& e) { return e.first == object; });
    }
};

// While a save or an import rewrites the tree, its notifications must not move the indices the
// command is keeping track of; the command finds them again itself.
class KleoVarnVPresets::BusyScope
{
public:
    explicit BusyScope(KleoVarnVPresets& owner) : m_owner(owner) { ++m_owner.m_busy; }
    ~BusyScope() { --m_owner.m_busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    KleoVarnVPresets& m_owner;
};

// ---- life -----------------------------------------------------------------------------------

KleoVarnVPresets::KleoVarnVPresets(const Links& links)
    : m_links(links), m_owner(std::this_thread::get_id()), m_scratch(std::make_unique<ParamProgramme>())
{
    if (m_links.tree != nullptr)
        m_links.tree->AddPresetTreeListener(this);
}

KleoVarnVPresets::~KleoVarnVPresets()
{
    // A bank still being written is given up between two presets (its file stays new for the
    // next start). One written already is taken in when the host closes the instance on its own
    // thread and the library is free; else it is given up the same way.
    m_stopImport.store(true);
    if (m_importThread.joinable())
        m_importThread.join();
    const bool takeIn = onOwnerThread() && m_links.tree != nullptr
                     && std::any_of(m_written.begin(), m_written.end(), [](const auto& i) { return !i->left; });
    std::optional<PresetTree::WriteScope> library;
    if (takeIn)
        library.emplace(*m_links.tree, false);
    for (auto& import : m_written)
    {
        if ((!takeIn || !library->ok()) && import->outcome.status == 0)
            import->left = true;
        settle(*import);
    }
    library.reset();
    for (auto& import : m_toWrite)
        release(*import);
    if (m_links.tree != nullptr)
        m_links.tree->RemovePresetTreeListener(this);
}

long KleoVarnVPresets::InitPresetSelection()
{
    m_bank = 0;
    m_subBank = 0;
    m_preset = 0;
    m_newBankRequest = m_newSubBankRequest = m_newPresetRequest = false;
    retakeCounts();
    return ReadModularParameter();
}

// ---- small helpers --------------------------------------------------------------------------

int KleoVarnVPresets::treeIndex(int64_t index) const
{
    // The tree counts in int; anything beyond that addresses nothing there.
    return (index < INT_MIN || index > INT_MAX) ? -1 : static_cast<int>(index);
}

int64_t KleoVarnVPresets::wrap(int64_t index, int64_t count)
{
    if (index >= count)
        return 0;
    if (index < 0)
        return count - 1;
    return index;
}

void KleoVarnVPresets::setSelector(int id, int64_t index, int64_t count)
{
    if (m_links.params == nullptr)
        return;
    const float value = count > 0 ? static_cast<float>(index) / static_cast<float>(count) : 0.0f;
    m_links.params->getParamManager().setParameter(id, value, &m_links.params->getRecord());
}

void KleoVarnVPresets::retakeCounts()
{
    m_nbBanks = GetNbrFichiers();
    m_nbSubBanks = GetNbrBanque(static_cast<long>(m_bank.load()));
    m_nbPresets = GetNbrInstrument(static_cast<long>(m_bank.load()), static_cast<long>(m_subBank.load()));
}

void KleoVarnVPresets::refind()
{
    char saved[3][kNameSize];
    copyNames(saved, m_savedNames);
    MajIndiceFichier(saved[0]);
    MajIndiceBanque(saved[1]);
    MajIndiceInstrument(saved[2]);
}

std::unique_lock<std::recursive_mutex> KleoVarnVPresets::guardRecord() const
{
    // Reentrant: a load inside a selection, or the audio thread's own load under the guard it
    // took without waiting.
    if (m_links.recordGuard == nullptr)
        return {};
    return std::unique_lock<std::recursive_mutex>(*m_links.recordGuard);
}

template <typename Work>
void KleoVarnVPresets::exclusive(Work&& work)
{
    if (m_links.engine != nullptr)
        m_links.engine->Exclusive(work);
    else
        work();
}

CPreset* KleoVarnVPresets::livePreset(int bank, int subBank, int preset) const
{
    if (m_links.tree == nullptr)
        return nullptr;
    CBank* b = m_links.tree->GetBankAt(bank);
    CSubBank* s = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
    return s != nullptr ? s->GetPresetAt(preset) : nullptr;
}

bool KleoVarnVPresets::locateIn(const CPreset* preset, int bank, int& subBank, int& index) const
{
    CBank* b = m_links.tree != nullptr ? m_links.tree->GetBankAt(bank) : nullptr;
    if (b == nullptr || preset == nullptr)
        return false;
    for (int j = 0; j < b->GetNbSubBank(); ++j)
    {
        const CSubBank* s = b->GetSubBankAt(j);
        for (int k = 0; s != nullptr && k < s->GetNbPresets(); ++k)
        {
            if (s->GetPresetAt(k) == preset)
            {
                subBank = j;
                index = k;
                return true;
            }
        }
    }
    return false;
}

bool KleoVarnVPresets::locateReal(const CPreset* preset, int& bank, int& subBank, int& index) const
{
    if (m_links.tree == nullptr)
        return false;
    const int banks = m_links.tree->GetNbBank();
    for (int i = 0; i < banks; ++i)
    {
        if (locateIn(preset, i, subBank, index))
        {
            bank = i;
            return true;
        }
    }
    return false;
}

void KleoVarnVPresets::relocate(const CPreset* preset)
{
    // Where the current bank lists it: the "All" bank lists every preset too.
    int b = -1, s = -1, p = -1;
    const int all = m_links.tree->GetNbBank();
    const bool found = m_bank == all ? (b = all, locateIn(preset, b, s, p)) : locateReal(preset, b, s, p);
    if (found)
    {
        m_bank = b;
        m_subBank = s;
        m_preset = p;
    }
    retakeCounts();
}

// ---- queries --------------------------------------------------------------------------------

long KleoVarnVPresets::GetNbrFichiers()
{
    return m_links.tree != nullptr ? m_links.tree->GetNbrFichiers() : 0;
}

long KleoVarnVPresets::GetNbrBanque(long bank)
{
    return m_links.tree != nullptr ? std::max(0, m_links.tree->GetNbrBanque(treeIndex(bank))) : 0;
}

long KleoVarnVPresets::GetNbrInstrument(long bank, long subBank)
{
    return m_links.tree != nullptr ? std::max(0, m_links.tree->GetNbrInstrument(treeIndex(bank), treeIndex(subBank))) : 0;
}

std::string KleoVarnVPresets::LectureNomFichier(long bank) const
{
    return m_links.tree != nullptr ? m_links.tree->lectureNomFichier(treeIndex(bank)) : "Error";
}

std::string KleoVarnVPresets::LectureNomBanque(long bank, long subBank) const
{
    return m_links.tree != nullptr ? m_links.tree->lectureNomBanque(treeIndex(bank), treeIndex(subBank)) : "Error";
}

std::string KleoVarnVPresets::LectureNomInstrument(long bank, long subBank, long preset) const
{
    return m_links.tree != nullptr
               ? m_links.tree->lectureNomInstrument(treeIndex(bank), treeIndex(subBank), treeIndex(preset))
               : "Error";
}

namespace
{
void copyText32(char* text, const std::string& name)
{
    if (text == nullptr)
        return;
    const std::size_t n = std::min<std::size_t>(name.size(), KleoVarnVPresets::kNameTextSize - 1);
    std::memcpy(text, name.data(), n);
    text[n] = '\0';
}
}  // namespace

void KleoVarnVPresets::GetNomFichier(char* text, long bank) const
{
    copyText32(text, LectureNomFichier(bank < 0 ? static_cast<long>(m_bank.load()) : bank));
}

void KleoVarnVPresets::GetNomBanque(char* text, long subBank, long bank) const
{
    const long b = bank < 0 ? static_cast<long>(m_bank.load()) : bank;
    const long s = subBank < 0 ? static_cast<long>(m_subBank.load()) : subBank;
    copyText32(text, LectureNomBanque(b, s));
}

void KleoVarnVPresets::GetNomInstrument(char* text, long preset, long bank, long subBank) const
{
    const long b = bank < 0 ? static_cast<long>(m_bank.load()) : bank;
    const long s = subBank < 0 ? static_cast<long>(m_subBank.load()) : subBank;
    copyText32(text, LectureNomInstrument(b, s, preset));
}

void KleoVarnVPresets::GetNouveauxNoms(char* bank, char* subBank, char* preset)
{
    char* out[3] = {bank, subBank, preset};
    for (int i = 0; i < 3; ++i)
        if (out[i] != nullptr)
            copyName(out[i], m_newNames[i]);
}

void KleoVarnVPresets::SetNouveauxNoms(const char* bank, const char* subBank, const char* preset)
{
    const char* in[3] = {bank, subBank, preset};
    for (int i = 0; i < 3; ++i)
        if (in[i] != nullptr)
            copyName(m_newNames[i], in[i]);
}

void KleoVarnVPresets::SetSavedNames(const char* bank, const char* subBank, const char* preset)
{
    const char* in[3] = {bank, subBank, preset};
    for (int i = 0; i < 3; ++i)
        if (in[i] != nullptr)
            copyName(m_savedNames[i], in[i]);
}

void KleoVarnVPresets::GetSavedNames(char* bank, char* subBank, char* preset) const
{
    char* out[3] = {bank, subBank, preset};
    for (int i = 0; i < 3; ++i)
        if (out[i] != nullptr)
            copyName(out[i], m_savedNames[i]);
}

bool KleoVarnVPresets::bankNameExists(const char* name) const
{
    return m_links.tree != nullptr && name != nullptr && m_links.tree->SearchBankName(name) >= 0;
}

bool KleoVarnVPresets::subbankNameExists(const char* name, int bank) const
{
    if (m_links.tree == nullptr || name == nullptr)
        return false;
    const auto snap = m_links.tree->GetSnapshot();
    const auto* b = snap->bankAt(bank);
    return b != nullptr &&
           std::any_of(b->subBanks.begin(), b->subBanks.end(), [name](const auto& s) { return s.name == name; });
}

bool KleoVarnVPresets::presetNameExists(const char* name, int bank, int subBank) const
{
    if (m_links.tree == nullptr || name == nullptr)
        return false;
    const auto snap = m_links.tree->GetSnapshot();
    const auto* b = snap->bankAt(bank);
    if (b == nullptr || subBank < 0 || subBank >= static_cast<int>(b->subBanks.size()))
        return false;
    const auto& presets = b->subBanks[static_cast<std::size_t>(subBank)].presets;
    return std::any_of(presets.begin(), presets.end(), [name](const auto& p) { return p.name == name; });
}

bool KleoVarnVPresets::IsBankWritable(long bank) const
{
    return m_links.tree != nullptr && m_links.tree->IsBankWritable(treeIndex(bank));
}

void KleoVarnVPresets::AddPresetTreeListener(PresetTreeListener* listener)
{
    if (m_links.tree != nullptr)
        m_links.tree->AddPresetTreeListener(listener);
}

void KleoVarnVPresets::RemovePresetTreeListener(PresetTreeListener* listener)
{
    if (m_links.tree != nullptr)
        m_links.tree->RemovePresetTreeListener(listener);
}

// ---- finding indices by name ----------------------------------------------------------------

void KleoVarnVPresets::MajIndiceFichier(const char* name)
{
    const long count = GetNbrFichiers();
    m_nbBanks = count;
    if (name == nullptr)
        return;
    for (long i = 0; i < count; ++i)
    {
        if (LectureNomFichier(i) == name)
        {
            m_bank = i;
            return;
        }
    }
}

void KleoVarnVPresets::MajIndiceBanque(const char* name)
{
    const long bank = static_cast<long>(m_bank.load());
    const long count = GetNbrBanque(bank);
    m_nbSubBanks = count;
    if (name == nullptr)
        return;
    for (long j = 0; j < count; ++j)
    {
        if (LectureNomBanque(bank, j) == name)
        {
            m_subBank = j;
            return;
        }
    }
}

void KleoVarnVPresets::MajIndiceInstrument(const char* name)
{
    const long bank = static_cast<long>(m_bank.load());
    const long subBank = static_cast<long>(m_subBank.load());
    const long count = GetNbrInstrument(bank, subBank);
    m_nbPresets = count;
    if (name == nullptr)
        return;
    for (long k = 0; k < count; ++k)
    {
        if (LectureNomInstrument(bank, subBank, k) == name)
        {
            m_preset = k;
            return;
        }
    }
}

void KleoVarnVPresets::BankListChanged()
{
    if (m_busy == 0)
        refind();
}

void KleoVarnVPresets::SubBankListChanged()
{
    if (m_busy == 0)
        refind();
}

void KleoVarnVPresets::PresetListChanged()
{
    if (m_busy == 0)
        refind();
}

// ---- selection ------------------------------------------------------------------------------

void KleoVarnVPresets::SelectBank(long index, long count)
{
    m_bank = index;
    m_nbBanks = count;
}

void KleoVarnVPresets::SelectSubBank(long index, long count)
{
    m_subBank = index;
    m_nbSubBanks = count;
}

void KleoVarnVPresets::SelectPreset(long index, long count)
{
    m_preset = index;
    m_nbPresets = count;
}

void KleoVarnVPresets::SetIndicePreset(long bank, long subBank, long preset)
{
    KLEO_EXPECT_NOT_RENDER("a preset selection");
    auto guard = guardRecord();
    ScopedProcessLock hold(m_links.processLock);
    m_nbBanks = GetNbrFichiers();
    m_bank = wrap(bank, m_nbBanks);
    setSelector(kParamBankSelector, m_bank, m_nbBanks);
    m_nbSubBanks = GetNbrBanque(static_cast<long>(m_bank.load()));
    m_subBank = wrap(subBank, m_nbSubBanks);
    setSelector(kParamSubBankSelector, m_subBank, m_nbSubBanks);
    m_nbPresets = GetNbrInstrument(static_cast<long>(m_bank.load()), static_cast<long>(m_subBank.load()));
    m_preset = wrap(preset, m_nbPresets);
    setSelector(kParamPresetSelector, m_preset, m_nbPresets);
    ReadModularParameter();
}

void KleoVarnVPresets::SetIndiceFichier(long bank)
{
    auto guard = guardRecord();
    m_nbBanks = GetNbrFichiers();
    m_bank = wrap(bank, m_nbBanks);
    m_nbSubBanks = GetNbrBanque(static_cast<long>(m_bank.load()));
    if (m_subBank >= m_nbSubBanks)
        m_subBank = 0;
    m_nbPresets = GetNbrInstrument(static_cast<long>(m_bank.load()), static_cast<long>(m_subBank.load()));
    if (m_preset >= m_nbPresets)
        m_preset = 0;
    setSelector(kParamBankSelector, m_bank, m_nbBanks);
    setSelector(kParamSubBankSelector, m_subBank, m_nbSubBanks);
    setSelector(kParamPresetSelector, m_preset, m_nbPresets);
    ReadModularParameter();
}

void KleoVarnVPresets::SetIndiceBanque(long subBank)
{
    auto guard = guardRecord();
    m_subBank = wrap(subBank, m_nbSubBanks);
    m_nbPresets = GetNbrInstrument(static_cast<long>(m_bank.load()), static_cast<long>(m_subBank.load()));
    if (m_preset >= m_nbPresets)
        m_preset = 0;
    setSelector(kParamSubBankSelector, m_subBank, m_nbSubBanks);
    setSelector(kParamPresetSelector, m_preset, m_nbPresets);
    ReadModularParameter();
}

void KleoVarnVPresets::SetIndiceInstrument(long preset)
{
    auto guard = guardRecord();
    m_preset = wrap(preset, m_nbPresets);
    setSelector(kParamPresetSelector, m_preset, m_nbPresets);
    ReadModularParameter();
}

// ---- loading --------------------------------------------------------------------------------

void KleoVarnVPresets::followLibrary()
{
    PresetTree* tree = m_links.tree;
    if (std::this_thread::get_id() != m_owner)
        return;
    finishAutoLoad(false);
    if (!tree->LibraryChanged())
        return;
    // Another process or build changed the library: the indices were chosen in the tree as it
    // was, so the preset they name is found again by its names in the tree read now.
    const long bank = static_cast<long>(wrap(m_bank, GetNbrFichiers()));
    const long subBank = static_cast<long>(wrap(m_subBank, GetNbrBanque(bank)));
    const long preset = static_cast<long>(wrap(m_preset, GetNbrInstrument(bank, subBank)));
    const std::string names[3] = {LectureNomFichier(bank), LectureNomBanque(bank, subBank),
                                  LectureNomInstrument(bank, subBank, preset)};
    {
        BusyScope busy(*this);
        PresetTree::WriteScope library(*tree, false);
        if (!library.reloaded())
            return;
    }
    MajIndiceFichier(names[0].c_str());
    MajIndiceBanque(names[1].c_str());
    MajIndiceInstrument(names[2].c_str());
}

long KleoVarnVPresets::ReadModularParameter()
{
    auto guard = guardRecord();
    PresetTree* tree = m_links.tree;
    KleoVarnVParameters* params = m_links.params;
    if (tree == nullptr || params == nullptr)
        return 1;
    followLibrary();

    m_nbBanks = GetNbrFichiers();
    m_bank = wrap(m_bank, m_nbBanks);
    m_nbSubBanks = GetNbrBanque(static_cast<long>(m_bank.load()));
    m_subBank = wrap(m_subBank, m_nbSubBanks);
    m_nbPresets = GetNbrInstrument(static_cast<long>(m_bank.load()), static_cast<long>(m_subBank.load()));
    m_preset = wrap(m_preset, m_nbPresets);

    const int bank = treeIndex(m_bank), subBank = treeIndex(m_subBank), preset = treeIndex(m_preset);
    // The file of the preset where it really lives (for the "All" bank, its origin). Indices that
    // name no preset (an empty or missing sub-bank) load nothing: the sound stays as it is.
    int fileBank = -1, fileSubBank = -1, filePreset = -1;
    if (!tree->GetPresetOrigin(bank, subBank, preset, fileBank, fileSubBank, filePreset))
        return 1;

    ParamProgramme& record = params->getRecord();
    std::unique_ptr<CCPFileIO> file(tree->OuvrirFichierMultiPatchLecture(fileBank, fileSubBank, filePreset));
    if (file == nullptr)
    {
        exclusive([&] {
            if (m_links.engine != nullptr)
                m_links.engine->PanicReStart();
            params->KleoVarnVDefaut();
        });
        return 1;
    }

    char names[3][kNameSize];
    copyName(names[0], tree->lectureNomFichier(bank).c_str());
    copyName(names[1], tree->lectureNomBanque(bank, subBank).c_str());
    copyName(names[2], tree->lectureNomInstrument(bank, subBank, preset).c_str());
    copyNames(m_newNames, names);
    copyNames(m_savedNames, names);

    // The file is read beside the live record, so the engine never plays a half-read sound and
    // the file is read outside the engine's exclusive section.
    ParamProgramme& scratch = *m_scratch;
    std::memcpy(&scratch, &record, sizeof scratch);
    // The selectors name what was settled, whoever chose it (a selecting command, a program
    // change, the instance's start), so the re-send below finds these indices again instead of
    // moving them to whatever the selectors held before.
    const int64_t settled[3][2] = {{m_bank, m_nbBanks}, {m_subBank, m_nbSubBanks}, {m_preset, m_nbPresets}};
    readPresetFile(*file, bank, subBank, preset, settled, names, scratch, true);
    file.reset();

    exclusive([&] {
        if (m_links.engine != nullptr)
            m_links.engine->PanicReStart();
        std::memcpy(&record, &scratch, sizeof record);
        record.upgrade();
        params->getParamManager().holdToRange(&record);
        params->setProgram(0);
    });
    // The re-send above marked every value it set: the sound is the stored preset's.
    params->setPresetClean();
    if (m_links.host != nullptr)
        m_links.host->updateDisplay();
    return 0;
}

void KleoVarnVPresets::readPresetFile(CCPFileIO& file, int bank, int subBank, int preset,
                                      const int64_t (&settled)[3][2], const char (&names)[3][kNameSize],
                                      ParamProgramme& scratch, bool load)
{
    scratch.setToDefault();
    scratch.setOriginNames(names[0], names[1], names[2]);
    const CParamManager& manager = m_links.params->getParamManager();
    for (int i = 0; i < 3; ++i)
        manager.setParameter(kParamBankSelector + i,
                             settled[i][1] > 0 ? static_cast<float>(settled[i][0]) / static_cast<float>(settled[i][1]) : 0.0f,
                             &scratch);
    PresetTextFile::Read(&file, scratch, manager, [&](const char* text) {
        int result = 0;
        attributeSink(text, bank, subBank, preset, result, load);
        return result;
    });
    file.Close();
}

bool KleoVarnVPresets::ReadPresetRecord(long bank, long subBank, long preset, ParamProgramme& record)
{
    PresetTree* tree = m_links.tree;
    KleoVarnVParameters* params = m_links.params;
    if (params == nullptr)
        return false;
    {
        // What a load starts from: the live record as it is now.
        auto guard = guardRecord();
        std::memcpy(&record, &params->getRecord(), sizeof record);
    }
    const int64_t settled[3][2] = {{bank, GetNbrFichiers()}, {subBank, GetNbrBanque(bank)}, {preset, GetNbrInstrument(bank, subBank)}};
    int fileBank = -1, fileSubBank = -1, filePreset = -1;
    const int b = treeIndex(bank), s = treeIndex(subBank), p = treeIndex(preset);
    std::unique_ptr<CCPFileIO> file;
    if (tree != nullptr && b >= 0 && s >= 0 && p >= 0 && bank < settled[0][1] && subBank < settled[1][1]
        && preset < settled[2][1] && tree->GetPresetOrigin(b, s, p, fileBank, fileSubBank, filePreset))
        file.reset(tree->OuvrirFichierMultiPatchLecture(fileBank, fileSubBank, filePreset));
    if (file == nullptr)
    {
        record = ParamProgramme{};
        record.setToDefault();
        return false;
    }
    char names[3][kNameSize];
    copyName(names[0], tree->lectureNomFichier(b).c_str());
    copyName(names[1], tree->lectureNomBanque(b, s).c_str());
    copyName(names[2], tree->lectureNomInstrument(b, s, p).c_str());
    readPresetFile(*file, b, s, p, settled, names, record, false);
    record.upgrade();
    params->getParamManager().holdToRange(&record);
    return true;
}

bool KleoVarnVPresets::attributeSink(const char* text, int bank, int subBank, int preset, int& result, bool load)
{
    // The live tree belongs to the main thread. Elsewhere (a program change on the audio thread,
    // the sound map's builder) the attribute is only checked, so the reading stops where it would
    // have stopped; the next load on the main thread adds it. A read beside the instance only
    // checks, on any thread.
    if (load && std::this_thread::get_id() == m_owner)
    {
        CPreset* target = livePreset(bank, subBank, preset);
        result = target != nullptr ? target->ConsiderAttribut(text) : 0;
        return target != nullptr;
    }
    CPreset probe;
    result = probe.ConsiderAttribut(text);
    return false;
}

// ---- saving ---------------------------------------------------------------------------------

KleoVarnVPresets::State KleoVarnVPresets::saveState() const
{
    State s{};
    s.indices[0] = m_bank;
    s.indices[1] = m_subBank;
    s.indices[2] = m_preset;
    s.counts[0] = m_nbBanks;
    s.counts[1] = m_nbSubBanks;
    s.counts[2] = m_nbPresets;
    copyNames(s.newNames, m_newNames);
    copyNames(s.savedNames, m_savedNames);
    return s;
}

void KleoVarnVPresets::restoreState(const State& s)
{
    m_bank = s.indices[0];
    m_subBank = s.indices[1];
    m_preset = s.indices[2];
    m_nbBanks = s.counts[0];
    m_nbSubBanks = s.counts[1];
    m_nbPresets = s.counts[2];
    copyNames(m_newNames, s.newNames);
    copyNames(m_savedNames, s.savedNames);
}

KleoVarnVPresets::Objects KleoVarnVPresets::collect() const
{
    Objects o;
    const int banks = m_links.tree->GetNbBank();
    for (int i = 0; i < banks; ++i)
    {
        const CBank* b = m_links.tree->GetBankAt(i);
        if (b == nullptr)
            continue;
        o.banks.emplace_back(b, nullptr);
        for (int j = 0; j < b->GetNbSubBank(); ++j)
        {
            const CSubBank* s = b->GetSubBankAt(j);
            o.subBanks.emplace_back(s, b);
            for (int k = 0; s != nullptr && k < s->GetNbPresets(); ++k)
                o.presets.emplace_back(s->GetPresetAt(k), s);
        }
    }
    return o;
}

std::vector<CPreset*> KleoVarnVPresets::journalCreations(const Objects& before, std::vector<Undo>& journal) const
{
    // Whatever a create call added, also when it failed half-way, is found by comparing the live
    // objects before and after it; only the topmost new object of each branch is journalled, as
    // deleting it takes everything below with it.
    const Objects after = collect();
    std::vector<CPreset*> created;
    for (const auto& [bank, parent] : after.banks)
        if (!Objects::has(before.banks, bank))
            journal.push_back({Undo::kCreatedBank, bank, {}});
    for (const auto& [sub, bank] : after.subBanks)
        if (!Objects::has(before.subBanks, sub) && Objects::has(before.banks, bank))
            journal.push_back({Undo::kCreatedSubBank, sub, {}});
    for (const auto& [preset, sub] : after.presets)
    {
        if (Objects::has(before.presets, preset))
            continue;
        created.push_back(const_cast<CPreset*>(static_cast<const CPreset*>(preset)));
        if (Objects::has(before.subBanks, sub))
            journal.push_back({Undo::kCreatedPreset, preset, {}});
    }
    return created;
}

void KleoVarnVPresets::undo(const Undo& entry)
{
    PresetTree* tree = m_links.tree;
    const int banks = tree->GetNbBank();
    auto findBank = [&]() -> int {
        for (int i = 0; i < banks; ++i)
            if (tree->GetBankAt(i) == entry.object)
                return i;
        return -1;
    };
    auto findSubBank = [&](int& bank) -> int {
        for (bank = 0; bank < banks; ++bank)
        {
            const CBank* b = tree->GetBankAt(bank);
            for (int j = 0; b != nullptr && j < b->GetNbSubBank(); ++j)
                if (b->GetSubBankAt(j) == entry.object)
                    return j;
        }
        return -1;
    };
    int b = -1, s = -1, p = -1;
    switch (entry.kind)
    {
    case Undo::kCreatedBank:
        if ((b = findBank()) >= 0)
            tree->DeleteBank(b);
        break;
    case Undo::kCreatedSubBank:
        if ((s = findSubBank(b)) >= 0)
            tree->DeleteSubBank(b, s);
        break;
    case Undo::kCreatedPreset:
        if (locateReal(static_cast<const CPreset*>(entry.object), b, s, p))
            tree->DeletePreset(b, s, p);
        break;
    case Undo::kRenamedBank:
        if ((b = findBank()) >= 0 && entry.oldName != tree->GetBankAt(b)->GetName())
            tree->EcritureNomFichier(entry.oldName.c_str(), b);
        break;
    case Undo::kRenamedSubBank:
        if ((s = findSubBank(b)) >= 0 && entry.oldName != tree->GetBankAt(b)->GetSubBankAt(s)->GetName())
            tree->EcritureNomBanque(entry.oldName.c_str(), b, s);
        break;
    case Undo::kRenamedPreset:
        if (locateReal(static_cast<const CPreset*>(entry.object), b, s, p) &&
            entry.oldName != static_cast<const CPreset*>(entry.object)->GetName())
            tree->EcritureNomInstrument(entry.oldName.c_str(), b, s, p);
        break;
    }
}

long KleoVarnVPresets::WriteModularParameter()
{
    KLEO_EXPECT_NOT_RENDER("a preset save");
    // The create requests live until the end of the save that consumes them, whatever it gives.
    const bool newBank = m_newBankRequest, newSubBank = m_newSubBankRequest, newPreset = m_newPresetRequest;
    m_newBankRequest = m_newSubBankRequest = m_newPresetRequest = false;
    if (m_links.tree == nullptr || m_links.params == nullptr)
        return 1;

    // Another process or build may have changed the library since this tree was read: the scope
    // reads it again first, and the listener finds the sound's place by its saved names, so the
    // save lands on the preset the user means, not on an old folder number.
    PresetTree::WriteScope library(*m_links.tree);
    if (!library.ok())
        return 1;
    BusyScope busy(*this);
    const State before = saveState();
    std::vector<Undo> journal;
    if (save(newBank, newSubBank, newPreset, journal) == 0)
    {
        m_links.params->setPresetClean();
        return 0;
    }
    // A failed save is taken back whole: what it created goes, what it renamed gets its old name.
    for (auto it = journal.rbegin(); it != journal.rend(); ++it)
        undo(*it);
    restoreState(before);
    return 1;
}

long KleoVarnVPresets::save(bool newBank, bool newSubBank, bool newPreset, std::vector<Undo>& journal)
{
    PresetTree* tree = m_links.tree;
    KleoVarnVParameters* params = m_links.params;
    auto allBank = [&] { return static_cast<int64_t>(tree->GetNbBank()); };
    auto current = [&](int& b, int& s, int& p) {
        b = treeIndex(m_bank);
        s = treeIndex(m_subBank);
        p = treeIndex(m_preset);
    };

    // With the "All" bank current the preset is saved where it really lives. The saved preset is
    // followed by identity, not by name, through every sort that the steps below cause, so a name
    // that two banks (or two presets) share can never send the save to the wrong one.
    CPreset* origin = nullptr;
    {
        int b, s, p, ob, os, op;
        current(b, s, p);
        if (m_bank == allBank() && tree->GetPresetOrigin(b, s, p, ob, os, op))
            origin = livePreset(ob, os, op);
    }
    auto target = [&](int& b, int& s) -> bool {
        int p;
        if (origin != nullptr)
            return locateReal(origin, b, s, p);
        current(b, s, p);
        return true;
    };
    auto tracked = [&](auto&& call, std::vector<CPreset*>* created = nullptr) -> bool {
        const Objects objects = collect();
        const int r = call();
        std::vector<CPreset*> added = journalCreations(objects, journal);
        if (created != nullptr)
            *created = std::move(added);
        return r == 0;
    };
    auto newFromSaved = [&] { copyNames(m_newNames, m_savedNames); };
    auto savedFromNew = [&] { copyNames(m_savedNames, m_newNames); };

    // 1. Find (or make again) the place the sound was saved under.
    if (!newBank)
    {
        m_bank = -1;
        MajIndiceFichier(m_savedNames[0]);
        if (m_bank == -1)
        {
            if (!tracked([&] {
                    return tree->CreerRepertoireFichier(m_savedNames[0], m_savedNames[1], m_savedNames[2], kNameSize);
                }))
                return 1;
            MajIndiceFichier(m_savedNames[0]);
            newFromSaved();
        }
        if (!newSubBank)
        {
            m_subBank = -1;
            MajIndiceBanque(m_savedNames[1]);
            if (m_subBank == -1)
            {
                int b, s;
                if (!target(b, s) ||
                    !tracked([&] { return tree->CreerRepertoireBanque(m_savedNames[1], m_savedNames[2], b, kNameSize); }))
                    return 1;
                MajIndiceBanque(m_savedNames[1]);
                newFromSaved();
            }
            if (!newPreset)
            {
                m_preset = -1;
                MajIndiceInstrument(m_savedNames[2]);
                if (m_preset == -1)
                {
                    int b, s;
                    if (!target(b, s) ||
                        !tracked([&] { return tree->CreerRepertoireInstrument(m_savedNames[2], b, s, kNameSize); }))
                        return 1;
                    MajIndiceInstrument(m_savedNames[2]);
                    newFromSaved();
                }
            }
        }
        if (!newSubBank && !newPreset)
            savedFromNew();
    }

    // 2 to 4. The requested new bank, sub-bank or preset, under names the tree chooses. Under the
    // "All" bank the new sub-bank or preset is made beside the preset of origin, and the save
    // goes to it.
    if (newBank)
    {
        for (auto& name : m_newNames)
            std::memset(name, 0, kNameSize);
        if (!tracked([&] { return tree->CreerRepertoireFichier(m_newNames[0], m_newNames[1], m_newNames[2], kNameSize); }))
            return 1;
        savedFromNew();
        MajIndiceFichier(m_savedNames[0]);
        MajIndiceBanque(m_savedNames[1]);
        MajIndiceInstrument(m_savedNames[2]);
        origin = nullptr;
    }
    if (newSubBank)
    {
        std::memset(m_newNames[1], 0, kNameSize);
        std::memset(m_newNames[2], 0, kNameSize);
        int b, s;
        std::vector<CPreset*> created;
        if (!target(b, s) ||
            !tracked([&] { return tree->CreerRepertoireBanque(m_newNames[1], m_newNames[2], b, kNameSize); }, &created))
            return 1;
        copyName(m_savedNames[1], m_newNames[1]);
        copyName(m_savedNames[2], m_newNames[2]);
        MajIndiceBanque(m_savedNames[1]);
        MajIndiceInstrument(m_savedNames[2]);
        if (origin != nullptr)
            origin = created.empty() ? nullptr : created.front();
    }
    if (newPreset)
    {
        std::memset(m_newNames[2], 0, kNameSize);
        int b, s;
        std::vector<CPreset*> created;
        if (!target(b, s) ||
            !tracked([&] { return tree->CreerRepertoireInstrument(m_newNames[2], b, s, kNameSize); }, &created))
            return 1;
        copyName(m_savedNames[2], m_newNames[2]);
        MajIndiceInstrument(m_savedNames[2]);
        if (origin != nullptr)
            origin = created.empty() ? nullptr : created.front();
    }

    // 5. Renames: the tree takes the names the user gave.
    CPreset* saved = origin;
    if (saved == nullptr)
    {
        int b, s, p;
        current(b, s, p);
        if (b >= tree->GetNbBank() || (saved = livePreset(b, s, p)) == nullptr)
            return 1;
    }
    auto rename = [&](Undo::Kind kind, const void* object, const char* oldName, auto&& call) -> bool {
        journal.push_back({kind, object, oldName});
        return call() == 0;
    };
    int b, s, p;
    // After each rename the indices are found again; they must name the preset being saved.
    auto onSaved = [&] {
        current(b, s, p);
        return b < tree->GetNbBank() && livePreset(b, s, p) == saved;
    };
    if (origin != nullptr)
    {
        copyName(m_savedNames[0], m_newNames[0]);
        MajIndiceFichier(m_savedNames[0]);
        if (!locateReal(saved, b, s, p))
            return 1;
        const CSubBank* sub = tree->GetBankAt(b)->GetSubBankAt(s);
        if (!rename(Undo::kRenamedSubBank, sub, sub->GetName(),
                    [&] { return tree->EcritureNomBanque(m_savedNames[1], b, s); }))
            return 1;
        copyName(m_savedNames[1], m_newNames[1]);
        if (!locateReal(saved, b, s, p) ||
            !rename(Undo::kRenamedPreset, saved, saved->GetName(),
                    [&] { return tree->EcritureNomInstrument(m_savedNames[2], b, s, p); }))
            return 1;
        copyName(m_savedNames[2], m_newNames[2]);
        relocate(saved);
        if (!locateReal(saved, b, s, p))
            return 1;
    }
    else
    {
        if (!onSaved())
            return 1;
        const CBank* bank = tree->GetBankAt(b);
        if (!rename(Undo::kRenamedBank, bank, bank->GetName(), [&] { return tree->EcritureNomFichier(m_savedNames[0], b); }))
            return 1;
        copyName(m_savedNames[0], m_newNames[0]);
        relocate(saved);
        if (!onSaved())
            return 1;
        const CSubBank* sub = tree->GetBankAt(b)->GetSubBankAt(s);
        if (!rename(Undo::kRenamedSubBank, sub, sub->GetName(),
                    [&] { return tree->EcritureNomBanque(m_savedNames[1], b, s); }))
            return 1;
        copyName(m_savedNames[1], m_newNames[1]);
        relocate(saved);
        if (!onSaved() || !rename(Undo::kRenamedPreset, saved, saved->GetName(),
                                  [&] { return tree->EcritureNomInstrument(m_savedNames[2], b, s, p); }))
            return 1;
        copyName(m_savedNames[2], m_newNames[2]);
        relocate(saved);
        if (!onSaved())
            return 1;
    }

    // 6. The file, from a copy of the record taken between two blocks (the engine writes the
    // curves in place while it records).
    auto copy = std::make_unique<ParamProgramme>();
    exclusive([&] { std::memcpy(copy.get(), &params->getRecord(), sizeof(ParamProgramme)); });
    PresetTextFile::Attributes attributes;
    for (int i = 0; i < saved->GetNbAttributs(); ++i)
    {
        const CAttribut* a = saved->GetAttributAt(i);
        if (a != nullptr && a->GetAttr() != nullptr)
            attributes.emplace_back(a->GetAttr(), a->GetValue() != nullptr ? a->GetValue() : "");
    }
    char originBank[kNameSize];
    copyName(originBank, tree->lectureNomFichier(b).c_str());
    PresetTextFile::Names names;
    names.bank = origin != nullptr ? originBank : m_newNames[0];
    names.subBank = m_newNames[1];
    names.preset = m_newNames[2];

    std::unique_ptr<CCPFileIO> file(tree->OuvrirFichierMultiPatchEcriture(b, s, p));
    if (file == nullptr)
        return 1;
    // The file is written beside the old one and takes its place only when closed whole.
    const int written = PresetTextFile::Write(file.get(), *copy, params->getParamManager(), names, attributes);
    const int closed = file->Close();
    file.reset();
    if (written != 0 || closed != 0)
        return 1;

    // 7.
    retakeCounts();
    setSelector(kParamBankSelector, m_bank, m_nbBanks);
    setSelector(kParamSubBankSelector, m_subBank, m_nbSubBanks);
    setSelector(kParamPresetSelector, m_preset, m_nbPresets);
    params->getRecord().setOriginNames(m_newNames[0], m_newNames[1], m_newNames[2]);
    tree->RefreshBankAll();
    return 0;
}

long KleoVarnVPresets::NewFichier()
{
    m_newBankRequest = true;
    const long r = WriteModularParameter();
    setSelector(kParamBankSelector, m_bank, m_nbBanks);
    return r;
}

long KleoVarnVPresets::NewBanque(long bank)
{
    // A bank index the tree does not hold would be looked up as the name "Error" and saved into
    // a bank of that name.
    if (bank < 0 || bank >= GetNbrFichiers())
        return 1;
    m_newSubBankRequest = true;
    m_bank = bank;
    m_nbBanks = GetNbrFichiers();
    const std::string name = LectureNomFichier(bank);
    copyName(m_savedNames[0], name.c_str());
    copyName(m_newNames[0], name.c_str());
    const long r = WriteModularParameter();
    setSelector(kParamSubBankSelector, m_subBank, m_nbSubBanks);
    return r;
}

long KleoVarnVPresets::NewInstrument(long bank, long subBank)
{
    if (bank < 0 || bank >= GetNbrFichiers() || subBank < 0 || subBank >= GetNbrBanque(bank))
        return 1;
    m_newPresetRequest = true;
    m_bank = bank;
    m_subBank = subBank;
    m_nbBanks = GetNbrFichiers();
    m_nbSubBanks = GetNbrBanque(bank);
    const std::string bankName = LectureNomFichier(bank);
    const std::string subBankName = LectureNomBanque(bank, subBank);
    copyName(m_savedNames[0], bankName.c_str());
    copyName(m_newNames[0], bankName.c_str());
    copyName(m_savedNames[1], subBankName.c_str());
    copyName(m_newNames[1], subBankName.c_str());
    const long r = WriteModularParameter();
    setSelector(kParamPresetSelector, m_preset, m_nbPresets);
    setSelector(kParamSubBankSelector, m_subBank, m_nbSubBanks);
    setSelector(kParamBankSelector, m_bank, m_nbBanks);
    return r;
}

// ---- deleting -------------------------------------------------------------------------------

bool KleoVarnVPresets::holdLibrary(PresetTree::WriteScope& library, const std::string names[3], long& bank,
                                   long& subBank, long& preset, int levels)
{
    if (!library.ok())
        return false;
    if (!library.reloaded())
        return true;
    // The indices were chosen in the tree as it was before another process or build changed the
    // library: the target is found again by its names in the tree read now. A target that is gone,
    // or whose names no longer pick one item, is left alone.
    auto find = [](long count, auto&& nameAt, const std::string& name, long& index) {
        long found = -1;
        for (long i = 0; i < count; ++i)
            if (nameAt(i) == name)
            {
                if (found >= 0)
                    return false;
                found = i;
            }
        index = found;
        return found >= 0;
    };
    if (!find(GetNbrFichiers() - 1, [&](long i) { return LectureNomFichier(i); }, names[0], bank))
        return false;
    if (levels > 1 && !find(GetNbrBanque(bank), [&](long j) { return LectureNomBanque(bank, j); }, names[1], subBank))
        return false;
    if (levels > 2 &&
        !find(GetNbrInstrument(bank, subBank), [&](long k) { return LectureNomInstrument(bank, subBank, k); }, names[2],
              preset))
        return false;
    return true;
}

void KleoVarnVPresets::SupprimeRepertoireInstrument(long bank, long subBank, long preset)
{
    if (m_links.tree == nullptr)
        return;
    const std::string names[3] = {LectureNomFichier(bank), LectureNomBanque(bank, subBank),
                                  LectureNomInstrument(bank, subBank, preset)};
    const bool wasCurrent = bank == m_bank && subBank == m_subBank && preset == m_preset;
    PresetTree::WriteScope library(*m_links.tree);
    if (!holdLibrary(library, names, bank, subBank, preset, 3))
        return;
    m_links.tree->SuprimeRepertoireInstrument(treeIndex(bank), treeIndex(subBank), treeIndex(preset));
    if (wasCurrent)
    {
        m_preset = 0;
        SetIndiceInstrument(0);
    }
    else
    {
        MajIndiceInstrument(m_savedNames[2]);
    }
}

void KleoVarnVPresets::SupprimeRepertoireBanque(long bank, long subBank)
{
    if (m_links.tree == nullptr)
        return;
    const std::string names[3] = {LectureNomFichier(bank), LectureNomBanque(bank, subBank), {}};
    const bool wasCurrent = bank == m_bank && subBank == m_subBank;
    PresetTree::WriteScope library(*m_links.tree);
    long unused = 0;
    if (!holdLibrary(library, names, bank, subBank, unused, 2))
        return;
    m_links.tree->SuprimeRepertoireBanque(treeIndex(bank), treeIndex(subBank));
    if (wasCurrent)
    {
        m_subBank = 0;
        m_preset = 0;
        SetIndiceBanque(0);
        SetIndiceInstrument(0);
    }
    else
    {
        MajIndiceBanque(m_savedNames[1]);
    }
}

void KleoVarnVPresets::SupprimeRepertoireFichier(long bank)
{
    if (m_links.tree == nullptr)
        return;
    const std::string names[3] = {LectureNomFichier(bank), {}, {}};
    const bool wasCurrent = bank == m_bank;
    PresetTree::WriteScope library(*m_links.tree);
    long unusedSubBank = 0, unusedPreset = 0;
    if (!holdLibrary(library, names, bank, unusedSubBank, unusedPreset, 1))
        return;
    m_links.tree->SuprimeRepertoireFichier(treeIndex(bank));
    if (wasCurrent)
        SetIndicePreset(0, 0, 0);
    else
        MajIndiceFichier(m_savedNames[0]);
}

// ---- exchange files -------------------------------------------------------------------------

std::string KleoVarnVPresets::uniqueBankName(const std::string& requested) const
{
    // As the tree will read the name back at the next start (its first word), and short enough for
    // the name fields, so that the bank is found again by the name a save remembers.
    const std::string word = firstToken(requested);
    auto taken = [&](const std::string& name) { return m_links.tree->SearchBankName(name.c_str()) >= 0; };
    if (!word.empty() && word.size() <= static_cast<std::size_t>(kNameSize - 1) && !taken(word))
        return word;
    const std::string base = word.empty() ? "Default" : word;
    // Every number gives another candidate, so among one more numbers than there are banks one
    // is free.
    const long banks = m_links.tree->GetNbBank();
    std::string candidate;
    for (long n = 0; n <= banks; ++n)
    {
        const std::string number = std::to_string(n);
        candidate = base.substr(0, kNameSize - 1 - number.size()) + number;
        if (!taken(candidate))
            break;
    }
    return candidate;
}

long KleoVarnVPresets::ImportBank(CCPFileIO* file)
{
    if (file == nullptr || m_links.tree == nullptr || m_links.product == nullptr)
        return 1;
    auto bank = std::make_unique<CBank>(m_links.product);
    if (bank->ReadExchangeFile(file) != 0)
        return 1;
    return ImportParsedBank(std::move(bank));
}

long KleoVarnVPresets::ImportParsedBank(std::unique_ptr<CBank> bank, const std::string* writtenFolder)
{
    PresetTree* tree = m_links.tree;
    PluginSpecific* product = m_links.product;
    if (bank == nullptr || tree == nullptr || product == nullptr)
        return 1;
    // The bank's folder is the first free number on disk, which is the tree's bank count only
    // while the tree is the library as it is now: the scope reads it again when another process
    // or build changed it, and keeps others out until the bank is in place.
    PresetTree::WriteScope library(*tree);
    if (!library.ok())
        return 1;
    if ((writtenFolder != nullptr ? bank->AdoptBankFolder(*writtenFolder) : bank->CreateBankDirectory()) != 0)
        return 1;

    BusyScope busy(*this);
    const std::string name = uniqueBankName(bank->GetName());
    bank->SetName(name.c_str());
    const int index = tree->GetNbBank();
    if (bank->GetIndex() != index)
    {
        // The folders hold what the tree does not (a gap it stopped at): the bank is written,
        // and the tree takes it from the folders as they are.
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(product));
        io->WriteWholeFile(CBank::BankPath(product, bank->GetIndex()) + "/NomPreset", name + std::string(1, '\0'));
        tree->FileSessionModified();
        tree->ReloadFromFolders();
        tree->Sort();
        refind();
        return 0;
    }
    if (tree->AddBank(bank.release(), false) != 0)
        return 1;
    if (tree->SetBankFileName(name.c_str(), index) != 0)
    {
        // The folder would come back under the file's own name at the next start.
        tree->DeleteBank(index);
        refind();
        return 1;
    }
    tree->Sort();
    tree->NotifyBankList();
    tree->FileSessionModified();
    refind();
    return 0;
}

long KleoVarnVPresets::ExportBank(CCPFileIO* file)
{
    if (file == nullptr || m_links.product == nullptr)
        return 1;
    CBank bank(m_links.product);
    return bank.ExportBank(file, 0, m_links.product->presetRoot, treeIndex(m_bank), -1, -1) != 0 ? 1 : 0;
}

long KleoVarnVPresets::ExportSubbank(CCPFileIO* file)
{
    if (file == nullptr || m_links.product == nullptr)
        return 1;
    CBank bank(m_links.product);
    return bank.ExportBank(file, 1, m_links.product->presetRoot, treeIndex(m_bank), treeIndex(m_subBank), -1) != 0 ? 1
                                                                                                                   : 0;
}

long KleoVarnVPresets::ExportPreset(CCPFileIO* file)
{
    if (file == nullptr || m_links.product == nullptr)
        return 1;
    CBank bank(m_links.product);
    return bank.ExportBank(file, 2, m_links.product->presetRoot, treeIndex(m_bank), treeIndex(m_subBank),
                           treeIndex(m_preset)) != 0
               ? 1
               : 0;
}

// ---- auto-load ------------------------------------------------------------------------------

std::string KleoVarnVPresets::GetDefAutoLoadPath() const
{
    if (m_links.product == nullptr)
        return {};
    const juce::File folder = PluginDataDirectory::getAutoLoadFolder(*m_links.product);
    return folder == juce::File() ? std::string() : folder.getFullPathName().toStdString() + "/";
}

std::vector<std::string> KleoVarnVPresets::importedRecord() const
{
    std::vector<std::string> names;
    const juce::File data = PluginDataDirectory::getDataFolder(juce::String::fromUTF8(m_links.product->productFolder.c_str()));
    if (data == juce::File())
        return names;
    for (auto& line : kleo::disk::readValidLines(data.getChildFile(kAutoLoadRecord).getFullPathName().toStdString(),
                                                 kMaxAutoLoadRecordBytes))
        if (!line.empty())
            names.push_back(std::move(line));
    return names;
}

namespace
{
std::mutex& processImportsLock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::string>& processImports()
{
    static std::set<std::string> imports;
    return imports;
}

// Auto-load files whose banks an instance of this process is importing in the background.
std::set<std::string>& importsUnderWay()
{
    static std::set<std::string> imports;
    return imports;
}

std::string importKey(const PluginSpecific& product, const std::string& fileName)
{
    const juce::File data = PluginDataDirectory::getDataFolder(juce::String::fromUTF8(product.productFolder.c_str()));
    return data.getFullPathName().toStdString() + "/" + fileName;
}

std::filesystem::path dataFolderOf(const PluginSpecific& product)
{
    const juce::File data = PluginDataDirectory::getDataFolder(juce::String::fromUTF8(product.productFolder.c_str()));
    return data == juce::File() ? std::filesystem::path() : std::filesystem::path(data.getFullPathName().toStdString());
}

// Folders beside the library: one an import is writing ("autoload-writing-<process id>-..."),
// and one given up, waiting to be removed.
constexpr const char* kWritingPrefix = "autoload-writing-";
constexpr const char* kAbandonedPrefix = "autoload-abandoned-";

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// A folder of an import given up, or of one whose process has ended.
bool abandoned(const std::string& name)
{
    if (startsWith(name, kAbandonedPrefix))
        return true;
    if (!startsWith(name, kWritingPrefix))
        return false;
    const long pid = std::strtol(name.c_str() + std::strlen(kWritingPrefix), nullptr, 10);
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// What the user is told of an auto-load import that the disk refused, once per text.
std::mutex& noticesLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<KleoVarnVPresets::Notice>& notices()
{
    static std::vector<KleoVarnVPresets::Notice> list;
    return list;
}

std::string refusal(int error)
{
    switch (error)
    {
    case ENOSPC:
    case EDQUOT:
        return "there is no room left on the disk";
    case EROFS:
        return "the disk is read-only";
    case EACCES:
    case EPERM:
        return "the library's folder may not be written";
    case 0:
    case -1:
        return "the library could not be written";
    default:
        return std::string("the library could not be written (") + std::strerror(error) + ")";
    }
}

void tellUser(const std::string& fileName, int error)
{
    KleoVarnVPresets::Notice notice{"Import failed", "The bank file \"" + fileName
                                                         + "\" of the auto-load folder could not be added to the library: "
                                                         + refusal(error) + ". It will be imported at the next start."};
    std::lock_guard<std::mutex> hold(noticesLock());
    for (const auto& n : notices())
        if (n.text == notice.text)
            return;
    notices().push_back(std::move(notice));
}

// A folder and everything in it, a preset folder at a time, links never followed; false when
// the stop flag ended it first (what is left is removed next time).
bool removeFolder(const std::filesystem::path& folder, const std::atomic<bool>& stop)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        if (stop.load(std::memory_order_relaxed))
            return false;
        const fs::path child = it->path();
        if (it->is_directory(ec) && !it->is_symlink(ec))
        {
            if (!removeFolder(child, stop))
                return false;
        }
        else
            fs::remove(child, ec);
    }
    fs::remove(folder, ec);
    return true;
}
} // namespace

std::vector<KleoVarnVPresets::Notice> KleoVarnVPresets::takeAutoLoadNotices()
{
    std::lock_guard<std::mutex> hold(noticesLock());
    std::vector<Notice> out;
    out.swap(notices());
    return out;
}

bool KleoVarnVPresets::addToImportedRecord(const std::string& fileName)
{
    std::string text;
    for (const auto& name : importedRecord())
        text += name + "\n";
    text += BankAutoLoader::recordLine(fileName) + "\n";
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(m_links.product));
    if (io->WriteWholeFile(kAutoLoadRecord, text, "wb") == 0)
        return true;
    std::lock_guard<std::mutex> hold(processImportsLock());
    processImports().insert(importKey(*m_links.product, fileName));
    return false;
}

bool KleoVarnVPresets::importedRecordWritable() const
{
    std::string text;
    for (const auto& name : importedRecord())
        text += name + "\n";
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(m_links.product));
    return io->WriteWholeFile(kAutoLoadRecord, text, "wb") == 0;
}

bool KleoVarnVPresets::recordedOnDisk(const std::string& fileName) const
{
    const auto record = importedRecord();
    return std::find(record.begin(), record.end(), BankAutoLoader::recordLine(fileName)) != record.end();
}

bool KleoVarnVPresets::importedInProcess(const std::string& fileName) const
{
    std::lock_guard<std::mutex> hold(processImportsLock());
    return processImports().count(importKey(*m_links.product, fileName)) != 0;
}

bool KleoVarnVPresets::importUnderWay(const std::string& fileName) const
{
    std::lock_guard<std::mutex> hold(processImportsLock());
    return importsUnderWay().count(importKey(*m_links.product, fileName)) != 0;
}

// ---- auto-load imports ------------------------------------------------------------------------

void KleoVarnVPresets::importAutoLoadFile(const BankAutoLoader::File& file)
{
    // Decided and written under the library's lock: a process that started at the same moment
    // waits here, then finds the file recorded and leaves it.
    PresetTree::WriteScope library(*m_links.tree);
    if (!library.ok() || !BankAutoLoader::isNew(*this, file))
        return;
    // Without a record that can be written, a file would look new to every process that starts:
    // a file whose bank the library already holds is taken as imported instead.
    if (!importedRecordWritable() && BankAutoLoader::importedBefore(*this, file))
    {
        addToImportedRecord(file.name);
        return;
    }
    BackgroundImport import;
    import.file = file;
    writeBank(import);
    settle(import);
}

void KleoVarnVPresets::queueBackgroundImport(const BankAutoLoader::File& file)
{
    {
        std::lock_guard<std::mutex> hold(processImportsLock());
        importsUnderWay().insert(importKey(*m_links.product, file.name));
    }
    auto import = std::make_unique<BackgroundImport>();
    import->file = file;
    m_toWrite.push_back(std::move(import));
}

void KleoVarnVPresets::startBackgroundImport()
{
    if (m_toWrite.empty() && !m_cleanUp)
        return;
    // One thread per instance: an earlier one ends (and its banks are taken in) first.
    finishAutoLoad(true);
    m_cleanUp = false;
    m_stopImport.store(false);
    m_importWritten.store(false);
    m_importThread = std::thread([this, work = std::move(m_toWrite)]() mutable { writeInBackground(std::move(work)); });
    m_toWrite.clear();
}

bool KleoVarnVPresets::claim(BackgroundImport& import)
{
    // The bank file itself carries the claim (an advisory lock, which ends with the process that
    // holds it): another process or build that imports it meanwhile is waited for, and once it
    // has taken the bank in, the record says so.
    const int fd = ::open(import.file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    for (;;)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            break;  // a file system without locks: the library's lock still keeps the record right
        if (m_stopImport.load())
        {
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    import.claimFd = fd;
    return true;
}

void KleoVarnVPresets::writeInBackground(std::vector<std::unique_ptr<BackgroundImport>> work)
{
    removeAbandonedWrites();
    for (auto& import : work)
    {
        // A file another process or build took in while this one waited for it is left alone.
        if (m_stopImport.load() || !claim(*import) || recordedOnDisk(import->file.name)
            || importedInProcess(import->file.name))
            import->left = true;
        else
            writeBank(*import);
        std::lock_guard<std::mutex> hold(m_importLock);
        m_written.push_back(std::move(import));
        m_importReady.store(true, std::memory_order_release);
    }
    std::lock_guard<std::mutex> hold(m_importLock);
    m_importWritten.store(true);
    m_importReady.store(true, std::memory_order_release);
}

void KleoVarnVPresets::writeBank(BackgroundImport& import)
{
    PluginSpecific* product = m_links.product;
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(product));
    if (io->OpenAbsolute(import.file.path.c_str(), "rb") != 0)
    {
        import.left = true;  // left for the next start
        return;
    }
    // A folder beside the library, not in it: no tree counts it, and the library's repair pass
    // never walks it. Its name is new to every process and to both builds of one process.
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path data = dataFolderOf(*product);
    std::error_code ec;
    for (int attempt = 0; attempt < 100 && import.folder.empty() && !data.empty(); ++attempt)
    {
        const std::string name = kWritingPrefix + std::to_string(::getpid()) + "-"
                               + std::to_string(reinterpret_cast<std::uintptr_t>(this) & 0xFFFFFF) + "-"
                               + std::to_string(serial++);
        if (std::filesystem::create_directory(data / name, ec))
            import.folder = name;
        else if (ec)
            break;
    }
    if (import.folder.empty())
    {
        io->Close();
        import.outcome.status = FileIOStatus::kNotAllowed;
        import.outcome.writeError = ec ? ec.value() : -1;
        return;
    }
    import.bank = std::make_unique<CBank>(product);
    import.bank->SetStopFlag(&m_stopImport);
    import.outcome = import.bank->StreamImport(io.get(), import.folder);
    import.bank->SetStopFlag(nullptr);
    io->Close();
    if (import.outcome.status == 0)
        return;
    import.bank.reset();
    if (import.outcome.stopped)
    {
        abandonFolder(import.folder);
        import.left = true;
        return;
    }
    std::unique_ptr<CCPFileIO> cleaner(CCPFileIO::GetFileIO(product));
    cleaner->Rmdir(import.folder.c_str());
    import.folder.clear();
}

bool KleoVarnVPresets::stillNew(BackgroundImport& import)
{
    const std::string& name = import.file.name;
    if (bankNameExists(import.file.stem.c_str()) || importedInProcess(name) || recordedOnDisk(name))
        return false;
    if (!importedRecordWritable() && holdsImportOf(*import.bank))
    {
        addToImportedRecord(name);
        return false;
    }
    return true;
}

void KleoVarnVPresets::settle(BackgroundImport& import)
{
    const std::string& name = import.file.name;
    if (import.left)
    {
        release(import);
        return;
    }
    if (import.outcome.fileFault)
    {
        // Recorded as tried: a broken bank would else be tried again, and its alert shown again,
        // by every new instance.
        if (import.outcome.notABank)
            CBank(m_links.product).ErrImportMsg();
        addToImportedRecord(name);
    }
    else if (import.outcome.status != 0)
        tellUser(name, import.outcome.writeError);  // not recorded: it comes once the disk takes it
    else if (!stillNew(import))
        abandonFolder(import.folder);  // another process or build took it in meanwhile
    else if (ImportParsedBank(std::move(import.bank), &import.folder) != 0)
    {
        abandonFolder(import.folder);
        tellUser(name, -1);
    }
    else
    {
        import.folder.clear();
        addToImportedRecord(name);
    }
    release(import);
}

void KleoVarnVPresets::release(BackgroundImport& import)
{
    if (import.claimFd >= 0)
        ::close(import.claimFd);
    import.claimFd = -1;
    if (!import.folder.empty())
        abandonFolder(import.folder);
    std::lock_guard<std::mutex> hold(processImportsLock());
    importsUnderWay().erase(importKey(*m_links.product, import.file.name));
}

void KleoVarnVPresets::abandonFolder(std::string& folder)
{
    if (folder.empty() || m_links.product == nullptr)
        return;
    // Removing a large bank's folder takes seconds: here it is only renamed, at once, and the next
    // background import (of this process or another) removes it.
    const std::filesystem::path data = dataFolderOf(*m_links.product);
    std::error_code ec;
    std::filesystem::path to = data / (kAbandonedPrefix + folder.substr(std::strlen(kWritingPrefix)));
    if (!startsWith(folder, kWritingPrefix) || std::filesystem::exists(to, ec))
        to = data / (kAbandonedPrefix + std::to_string(::getpid()) + "-" + folder);
    std::filesystem::rename(data / folder, to, ec);
    if (ec)
    {
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(m_links.product));
        io->Rmdir(folder.c_str());
    }
    folder.clear();
    m_cleanUp = true;
}

bool KleoVarnVPresets::hasAbandonedWrites() const
{
    const std::filesystem::path data = dataFolderOf(*m_links.product);
    if (data.empty())
        return false;
    const auto folders = kleo::disk::listNames(data, kleo::disk::Entries::folders);
    return std::any_of(folders.begin(), folders.end(), abandoned);
}

void KleoVarnVPresets::removeAbandonedWrites()
{
    // What an import given up, or cut short by the end of its process, left beside the library.
    const std::filesystem::path data = dataFolderOf(*m_links.product);
    if (data.empty())
        return;
    for (const auto& name : kleo::disk::listNames(data, kleo::disk::Entries::folders))
        if (abandoned(name) && !removeFolder(data / name, m_stopImport))
            return;
}

bool KleoVarnVPresets::finishAutoLoad(bool wait)
{
    std::unique_lock<std::recursive_mutex> finishing(m_finishLock, std::try_to_lock);
    if (!finishing.owns_lock())
        return true;
    bool ended = !m_importThread.joinable();
    if (!ended && (wait || m_importWritten.load()))
    {
        m_importThread.join();
        ended = true;
    }
    std::vector<std::unique_ptr<BackgroundImport>> written;
    {
        std::lock_guard<std::mutex> hold(m_importLock);
        written.swap(m_written);
        m_importReady.store(false, std::memory_order_release);
    }
    if (written.empty())
        return !ended;
    // The banks go in under the library's lock, each looked at again there. A host's call does not
    // wait for another process's edit: the banks wait for the next call instead.
    const bool anyToTakeIn = std::any_of(written.begin(), written.end(), [](const auto& i) { return !i->left; });
    std::optional<PresetTree::WriteScope> library;
    if (anyToTakeIn && m_links.tree != nullptr)
    {
        library.emplace(*m_links.tree, wait);
        if (library->status() == PresetTree::kLibraryBusy)
        {
            std::lock_guard<std::mutex> hold(m_importLock);
            for (auto& import : m_written)
                written.push_back(std::move(import));
            m_written = std::move(written);
            m_importReady.store(true, std::memory_order_release);
            return true;
        }
    }
    for (auto& import : written)
        settle(*import);
    library.reset();
    if (m_cleanUp && ended && !m_stopImport.load())
        startBackgroundImport();  // removes what the settling gave up, in the background
    return !ended;
}

bool KleoVarnVPresets::holdsImportOf(const CBank& parsed)
{
    // Names as the tree reads them back from their files (the first word); sub-banks and presets
    // compared as sets of names, as later edits sort them.
    auto subBanksOf = [](auto&& count, auto&& subName, auto&& presetCount, auto&& presetName) {
        std::multiset<std::pair<std::string, std::multiset<std::string>>> out;
        for (long j = 0; j < count; ++j)
        {
            std::multiset<std::string> presets;
            for (long k = 0; k < presetCount(j); ++k)
                presets.insert(firstToken(presetName(j, k)));
            out.emplace(firstToken(subName(j)), std::move(presets));
        }
        return out;
    };
    const auto wanted = subBanksOf(
        parsed.GetNbSubBank(), [&](long j) { return std::string(parsed.GetSubBankAt(j)->GetName()); },
        [&](long j) { return static_cast<long>(parsed.GetSubBankAt(j)->GetNbPresets()); },
        [&](long j, long k) { return std::string(parsed.GetSubBankAt(j)->GetPresetAt(k)->GetName()); });
    // The names an import of it can have been given (uniqueBankName): its own first word, or that
    // word (or "Default") cut to fit with a number after it.
    const std::string word = firstToken(parsed.GetName());
    const std::string base = word.empty() ? "Default" : word;
    const long banks = GetNbrFichiers() - 1;
    std::set<std::string> names;
    if (!word.empty() && word.size() <= static_cast<std::size_t>(kNameSize - 1))
        names.insert(word);
    for (long n = 0; n <= banks; ++n)
    {
        const std::string number = std::to_string(n);
        names.insert(base.substr(0, kNameSize - 1 - number.size()) + number);
    }
    for (long i = 0; i < banks; ++i)
    {
        if (names.count(LectureNomFichier(i)) == 0)
            continue;
        const auto held = subBanksOf(
            GetNbrBanque(i), [&](long j) { return LectureNomBanque(i, j); },
            [&](long j) { return GetNbrInstrument(i, j); },
            [&](long j, long k) { return LectureNomInstrument(i, j, k); });
        if (held == wanted)
            return true;
    }
    return false;
}

void KleoVarnVPresets::loadNewBanksIfNeeded()
{
    if (m_links.tree == nullptr || m_links.product == nullptr)
        return;
    // What imports given up left beside the library is removed by the background thread, never
    // inside construction.
    m_cleanUp = m_cleanUp || hasAbandonedWrites();
    const juce::File folder = PluginDataDirectory::getAutoLoadFolder(*m_links.product);
    if (folder == juce::File() || !folder.isDirectory())
    {
        startBackgroundImport();
        return;
    }
    // Names that are not UTF-8 are left out; the extension matches in any case.
    const std::string extension = lowerAscii(m_links.product->extension);
    std::vector<std::string> found;
    for (auto& name : kleo::disk::listNames(folder.getFullPathName().toStdString(), kleo::disk::Entries::files))
        if (name.size() >= extension.size() && lowerAscii(name.substr(name.size() - extension.size())) == extension)
            found.push_back(std::move(name));
    // One order on every machine (the file system lists in its own).
    std::sort(found.begin(), found.end());

    const std::string folderPath = folder.getFullPathName().toStdString() + "/";
    BankAutoLoader::Files files;
    for (const auto& name : found)
    {
        const auto dot = name.rfind('.');
        files.push_back({folderPath + name, name, dot == std::string::npos ? name : name.substr(0, dot)});
    }
    int count = 0;
    for (const auto& f : files)
        count += BankAutoLoader::isNew(*this, f) ? 1 : 0;
    if (count == 0)
    {
        startBackgroundImport();
        return;
    }
    BankAutoLoader loader(*this, std::move(files), count);
    loader.run();
    startBackgroundImport();
}
