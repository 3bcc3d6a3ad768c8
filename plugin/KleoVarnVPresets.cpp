/*
 * Keeps an instance's place in a preset tree as three indices (bank, sub-bank, preset), and loads,
 * saves, creates, renames, deletes, imports and exports through that tree. A selection wraps the
 * indices, writes them to the selector parameters and ends in ReadModularParameter, which reads
 * the preset file into a scratch record and copies it over the live one inside the engine's
 * exclusive section. A save runs under a library write scope and journals its steps, so that a
 * failure can be taken back in reverse. Indices shift when the tree is sorted or read again; they
 * are found again by the saved names, or by object address during a save, and m_busy keeps tree
 * notifications from moving them in the middle of a command.
 */
#include "KleoVarnVPresets.h"

#include "BankAutoLoader.h"
#include "CBank.h"
#include "CCPFileIO.h"
#include "IEngineCommands.h"
#include "IHostDisplay.h"
#include "KleoVarnVParameters.h"
#include "LibraryImport.h"
#include "PluginSpecific.h"
#include "PresetTextFile.h"
#include "PresetTree.h"
#include "ScopedProcessLock.h"
#include "ThreadContract.h"
#include "UserDialogs.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
constexpr int kNameSize = KleoVarnVPresets::kNameSize;

// A 24-byte name field from any text: at most 23 bytes of it, the rest of the field zero.
void copyName(char* out, const char* in)
{
    // The copy below brings no terminator: this fill supplies it, and clears what a longer earlier
    // name left, so that "Ab" over "Strings" does not read "Abrings". As the field is cleared
    // before the text is read, in must not point into out.
    std::memset(out, 0, kNameSize);
    // A null text leaves an empty name. The length stops at kNameSize - 1, so a 30-character name
    // keeps its first 23 and byte 23 stays zero.
    if (in != nullptr)
        std::memcpy(out, in, strnlen(in, kNameSize - 1));
}

void copyNames(char (&out)[3][kNameSize], const char (&in)[3][kNameSize])
{
    for (int i = 0; i < 3; ++i)
        copyName(out[i], in[i]);
}
}  // namespace

// ---- private types --------------------------------------------------------------------------

struct KleoVarnVPresets::State
{
    // Order in these arrays: bank, sub-bank, preset. The create requests are not part of the
    // state, because WriteModularParameter consumes them before it takes it.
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
        // A created entry is undone by deleting the object and has an empty oldName; a renamed
        // entry is undone by writing oldName back.
        kCreatedBank,
        kCreatedSubBank,
        kCreatedPreset,
        kRenamedBank,
        kRenamedSubBank,
        kRenamedPreset
    };
    Kind kind;
    // The address of the tree object, not its index: later steps of the save can sort the tree, so
    // undo looks for the address again before it acts.
    const void* object;
    std::string oldName;
};

// The live objects of the real banks, each with its parent.
struct KleoVarnVPresets::Objects
{
    // In each pair the object comes first and its parent second; a bank has a null parent. The
    // parent tells journalCreations whether an object was added on its own or came along with a
    // new bank or sub-bank.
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
    // A count instead of a flag, so that the end of an inner scope does not let notifications
    // through while an outer one still lives.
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
    // From here on the tree calls the ListChanged methods below. The destructor takes the
    // registration back through the same pointer, so the tree must outlive this object.
    if (m_links.tree != nullptr)
        m_links.tree->AddPresetTreeListener(this);
    // The auto-load needs both links. Without one of them m_autoLoad stays null, and the methods
    // that call it test for that.
    if (m_links.tree != nullptr && m_links.product != nullptr)
        m_autoLoad = std::make_unique<BankAutoLoader>(*m_links.tree, *m_links.product);
}

KleoVarnVPresets::~KleoVarnVPresets()
{
    // Ends the auto-load's thread, and may take a written bank in, while this still listens.
    m_autoLoad.reset();
    if (m_links.tree != nullptr)
        m_links.tree->RemovePresetTreeListener(this);
}

// Starts again at the first preset of the first bank and drops pending create requests, so that an
// old request cannot turn the next save into a new bank. The result is that of the load: 0 when a
// preset was loaded, 1 otherwise.
long KleoVarnVPresets::InitPresetSelection()
{
    m_bank = 0;
    m_subBank = 0;
    m_preset = 0;
    m_newBankRequest = m_newSubBankRequest = m_newPresetRequest = false;
    // Counted here as well because the load returns before its own counting when there are no
    // parameters.
    retakeCounts();
    return ReadModularParameter();
}

// ---- small helpers --------------------------------------------------------------------------

int KleoVarnVPresets::treeIndex(int64_t index) const
{
    // The tree counts in int; anything beyond that addresses nothing there.
    return (index < INT_MIN || index > INT_MAX) ? -1 : static_cast<int>(index);
}

// Steps round the ends of a list; it is not a modulo. With 5 items, 5 and also 12 give 0, while -1
// gives 4. With an empty list the result is 0 or -1, neither of which names an item, so the caller
// still has to expect a place that does not exist.
int64_t KleoVarnVPresets::wrap(int64_t index, int64_t count)
{
    if (index >= count)
        return 0;
    if (index < 0)
        return count - 1;
    return index;
}

// The selector holds index divided by count, not by count - 1: item 3 of 4 is 0.75. An empty list
// gives 0. readPresetFile uses the same formula for its record, so the two must change together.
void KleoVarnVPresets::setSelector(int id, int64_t index, int64_t count)
{
    if (m_links.params == nullptr)
        return;
    const float value = count > 0 ? static_cast<float>(index) / static_cast<float>(count) : 0.0f;
    m_links.params->getParamManager().setParameter(id, value, &m_links.params->getRecord());
}

