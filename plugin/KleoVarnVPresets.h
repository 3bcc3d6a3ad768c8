#pragma once

#include "IPresetSelection.h"
#include "PresetTree.h"
#include "PresetTreeListener.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BankAutoLoader;
class CBank;
class CCPFileIO;
class CPreset;
class IEngineCommands;
class IHostDisplay;
class KleoVarnVParameters;
class PluginSpecific;
struct ParamProgramme;

// The plug-in's position in the shared preset tree and every command on it: selecting and
// loading a preset, saving the current sound (into a new bank, sub-bank or preset if asked),
// deleting, importing and exporting bank exchange files, and starting and finishing the import of
// the auto-load folder's new bank files. The plug-in owns one per instance; parameter application
// reaches it through IPresetSelection, the tree through PresetTreeListener.
//
// Vocabulary of the tree: Fichier is a bank, Banque a sub-bank, Instrument a preset.
//
// State: the current indices and the counts they were last limited against; the new names (shown
// and edited by the user, written to the tree by a save) and the saved names (under which the
// sound is stored, by which the indices are found again after the tree changed); the create
// requests of the next save. Names are 24-byte texts, at most 23 characters and always ended.
//
// Threads. Commands run on the host's main thread, except the load that a MIDI program change
// starts on the audio thread, and the loads of the sound map's builder thread. A load only uses
// the tree's any-thread queries (its published snapshot) and the opening of a parameter file;
// attributes read from that file reach the live tree only on the thread that made this object
// (the main thread). The indices and counts are atomics; the names are plain bytes that every
// reader copies bounded. SetIndicePreset holds the process lock around its load, so that the
// audio callback outputs silence meanwhile; the record is rewritten inside the engine's exclusive
// section, as a chunk restore is. A save (WriteModularParameter) and a selection (SetIndicePreset)
// are for any thread but the audio thread: checked in debug builds.
class KleoVarnVPresets : public IPresetSelection, public PresetTreeListener
{
public:
    static constexpr int kNameSize = 24;      // one name field with its NUL
    static constexpr int kNameTextSize = 32;  // the buffers of GetNomFichier and its kin

    struct Links
    {
        PresetTree* tree = nullptr;
        KleoVarnVParameters* params = nullptr;
        IEngineCommands* engine = nullptr;
        std::atomic<int32_t>* processLock = nullptr;
        PluginSpecific* product = nullptr;
        IHostDisplay* host = nullptr;
        std::recursive_mutex* recordGuard = nullptr;  // see KleoVarnV
    };

    // Registers with the tree as a listener; the destructor takes it away again.
    explicit KleoVarnVPresets(const Links& links);
    ~KleoVarnVPresets() override;

    KleoVarnVPresets(const KleoVarnVPresets&) = delete;
    KleoVarnVPresets& operator=(const KleoVarnVPresets&) = delete;

    // The instance's start: indices 0, no create request, counts taken, the first preset loaded.
    long InitPresetSelection();

    // ---- queries
    long GetIndiceFichier() override { return static_cast<long>(m_bank.load()); }
    long GetIndiceBanque() override { return static_cast<long>(m_subBank.load()); }
    long GetIndiceInstrument() const { return static_cast<long>(m_preset.load()); }
    long GetNbrFichierCourant() const { return static_cast<long>(m_nbBanks.load()); }
    long GetNbrBanqueCourante() const { return static_cast<long>(m_nbSubBanks.load()); }
    long GetNbrInstrumentCourant() const { return static_cast<long>(m_nbPresets.load()); }
    // From the tree now; 0 (never negative) for what it does not hold.
    long GetNbrFichiers() override;
    long GetNbrBanque(long bank) override;
    long GetNbrInstrument(long bank, long subBank) override;

    std::string LectureNomFichier(long bank) const;
    std::string LectureNomBanque(long bank, long subBank) const;
    std::string LectureNomInstrument(long bank, long subBank, long preset) const;
    // Into a 32-byte buffer: at most 31 characters, always ended. A negative bank means the
    // current bank, a negative sub-bank the current sub-bank.
    void GetNomFichier(char* text, long bank) const;
    void GetNomBanque(char* text, long subBank, long bank) const;
    void GetNomInstrument(char* text, long preset, long bank, long subBank) const;

    // Each buffer holds 24 bytes.
    void GetNouveauxNoms(char* bank, char* subBank, char* preset) override;
    void SetNouveauxNoms(const char* bank, const char* subBank, const char* preset) override;
    void SetSavedNames(const char* bank, const char* subBank, const char* preset) override;
    void GetSavedNames(char* bank, char* subBank, char* preset) const;

    bool bankNameExists(const char* name) const;
    bool subbankNameExists(const char* name, int bank) const;
    bool presetNameExists(const char* name, int bank, int subBank) const;
    bool IsBankWritable(long bank) const;
    void AddPresetTreeListener(PresetTreeListener* listener);
    void RemovePresetTreeListener(PresetTreeListener* listener);

    // ---- selection and loading
    void SelectBank(long index, long count) override;
    void SelectSubBank(long index, long count) override;
    void SelectPreset(long index, long count) override;
    void SetIndicePreset(long bank, long subBank, long preset);
    void SetIndiceFichier(long bank);
    void SetIndiceBanque(long subBank);
    void SetIndiceInstrument(long preset);
    // 0 loaded; 1 when no preset is at the indices (nothing changes) or its file cannot be opened
    // (the engine is restarted and the record holds its defaults).
    long ReadModularParameter() override;
    // Reads the preset at the indices as a load would, into `record` instead of the live record:
    // the sound, the indices, the names and the tree stay as they are (attributes are only
    // checked). Any thread. False, `record` holding the defaults, when no preset is there or its
    // file cannot be opened.
    bool ReadPresetRecord(long bank, long subBank, long preset, ParamProgramme& record);