// Counts again around the current indices without moving them. The lower counts depend on m_bank
// and m_subBank, which must therefore be settled first.
void KleoVarnVPresets::retakeCounts()
{
    m_nbBanks = GetNbrFichiers();
    m_nbSubBanks = GetNbrBanque(static_cast<long>(m_bank.load()));
    m_nbPresets = GetNbrInstrument(static_cast<long>(m_bank.load()), static_cast<long>(m_subBank.load()));
}

// Puts the indices back on the saved names after the tree has changed. The order matters: the
// sub-bank is searched in the bank just found, and the preset in that sub-bank. A name that is not
// found leaves its index where it was.
void KleoVarnVPresets::refind()
{
    char saved[3][kNameSize];
    copyNames(saved, m_savedNames);
    MajIndiceFichier(saved[0]);
    MajIndiceBanque(saved[1]);
    MajIndiceInstrument(saved[2]);
}

// The caller has to keep the returned lock for as long as it uses the record; dropping the result
// releases it at once. Without a linked guard the lock owns nothing.
std::unique_lock<std::recursive_mutex> KleoVarnVPresets::guardRecord() const
{
    // Reentrant: a load inside a selection, or the audio thread's own load under the guard it
    // took without waiting.
    if (m_links.recordGuard == nullptr)
        return {};
    return std::unique_lock<std::recursive_mutex>(*m_links.recordGuard);
}

// The callers pass lambdas that capture locals by reference and use what they wrote right
// afterwards, so the work must be finished when this returns. Without an engine nothing plays the
// record and the work runs directly.
template <typename Work>
void KleoVarnVPresets::exclusive(Work&& work)
{
    if (m_links.engine != nullptr)
        m_links.engine->Exclusive(work);
    else
        work();
}

// Walks the live objects instead of a snapshot. A missing tree, bank or sub-bank comes out as
// null, so the caller needs a single test.
CPreset* KleoVarnVPresets::livePreset(int bank, int subBank, int preset) const
{
    if (m_links.tree == nullptr)
        return nullptr;
    CBank* b = m_links.tree->GetBankAt(bank);
    CSubBank* s = b != nullptr ? b->GetSubBankAt(subBank) : nullptr;
    return s != nullptr ? s->GetPresetAt(preset) : nullptr;
}

// Compares addresses, not names, so two presets of the same name are told apart. subBank and index
// are written only on success. The bank number is the caller's choice and may also be that of the
// "All" bank.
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

// Searches the real banks only, 0 to GetNbBank() - 1. The "All" bank lists the same presets at
// index GetNbBank() and is left out, so the answer is the place where the preset has its folder.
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
    // The "All" bank follows the real ones: with 4 real banks, 0 to 3, it is number 4.
    const int all = m_links.tree->GetNbBank();
    // The comma sets b before locateIn reads it, because locateIn searches the given bank and does
    // not report one.
    const bool found = m_bank == all ? (b = all, locateIn(preset, b, s, p)) : locateReal(preset, b, s, p);
    if (found)
    {
        m_bank = b;
        m_subBank = s;
        m_preset = p;
    }
    // Also done when the preset was not found: the indices then stay, but the list sizes may have
    // changed.
    retakeCounts();
}

// ---- queries --------------------------------------------------------------------------------

long KleoVarnVPresets::GetNbrFichiers()
{
    return m_links.tree != nullptr ? m_links.tree->GetNbrFichiers() : 0;
}

// A negative answer from the tree becomes 0, so that loops, wrap and setSelector work with an
// ordinary empty list.
long KleoVarnVPresets::GetNbrBanque(long bank)
{
    return m_links.tree != nullptr ? std::max(0, m_links.tree->GetNbrBanque(treeIndex(bank))) : 0;
}

long KleoVarnVPresets::GetNbrInstrument(long bank, long subBank)
{
    return m_links.tree != nullptr ? std::max(0, m_links.tree->GetNbrInstrument(treeIndex(bank), treeIndex(subBank))) : 0;
}

// Without a tree the text is "Error". To the caller this is a string like any other, not a failure
// signal.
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
// text must have room for kNameTextSize bytes. A longer name is cut so that the terminator still
// fits; unlike copyName, the bytes after the terminator are left as they were.
void copyText32(char* text, const std::string& name)
{
    if (text == nullptr)
        return;
    const std::size_t n = std::min<std::size_t>(name.size(), KleoVarnVPresets::kNameTextSize - 1);
    std::memcpy(text, name.data(), n);
    text[n] = '\0';
}
}  // namespace

// A negative bank stands for the current one, so -1 asks for the name of the bank in use.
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

// The preset comes first, then bank and sub-bank. Only the last two fall back to the current place
// when negative; a negative preset goes to the tree as it is.
void KleoVarnVPresets::GetNomInstrument(char* text, long preset, long bank, long subBank) const
{
    const long b = bank < 0 ? static_cast<long>(m_bank.load()) : bank;
    const long s = subBank < 0 ? static_cast<long>(m_subBank.load()) : subBank;
    copyText32(text, LectureNomInstrument(b, s, preset));
}

// A null pointer skips that level. Each buffer given must hold kNameSize bytes, as copyName fills
// the whole field.
void KleoVarnVPresets::GetNouveauxNoms(char* bank, char* subBank, char* preset)
{
    char* out[3] = {bank, subBank, preset};
    for (int i = 0; i < 3; ++i)
        if (out[i] != nullptr)
            copyName(out[i], m_newNames[i]);
}

// Sets the names the next save is to give; null leaves a level unchanged, while an empty text
// empties it. The saved names are not touched, because the save needs them to find the folders
// that are to be renamed.
void KleoVarnVPresets::SetNouveauxNoms(const char* bank, const char* subBank, const char* preset)
{
    const char* in[3] = {bank, subBank, preset};
    for (int i = 0; i < 3; ++i)
        if (in[i] != nullptr)
            copyName(m_newNames[i], in[i]);
}

// Sets the names by which refind and the save look up the place of the sound. The indices do not
// move until one of them runs.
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

// Compares whole names in one snapshot of the tree. A bank that the snapshot does not hold counts
// as having no such sub-bank. b points into the snapshot, so snap has to stay in scope during the
// search.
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
    // The range is tested before the cast below: -1 as an unsigned size would index far beyond the
    // list.
    if (b == nullptr || subBank < 0 || subBank >= static_cast<int>(b->subBanks.size()))
        return false;
    const auto& presets = b->subBanks[static_cast<std::size_t>(subBank)].presets;
    return std::any_of(presets.begin(), presets.end(), [name](const auto& p) { return p.name == name; });
}

bool KleoVarnVPresets::IsBankWritable(long bank) const
{
    return m_links.tree != nullptr && m_links.tree->IsBankWritable(treeIndex(bank));
}

// The listener is registered with the tree itself, so m_busy does not hold its notifications back:
// it hears the steps of a save or an import while this object ignores them.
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
    // The count is refreshed even when the name is null or unknown. An unknown name leaves m_bank
    // alone, which save() uses by putting -1 there first and testing whether it is still there. Of
    // two equal names the first wins.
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

// Searches the current bank only, so m_bank must be right before this is called. As with the bank,
// a name that is not found leaves the index unchanged.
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

// Needs both m_bank and m_subBank settled, which makes it the last of the three searches.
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
    // Outside a command the indices follow their names to the new positions; no sound is loaded.
    // The three handlers do the same full search, since a changed bank list also decides which
    // sub-banks and presets the lower indices address.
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
    // Only records what the caller chose: no wrapping, no selector and no load. An index out of
    // range stays so until ReadModularParameter wraps it.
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

// Moves to a place given by three numbers and loads it. Each number may lie one step outside its
// list: one past the last bank arrives at bank 0, and -1 at the last one.
void KleoVarnVPresets::SetIndicePreset(long bank, long subBank, long preset)
{
    KLEO_EXPECT_NOT_RENDER("a preset selection");
    auto guard = guardRecord();
    // Held with the record guard until the load has ended, so that the indices, the selectors and
    // the record change as one step for whoever takes the same locks.
    ScopedProcessLock hold(m_links.processLock);
    m_nbBanks = GetNbrFichiers();
    m_bank = wrap(bank, m_nbBanks);
    setSelector(kParamBankSelector, m_bank, m_nbBanks);
    // Counted after the bank is wrapped, because the sub-bank has to be wrapped against the list
    // of the bank really chosen; the preset follows its sub-bank in the same way.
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
    // The lower levels keep their numbers where the new bank has them and otherwise go to 0, not
    // to the last item: coming from sub-bank 5 into a bank of 3 gives sub-bank 0, while sub-bank 2
    // stays 2.
    if (m_subBank >= m_nbSubBanks)
        m_subBank = 0;
    m_nbPresets = GetNbrInstrument(static_cast<long>(m_bank.load()), static_cast<long>(m_subBank.load()));
    if (m_preset >= m_nbPresets)
        m_preset = 0;
    // The selectors are written after the three indices are settled, because each value is a
    // fraction of the count in the new bank.
    setSelector(kParamBankSelector, m_bank, m_nbBanks);
    setSelector(kParamSubBankSelector, m_subBank, m_nbSubBanks);
    setSelector(kParamPresetSelector, m_preset, m_nbPresets);
    ReadModularParameter();
}

void KleoVarnVPresets::SetIndiceBanque(long subBank)
{
    auto guard = guardRecord();
    // Wraps against the count stored by the last search or selection and does not ask the tree
    // again, so m_nbSubBanks must belong to the current bank.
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
    // As with the sub-bank, the stored count decides where the number wraps.
    m_preset = wrap(preset, m_nbPresets);
    setSelector(kParamPresetSelector, m_preset, m_nbPresets);
    ReadModularParameter();
}

// ---- loading --------------------------------------------------------------------------------

void KleoVarnVPresets::followLibrary()
{
    PresetTree* tree = m_links.tree;
    // Reading the library again changes the live tree, which belongs to the owner thread. A load
    // on another thread works with the tree as it is.
    if (std::this_thread::get_id() != m_owner)
        return;
    // Comes before the indices are used: a bank taken into the tree here could shift them.
    if (m_autoLoad != nullptr)
        m_autoLoad->finish(false);
    // Wrapped copies; the members keep what was chosen. ReadModularParameter wraps them
    // afterwards, against the tree as it stands once this method is done.
    const long bank = static_cast<long>(wrap(m_bank, GetNbrFichiers()));
    const long subBank = static_cast<long>(wrap(m_subBank, GetNbrBanque(bank)));
    const long preset = static_cast<long>(wrap(m_preset, GetNbrInstrument(bank, subBank)));
    // Where the preset to load lives, and whether its folders still say so: another program
    // (a file manager, a backup restored) may have put other presets under its numbers.
    int fileBank = -1, fileSubBank = -1, filePreset = -1;
    const bool located = tree->GetPresetOrigin(treeIndex(bank), treeIndex(subBank), treeIndex(preset), fileBank,
                                               fileSubBank, filePreset);
    const bool moved = located && tree->PresetMayHaveMoved(fileBank, fileSubBank, filePreset);
    // Either sign is enough to read again: the folders of this one preset no longer match, or the
    // library as a whole has changed.
    if (!moved && !tree->LibraryChanged())
        return;
    // The library changed: the indices were chosen in the tree as it was, so the preset they name
    // is found again by its names in the tree read now.
    const std::string names[3] = {LectureNomFichier(bank), LectureNomBanque(bank, subBank),
                                  LectureNomInstrument(bank, subBank, preset)};
    {
        // A notification from the reading would search by the saved names, and these still name
        // the preset loaded before. The one now wanted is found below by the names kept above.
        BusyScope busy(*this);
        PresetTree::WriteScope library(*tree, PresetTree::Target{fileBank, fileSubBank}, false);
        if (!library.reloaded())
            return;
    }
    MajIndiceFichier(names[0].c_str());
    MajIndiceBanque(names[1].c_str());
    MajIndiceInstrument(names[2].c_str());
}