    // ---- saving: 0 saved; 1 failed, and then the tree, its files and the names and indices are
    // as they were before the call.
    long WriteModularParameter();
    long NewFichier();
    long NewBanque(long bank);
    long NewInstrument(long bank, long subBank);

    // ---- deleting
    void SupprimeRepertoireFichier(long bank);
    void SupprimeRepertoireBanque(long bank, long subBank);
    void SupprimeRepertoireInstrument(long bank, long subBank, long preset);

    // ---- exchange files: 0 done, 1 failed (no file given, or the file refused).
    long ImportBank(CCPFileIO* file);
    // The same for a bank already read.
    long ImportParsedBank(std::unique_ptr<CBank> bank);
    long ExportBank(CCPFileIO* file);
    long ExportSubbank(CCPFileIO* file);
    long ExportPreset(CCPFileIO* file);

    // ---- the auto-load folder's new bank files (BankAutoLoader): the start, inside the instance's
    // construction, and the finish, at the host's calls on the thread that made this object (a
    // bank written in the background joins the library there, and a library that another process
    // or build changed is read again, as is one whose folders another program changed:
    // PresetTree::FollowFolders, at most every kFolderLook). wait: first lets the background
    // writing end, and waits for the library's lock. Answers whether an import is still under way.
    static constexpr std::chrono::milliseconds kFolderLook{100};
    void loadNewBanksIfNeeded();
    bool finishAutoLoad(bool wait);
    BankAutoLoader* autoLoader() { return m_autoLoad.get(); }
    // Whether the calling thread is the one that made this object (the host's main thread).
    bool onOwnerThread() const { return std::this_thread::get_id() == m_owner; }

    // ---- finding an index again by name
    void MajIndiceFichier(const char* name);
    void MajIndiceBanque(const char* name);
    void MajIndiceInstrument(const char* name);

    // ---- tree listener: each finds the bank, sub-bank and preset again by the saved names.
    void BankListChanged() override;
    void SubBankListChanged() override;
    void PresetListChanged() override;

    PresetTree* GetPresetTree() const { return m_links.tree; }
    PluginSpecific* GetPluginSpecific() const { return m_links.product; }

private:
    struct State;
    struct Undo;
    struct Objects;
    class BusyScope;

    int treeIndex(int64_t index) const;
    static int64_t wrap(int64_t index, int64_t count);
    void setSelector(int id, int64_t index, int64_t count);
    void retakeCounts();
    void refind();
    template <typename Work>
    void exclusive(Work&& work);
    // Holds the instance's guard of whole-record rewrites (nothing without one).
    std::unique_lock<std::recursive_mutex> guardRecord() const;

    // Holds the library for a delete addressed by index; when the scope had to read the tree
    // again, finds the target (its first levels of names) anew. False: leave it alone.
    bool holdLibrary(PresetTree::WriteScope& library, const std::string names[3], long& bank, long& subBank,
                     long& preset, int levels);
    // On the main thread, before a load: when another tree changed the library, or the preset's
    // folders no longer say what the tree says, reads it again and finds the preset the current
    // indices named by its names.
    void followLibrary();
    void followFolders();
    // The levels a save writes (PresetTree::WriteScope), by the saved names or the preset of
    // origin.
    PresetTree::Target saveTarget() const;
    CPreset* livePreset(int bank, int subBank, int preset) const;
    bool locateReal(const CPreset* preset, int& bank, int& subBank, int& index) const;
    bool locateIn(const CPreset* preset, int bank, int& subBank, int& index) const;
    void relocate(const CPreset* preset);

    State saveState() const;
    void restoreState(const State& state);
    Objects collect() const;
    std::vector<CPreset*> journalCreations(const Objects& before, std::vector<Undo>& journal) const;
    void undo(const Undo& entry);
    // madeAgain: the name of the first level step 1 had to create again (empty when none).
    long save(bool newBank, bool newSubBank, bool newPreset, std::vector<Undo>& journal, std::string& madeAgain);

    // Fills `scratch` (the record to start from) from an open preset file: defaults, the origin
    // names, the selectors at their settled index and count, then the file's values; closes it.
    // A load may add the file's attributes to the live tree, a read beside the instance never.
    void readPresetFile(CCPFileIO& file, int bank, int subBank, int preset, const int64_t (&settled)[3][2],
                        const char (&names)[3][kNameSize], ParamProgramme& scratch, bool load);
    bool attributeSink(const char* text, int bank, int subBank, int preset, int& result, bool load = true);

    Links m_links;
    std::thread::id m_owner;
    std::unique_ptr<ParamProgramme> m_scratch;  // a load reads its file here, then copies it over

    std::atomic<int64_t> m_bank{0}, m_subBank{0}, m_preset{0};
    std::atomic<int64_t> m_nbBanks{0}, m_nbSubBanks{0}, m_nbPresets{0};
    char m_newNames[3][kNameSize] = {};
    char m_savedNames[3][kNameSize] = {};
    bool m_newBankRequest = false;
    bool m_newSubBankRequest = false;
    bool m_newPresetRequest = false;
    int m_busy = 0;  // a save or an import is rewriting the tree: the listener waits for its end
    std::chrono::steady_clock::time_point m_nextFolderLook{};

    std::unique_ptr<BankAutoLoader> m_autoLoad;  // null without a tree or a product record
};