// Loads the preset the indices name: follow the library, settle the indices, read the file into
// the scratch record, then replace the live record. Returns 0 when a preset was loaded and 1
// otherwise; on 1 the sound is either unchanged or, if the file could not be opened, the default
// one.
long KleoVarnVPresets::ReadModularParameter()
{
    auto guard = guardRecord();
    PresetTree* tree = m_links.tree;
    KleoVarnVParameters* params = m_links.params;
    if (tree == nullptr || params == nullptr)
        return 1;
    followLibrary();

    m_nbBanks = GetNbrFichiers();
    // Wrapped from the top down, since each count belongs to the level settled before it. The
    // indices may be out of range here after a Select call or a change of the library.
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
    // Taken before either path below changes the record, as soundLoaded at the end needs the
    // values the host saw until now.
    const IHostDisplay::HostValues before = params->hostValues();
    std::unique_ptr<CCPFileIO> file(tree->OuvrirFichierMultiPatchLecture(fileBank, fileSubBank, filePreset));
    if (file == nullptr)
    {
        // The tree lists the preset but its file cannot be opened: the default sound is set. The
        // saved names are left alone and still name the preset loaded before.
        exclusive([&] {
            if (m_links.engine != nullptr)
                m_links.engine->PanicReStart();
            params->KleoVarnVDefaut();
        });
        return 1;
    }

    char names[3][kNameSize];
    // The names are those of the list being shown: under the "All" bank names[0] is the name of
    // that bank, not of the bank the file lies in.
    copyName(names[0], tree->lectureNomFichier(bank).c_str());
    copyName(names[1], tree->lectureNomBanque(bank, subBank).c_str());
    copyName(names[2], tree->lectureNomInstrument(bank, subBank, preset).c_str());
    // New and saved names are equal after a load, so a save without a changed name goes back to
    // the same place and renames nothing.
    copyNames(m_newNames, names);
    copyNames(m_savedNames, names);

    // The file is read beside the live record, so the engine never plays a half-read sound and
    // the file is read outside the engine's exclusive section.
    ParamProgramme& scratch = *m_scratch;
    // Starts from the live record, so a field that neither the defaults nor the file sets keeps
    // its present value. The byte copies here and below need ParamProgramme to stay trivially
    // copyable.
    std::memcpy(&scratch, &record, sizeof scratch);
    // The selectors name what was settled, whoever chose it (a selecting command, a program
    // change, the instance's start), so the re-send below finds these indices again instead of
    // moving them to whatever the selectors held before.
    const int64_t settled[3][2] = {{m_bank, m_nbBanks}, {m_subBank, m_nbSubBanks}, {m_preset, m_nbPresets}};
    readPresetFile(*file, bank, subBank, preset, settled, names, scratch, true);
    // Gives the file back before the exclusive section, which should be held no longer than the
    // copy needs.
    file.reset();

    exclusive([&] {
        // The restart and the new record share one exclusive section, so the engine runs no block
        // between them.
        if (m_links.engine != nullptr)
            m_links.engine->PanicReStart();
        std::memcpy(&record, &scratch, sizeof record);
        // The order counts: upgrade works on the record as read, holdToRange limits the upgraded
        // values, and setProgram sends them on after that.
        record.upgrade();
        params->getParamManager().holdToRange(&record);
        params->setProgram(0);
    });
    // The re-send above marked every value it set: the sound is the stored preset's.
    params->setPresetClean();
    // The host is told after the exclusive section has ended and the record is complete.
    if (m_links.host != nullptr)
        m_links.host->soundLoaded(before);
    return 0;
}

// Fills scratch with one preset file; shared by the real load and by ReadPresetRecord. Defaults
// come first, then names and selectors, and the file last, so what the file holds wins. The caller
// still has to upgrade the record and hold it to range. With load false the attributes are checked
// but not added to the tree.
void KleoVarnVPresets::readPresetFile(CCPFileIO& file, int bank, int subBank, int preset,
                                      const int64_t (&settled)[3][2], const char (&names)[3][kNameSize],
                                      ParamProgramme& scratch, bool load)
{
    scratch.setToDefault();
    scratch.setOriginNames(names[0], names[1], names[2]);
    const CParamManager& manager = m_links.params->getParamManager();
    // Relies on the three selector ids following one another as bank, sub-bank, preset, in the
    // order of settled.
    for (int i = 0; i < 3; ++i)
        manager.setParameter(kParamBankSelector + i,
                             settled[i][1] > 0 ? static_cast<float>(settled[i][0]) / static_cast<float>(settled[i][1]) : 0.0f,
                             &scratch);
    PresetTextFile::Read(&file, scratch, manager, [&](const char* text) {
        int result = 0;
        // The reader gets the verdict that attributeSink leaves in result; whether the attribute
        // reached a live preset does not matter here.
        attributeSink(text, bank, subBank, preset, result, load);
        return result;
    });
    file.Close();
}

// Reads a preset into the caller's record and leaves the live record, the indices and the saved
// names alone. Indices are not wrapped: with 4 presets, number 4 fails instead of giving the
// first. On failure the record holds the defaults and the result is false, except that without
// parameters it is not touched.
bool KleoVarnVPresets::ReadPresetRecord(long bank, long subBank, long preset, ParamProgramme& record)
{
    PresetTree* tree = m_links.tree;
    KleoVarnVParameters* params = m_links.params;
    if (params == nullptr)
        return false;
    {
        // What a load starts from: the live record as it is now.
        auto guard = guardRecord();
        // The guard covers just this copy; the file is read without it, so a slow disk does not
        // hold up other users of the record.
        std::memcpy(&record, &params->getRecord(), sizeof record);
    }
    const int64_t settled[3][2] = {{bank, GetNbrFichiers()}, {subBank, GetNbrBanque(bank)}, {preset, GetNbrInstrument(bank, subBank)}};
    int fileBank = -1, fileSubBank = -1, filePreset = -1;
    const int b = treeIndex(bank), s = treeIndex(subBank), p = treeIndex(preset);
    std::unique_ptr<CCPFileIO> file;
    // treeIndex turns a number beyond int into -1, so these tests reject it before the tree is
    // asked.
    if (tree != nullptr && b >= 0 && s >= 0 && p >= 0 && bank < settled[0][1] && subBank < settled[1][1]
        && preset < settled[2][1] && tree->GetPresetOrigin(b, s, p, fileBank, fileSubBank, filePreset))
        file.reset(tree->OuvrirFichierMultiPatchLecture(fileBank, fileSubBank, filePreset));
    if (file == nullptr)
    {
        // Cleared before the defaults are set, so nothing of the live record copied above remains
        // in a failed result.
        record = ParamProgramme{};
        record.setToDefault();
        return false;
    }
    char names[3][kNameSize];
    copyName(names[0], tree->lectureNomFichier(b).c_str());
    copyName(names[1], tree->lectureNomBanque(b, s).c_str());
    copyName(names[2], tree->lectureNomInstrument(b, s, p).c_str());
    readPresetFile(*file, b, s, p, settled, names, record, false);
    // The same closing steps as a real load, so the record matches what the live one would hold;
    // nothing is sent to the engine.
    record.upgrade();
    params->getParamManager().holdToRange(&record);
    return true;
}

// Passes one attribute text from a preset file on. result receives the verdict of
// ConsiderAttribut, or 0 if the preset is no longer there; the return value tells whether a live
// preset took it.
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
    // A preset for this one check: it judges the text as a live one would and is gone on return,
    // so nothing shared is written.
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

// Called after the journal has been taken back: the old numbers name the old places only once the
// tree holds the former objects under the former names.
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

// Lists the objects by address, for comparison before and after a step. The "All" bank is left
// out, as it would list the presets a second time under other parents. The pointers are for
// identity; one from an older list may no longer be alive.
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
    // Example: a create call that adds a bank with one sub-bank and one preset gives a single
    // entry, kCreatedBank. The two tests on the parent below drop the others, while the preset
    // still goes into created.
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
        // Taken before the test of the parent, as the caller needs the new preset even when it
        // came with a new bank.
        created.push_back(const_cast<CPreset*>(static_cast<const CPreset*>(preset)));
        if (Objects::has(before.subBanks, sub))
            journal.push_back({Undo::kCreatedPreset, preset, {}});
    }
    return created;
}

// Takes one step back. The object is searched by address because its numbers may have changed
// since. If it is not found there is nothing left to do, so an entry whose object has already gone
// does no harm.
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
    // Reports the bank through its parameter: the loop variable is the caller's and stops on the
    // bank that holds the sub-bank.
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
        // A rename is journalled before it is tried, so the name may still be the old one; then
        // nothing is written.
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

// Saves the live sound under the new names, or into a newly created place if a request is set.
// Returns 0 when the file is stored; on 1 the steps taken have been undone. The work is in save();
// this method holds the library, the journal and the state around it.
long KleoVarnVPresets::WriteModularParameter()
{
    KLEO_EXPECT_NOT_RENDER("a preset save");
    // The create requests live until the end of the save that consumes them, whatever it gives.
    const bool newBank = m_newBankRequest, newSubBank = m_newSubBankRequest, newPreset = m_newPresetRequest;
    m_newBankRequest = m_newSubBankRequest = m_newPresetRequest = false;
    if (m_links.tree == nullptr || m_links.params == nullptr)
        return 1;

    // Another process or build, or another program, may have changed the library since this
    // tree was read: the scope reads it again first (it reads the names of the levels the save
    // writes from the disk), and the listener finds the sound's place by its saved names, so the
    // save lands on the preset the user means, not on an old folder number.
    PresetTree::WriteScope library(*m_links.tree, saveTarget());
    if (!library.ok())
        return 1;
    // Starts after the write scope on purpose: the reading that scope may do has to reach refind,
    // whereas the notifications of the save's own steps must not.
    BusyScope busy(*this);
    // Taken after a possible new reading of the library, so that the numbers to go back to belong
    // to the tree as it is now.
    const State before = saveState();
    std::vector<Undo> journal;
    std::string madeAgain;
    if (save(newBank, newSubBank, newPreset, journal, madeAgain) == 0)
    {
        m_links.params->setPresetClean();
        // What the user saved into was gone from the library read again: stored anew under its
        // name, and the user is told, as the library no longer holds what they last saw.
        if (library.reloaded() && !madeAgain.empty())
            UserDialogs::get().showWarning(
                "Library changed",
                juce::String::fromUTF8(("\"" + madeAgain + "\" was no longer in the library: its folders were changed "
                                        "outside this plug-in. The sound is stored under that name again.").c_str()));
        return 0;
    }
    // A failed save is taken back whole: what it created goes, what it renamed gets its old name.
    for (auto it = journal.rbegin(); it != journal.rend(); ++it)
        undo(*it);
    restoreState(before);
    return 1;
}

PresetTree::Target KleoVarnVPresets::saveTarget() const
{
    // Where step 1 of the save finds its place: the preset of origin under the "All" bank, else
    // the bank and sub-bank of the saved names.
    PresetTree::Target target;
    PresetTree* tree = m_links.tree;
    const auto snap = tree->GetSnapshot();
    int originBank, originSubBank, originPreset;
    // The "All" bank has the number right after the real ones. If its preset has no origin, the
    // search by name below decides.
    if (m_bank == static_cast<int64_t>(snap->banks.size())
        && tree->GetPresetOrigin(treeIndex(m_bank), treeIndex(m_subBank), treeIndex(m_preset), originBank,
                                 originSubBank, originPreset))
        return PresetTree::Target{originBank, originSubBank};
    char saved[3][kNameSize];
    copyNames(saved, m_savedNames);
    // The loop ends at the first match, as target.bank is then no longer negative. If the bank is
    // unknown the target stays as constructed, and save() will make that bank again.
    for (std::size_t i = 0; i < snap->banks.size() && target.bank < 0; ++i)
        if (snap->banks[i].name == saved[0])
            target.bank = static_cast<int>(i);
    if (target.bank >= 0)
    {
        const auto& subs = snap->banks[static_cast<std::size_t>(target.bank)].subBanks;
        for (std::size_t j = 0; j < subs.size() && target.subBank < 0; ++j)
            if (subs[j].name == saved[1])
                target.subBank = static_cast<int>(j);
    }
    return target;
}

// The save itself, in numbered steps. It returns 1 at the first failure and leaves indices, names
// and tree as they are at that point; the caller must then run the journal backwards and restore
// the state. madeAgain receives the name of the highest level that had to be created because it
// was gone.
long KleoVarnVPresets::save(bool newBank, bool newSubBank, bool newPreset, std::vector<Undo>& journal,
                            std::string& madeAgain)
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
    // Gives the place where something new is to be created. With an origin that is its real place
    // at this moment, searched on each call because an earlier step can have moved it; otherwise
    // it is the current indices.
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
        // The journal is filled before the result is looked at, so what a failed call left behind
        // is taken back too.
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
        // -1 marks "not found": the search leaves the index alone when no name fits. The sub-bank
        // and the preset are handled in the same way below.
        m_bank = -1;
        MajIndiceFichier(m_savedNames[0]);
        if (m_bank == -1)
        {
            madeAgain = m_savedNames[0];
            // Makes the sub-bank and the preset along with the bank, so the two searches below
            // find them and create nothing more.
            if (!tracked([&] {
                    return tree->CreerRepertoireFichier(m_savedNames[0], m_savedNames[1], m_savedNames[2], kNameSize);
                }))
                return 1;
            MajIndiceFichier(m_savedNames[0]);
            // The new names take over those of the place just made, so the renames in step 5 do
            // not ask for a different name.
            newFromSaved();
        }
        if (!newSubBank)
        {
            m_subBank = -1;
            MajIndiceBanque(m_savedNames[1]);
            if (m_subBank == -1)
            {
                if (madeAgain.empty())
                    madeAgain = m_savedNames[1];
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
                    // Kept from a higher level if one was already missing, so the message names
                    // the outermost thing that was gone.
                    if (madeAgain.empty())
                        madeAgain = m_savedNames[2];
                    int b, s;
                    if (!target(b, s) ||
                        !tracked([&] { return tree->CreerRepertoireInstrument(m_savedNames[2], b, s, kNameSize); }))
                        return 1;
                    MajIndiceInstrument(m_savedNames[2]);
                    newFromSaved();
                }
            }
        }
        // From here the saved names are the ones the user gave, and step 5 writes them to the
        // tree. With a new sub-bank or preset requested this is left to steps 3 and 4, which copy
        // the levels they create.
        if (!newSubBank && !newPreset)
            savedFromNew();
    }

    // 2 to 4. The requested new bank, sub-bank or preset, under names the tree chooses. Under the
    // "All" bank the new sub-bank or preset is made beside the preset of origin, and the save
    // goes to it.
    if (newBank)
    {
        // An empty name asks the tree to choose one. It puts its choice into the same buffers,
        // from where it goes to the saved names for the searches that follow.
        for (auto& name : m_newNames)
            std::memset(name, 0, kNameSize);
        if (!tracked([&] { return tree->CreerRepertoireFichier(m_newNames[0], m_newNames[1], m_newNames[2], kNameSize); }))
            return 1;
        savedFromNew();
        MajIndiceFichier(m_savedNames[0]);
        MajIndiceBanque(m_savedNames[1]);
        MajIndiceInstrument(m_savedNames[2]);
        // The sound now goes into the new bank, so the preset of origin under the "All" bank no
        // longer matters.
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
        // With an origin the save moves to the preset just made. It is taken from the comparison
        // of objects, as its chosen name may also exist in another bank of the "All" list.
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
    // Without an origin the indices have to name a preset of a real bank; otherwise there is
    // nothing to write to and the save fails.
    if (saved == nullptr)
    {
        int b, s, p;
        current(b, s, p);
        if (b >= tree->GetNbBank() || (saved = livePreset(b, s, p)) == nullptr)
            return 1;
    }
    auto rename = [&](Undo::Kind kind, const void* object, const char* oldName, auto&& call) -> bool {
        // Journalled before the call, for two reasons: a rename that fails half-way is still taken
        // back, and oldName is copied while the object still has that name.
        journal.push_back({kind, object, oldName});
        return call() == 0;
    };
    int b, s, p;
    // After each rename the indices are found again; they must name the preset being saved.
    auto onSaved = [&] {
        current(b, s, p);
        return b < tree->GetNbBank() && livePreset(b, s, p) == saved;
    };
    // Under the "All" bank only the sub-bank and the preset are renamed. The bank name belongs to
    // the list there, and the real bank keeps its own.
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
        // Located again because the rename of the sub-bank can have sorted the list; b, s and p
        // are also what the rename below writes to.
        if (!locateReal(saved, b, s, p) ||
            !rename(Undo::kRenamedPreset, saved, saved->GetName(),
                    [&] { return tree->EcritureNomInstrument(m_savedNames[2], b, s, p); }))
            return 1;
        copyName(m_savedNames[2], m_newNames[2]);
        // Two places from here on: the members hold the position in the "All" list, while b, s and
        // p name the real folder that the file goes to.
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
        // A new name can change the sorting: "Pads" renamed to "Bells" may move from number 3 to
        // number 0. The indices follow the preset by its address, and onSaved then confirms them
        // and refreshes b, s and p for the next rename.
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
    // Only the copy is made inside the exclusive section; the slow writing below works on it while
    // the engine goes on.
    exclusive([&] { std::memcpy(copy.get(), &params->getRecord(), sizeof(ParamProgramme)); });
    PresetTextFile::Attributes attributes;
    // The file is written anew as a whole, so the attributes held by the tree have to be handed
    // over or they would be lost. One without a value is written with an empty text.
    for (int i = 0; i < saved->GetNbAttributs(); ++i)
    {
        const CAttribut* a = saved->GetAttributAt(i);
        if (a != nullptr && a->GetAttr() != nullptr)
            attributes.emplace_back(a->GetAttr(), a->GetValue() != nullptr ? a->GetValue() : "");
    }
    char originBank[kNameSize];
    copyName(originBank, tree->lectureNomFichier(b).c_str());
    PresetTextFile::Names names;
    // Under the "All" bank m_newNames[0] is the name of that list, so the file gets the name of
    // the bank it really lies in.
    names.bank = origin != nullptr ? originBank : m_newNames[0];
    names.subBank = m_newNames[1];
    names.preset = m_newNames[2];

    std::unique_ptr<CCPFileIO> file(tree->OuvrirFichierMultiPatchEcriture(b, s, p));
    if (file == nullptr)
        return 1;
    // The file is written beside the old one and takes its place only when closed whole.
    const int written = PresetTextFile::Write(file.get(), *copy, params->getParamManager(), names, attributes);
    // Closed here and not left to the destructor, because the result of closing decides whether
    // the save succeeded.
    const int closed = file->Close();
    file.reset();
    if (written != 0 || closed != 0)
        return 1;

    // 7.
    retakeCounts();
    // Creating or renaming can have changed both numbers and counts, so the three selectors are
    // written again even if the place looks the same.
    setSelector(kParamBankSelector, m_bank, m_nbBanks);
    setSelector(kParamSubBankSelector, m_subBank, m_nbSubBanks);
    setSelector(kParamPresetSelector, m_preset, m_nbPresets);
    // Gives the live record the same names of origin that a load would set.
    params->getRecord().setOriginNames(m_newNames[0], m_newNames[1], m_newNames[2]);
    tree->RefreshBankAll();
    return 0;
}

// Stores the current sound in a new bank. The request has to be set before the call, which takes
// it and clears it.
long KleoVarnVPresets::NewFichier()
{
    m_newBankRequest = true;
    const long r = WriteModularParameter();
    // Written after a failure too: the indices have then been restored, and the selector agrees
    // with them.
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
    // Both sets of names get the bank, so step 1 of the save finds it by name and step 5 does not
    // rename it.
    copyName(m_savedNames[0], name.c_str());
    copyName(m_newNames[0], name.c_str());
    const long r = WriteModularParameter();
    setSelector(kParamSubBankSelector, m_subBank, m_nbSubBanks);
    return r;
}

// Stores the current sound as a new preset in the given sub-bank. As in NewBanque, the names of
// the levels above are set in both lists, and numbers outside the tree are refused before anything
// is changed.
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
    // Settles whether a delete may go on, and on which numbers. names must have been read before
    // the scope was opened, as they describe what the user saw. levels tells how many of them
    // count: 1 for a bank, 2 for a sub-bank, 3 for a preset. The indices are rewritten in place.
    if (!library.ok())
        return false;
    // The tree was not read again, so the numbers still mean what they meant to the caller.
    if (!library.reloaded())
        return true;
    // The indices were chosen in the tree as it was before another process or build changed the
    // library: the target is found again by its names in the tree read now. A target that is gone,
    // or whose names no longer pick one item, is left alone, and the user is told.
    auto find = [](long count, auto&& nameAt, const std::string& name, long& index) {
        long found = -1;
        for (long i = 0; i < count; ++i)
            if (nameAt(i) == name)
            {
                // A second match ends the search without a result: with two sub-banks called
                // "Bass" the name does not tell which one was meant, and a wrong guess would
                // delete the other.
                if (found >= 0)
                    return false;
                found = i;
            }
        index = found;
        return found >= 0;
    };
    // The chain stops at the first level that is missing, and each search uses the index the one
    // before it has just set. The bank search leaves out the last entry of the list, the place of
    // the "All" bank.
    const bool found =
        find(GetNbrFichiers() - 1, [&](long i) { return LectureNomFichier(i); }, names[0], bank)
        && (levels < 2 || find(GetNbrBanque(bank), [&](long j) { return LectureNomBanque(bank, j); }, names[1], subBank))
        && (levels < 3
            || find(GetNbrInstrument(bank, subBank), [&](long k) { return LectureNomInstrument(bank, subBank, k); },
                    names[2], preset));
    if (!found)
        UserDialogs::get().showWarning(
            "Unable to delete",
            juce::String::fromUTF8(("\"" + names[levels - 1] + "\" is no longer in the library as it was shown: its "
                                    "folders were changed outside this plug-in. Nothing was deleted.").c_str()));
    return found;
}

void KleoVarnVPresets::SupprimeRepertoireInstrument(long bank, long subBank, long preset)
{
    if (m_links.tree == nullptr)
        return;
    // Names and wasCurrent are taken before the scope opens: it may read the library again, after
    // which the numbers can mean other items and the current indices may have moved.
    const std::string names[3] = {LectureNomFichier(bank), LectureNomBanque(bank, subBank),
                                  LectureNomInstrument(bank, subBank, preset)};
    const bool wasCurrent = bank == m_bank && subBank == m_subBank && preset == m_preset;
    PresetTree::WriteScope library(*m_links.tree, PresetTree::Target{treeIndex(bank), treeIndex(subBank)});
    if (!holdLibrary(library, names, bank, subBank, preset, 3))
        return;
    m_links.tree->SuprimeRepertoireInstrument(treeIndex(bank), treeIndex(subBank), treeIndex(preset));
    if (wasCurrent)
    {
        // The sound's own preset is gone, so the first one of the sub-bank is loaded. If another
        // preset was deleted, the sound stays and only its number is looked up again.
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
    PresetTree::WriteScope library(*m_links.tree, PresetTree::Target{treeIndex(bank), -1});
    // holdLibrary wants a variable for the preset; with two levels it neither reads nor writes it.
    long unused = 0;
    if (!holdLibrary(library, names, bank, subBank, unused, 2))
        return;
    m_links.tree->SuprimeRepertoireBanque(treeIndex(bank), treeIndex(subBank));
    if (wasCurrent)
    {
        // Both indices are cleared before the selection, so that it loads the first preset of the
        // first sub-bank and not one under an old number.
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
    PresetTree::WriteScope library(*m_links.tree, PresetTree::Target{});
    long unusedSubBank = 0, unusedPreset = 0;
    if (!holdLibrary(library, names, bank, unusedSubBank, unusedPreset, 1))
        return;
    m_links.tree->SuprimeRepertoireFichier(treeIndex(bank));
    // Removing the current bank loads the very first preset; after the removal of another bank
    // only the number of the current one is found again by name.
    if (wasCurrent)
        SetIndicePreset(0, 0, 0);
    else
        MajIndiceFichier(m_savedNames[0]);
}

// ---- exchange files -------------------------------------------------------------------------

long KleoVarnVPresets::ImportBank(CCPFileIO* file)
{
    if (file == nullptr || m_links.tree == nullptr || m_links.product == nullptr)
        return 1;
    auto bank = std::make_unique<CBank>(m_links.product);
    // The whole file is read into a bank of its own first, so one that cannot be read leaves the
    // tree as it was.
    if (bank->ReadExchangeFile(file) != 0)
        return 1;
    return ImportParsedBank(std::move(bank));
}

// Takes over a bank that has already been read, and with it the ownership: the caller's pointer is
// empty afterwards, also when the import fails.
long KleoVarnVPresets::ImportParsedBank(std::unique_ptr<CBank> bank)
{
    if (bank == nullptr || m_links.tree == nullptr || m_links.product == nullptr)
        return 1;
    BusyScope busy(*this);
    const int r = LibraryImport::AddBank(*m_links.tree, m_links.product, std::move(bank));
    // Needed whatever the result, because the notifications of the import were ignored and its
    // banks may have shifted the numbers.
    refind();
    return r;
}

long KleoVarnVPresets::ExportBank(CCPFileIO* file)
{
    if (file == nullptr || m_links.product == nullptr)
        return 1;
    CBank bank(m_links.product);
    // The second argument gives the level to export: 0 for a bank, 1 for a sub-bank, 2 for a
    // preset. Levels below it are passed as -1. Any result other than 0 is reported as 1.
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

void KleoVarnVPresets::loadNewBanksIfNeeded()
{
    if (m_autoLoad != nullptr)
        m_autoLoad->start();
}

// Passes wait on to the auto-load and returns whether it is still under way. The library and the
// folders are looked at after that, in the same call.
bool KleoVarnVPresets::finishAutoLoad(bool wait)
{
    bool underWay = false;
    if (m_autoLoad != nullptr)
    {
        underWay = m_autoLoad->finish(wait);
        m_autoLoad->followLibrary();
    }
    followFolders();
    return underWay;
}

void KleoVarnVPresets::followFolders()
{
    // A few stats at most every kFolderLook: a host calls on its main thread many times a second.
    if (m_links.tree == nullptr || !onOwnerThread())
        return;
    // A steady clock, so that setting the system time neither blocks the next look nor brings it
    // forward.
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextFolderLook)
        return;
    // Set before the look itself: if a notification from it leads back here, the test above ends
    // that second call.
    m_nextFolderLook = now + kFolderLook;
    m_links.tree->FollowFolders();
}
