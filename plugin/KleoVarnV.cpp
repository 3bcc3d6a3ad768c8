// The instance's life (construction and destruction in their order, the process-wide tree,
// instance count and GUI library), its identity towards the host, the vendor calls with the test
// interface, host detection, and the navigation forwarding.
#include "KleoVarnV.h"

#include "AEffGUIEditor.h"
#include "ControlMapClient.h"
#include "IKleoVarnVEdit.h"
#include "IParameterEditor.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVPresets.h"
#include "KleoVarnVVariant.h"
#include "PluginDataDirectory.h"
#include "PluginGuiLibrary.h"
#include "PluginSpecific.h"
#include "PresetTree.h"
#include "Singleton.h"
#include "ThreadContract.h"
#include "VstText.h"
#include "juce_kleoPreferencesManagerImplementation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace
{
using Preferences = juce_kleoPreferencesManagerImplementation;

// ---- process-wide state -------------------------------------------------------------------------
// Guarded by instanceLock(): the one preset tree, the product record it was built with (kept
// alive as long as the tree, whichever instance made it), and the count of live instances.
struct ProcessState
{
    PresetTree* tree = nullptr;
    std::shared_ptr<PluginSpecific> treeProduct;
    int instances = 0;
    // The GUI library the first instance started; the last one stops the same.
    const PluginGuiLibrary* gui = nullptr;
};

// The lock is created on first use, so an instance built during static initialisation of the
// host still finds it.
std::mutex& instanceLock()
{
    static std::mutex lock;
    return lock;
}

ProcessState& processState()
{
    static ProcessState state;
    return state;
}

std::atomic<int> g_failAfter{0};
std::atomic<KleoVarnV::EditorFactory> g_editorFactory{nullptr};

// The start preset: the last bank (the tree's merged "All" bank), its second sub-bank, the
// seventieth preset; an index the tree does not have is replaced when the preset is read.
constexpr long kStartSubBank = 1;
constexpr long kStartPreset = 69;

// Longest test-interface name looked at; a longer host text is cut.
constexpr std::size_t kTestNameCapacity = 256;

// A text handed over by pointer from the host: bounded, terminated, and empty for null.
struct HostText
{
    char text[kTestNameCapacity] = {};
    explicit HostText(const void* ptr) { kleo::vst::copyText(text, sizeof text, static_cast<const char*>(ptr)); }
};

VstIntPtr floatBits(float f)
{
    std::int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return static_cast<VstIntPtr>(bits);  // widened with its sign
}

float floatFromLowBits(VstIntPtr value)
{
    const auto bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Truncation toward zero of a float that may be anything a host sends; a value that carries no
// integer (not finite, or beyond the int range) gives `otherwise`.
bool truncates(float v, int& out)
{
    if (!std::isfinite(v) || std::fabs(v) >= 2147483520.0f)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool writeName(char* text, const char* name)
{
    if (text == nullptr)
        return false;
    kleo::vst::copyText(text, kVstMaxVendorStrLen, name);
    return true;
}
} // namespace

// ---- construction and destruction ----------------------------------------------------------------

KleoVarnV::KleoVarnV(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kPrograms, kHostParameters),
      m_controls(std::make_unique<ControlManager>(this))
{
    KleoVarnVParameters::Links links;
    links.engine = &m_engineCommands;
    links.host = this;
    links.presets = this;
    links.process = this;
    links.controlMap = this;
    links.processLock = processLockCounter();
    links.recordGuard = &m_recordGuard;
    m_params = std::make_unique<KleoVarnVParameters>(links);

    // Whatever goes wrong from here on leaves a half-built instance that says so; the entry then
    // destroys it, and teardown undoes exactly the steps that were taken.
    try
    {
        construct();
    }
    catch (...)
    {
        setOutOfMemory(true);
    }
}

KleoVarnV::~KleoVarnV()
{
    teardown();
}

void KleoVarnV::setEditorFactory(EditorFactory factory)
{
    g_editorFactory.store(factory, std::memory_order_release);
}

void KleoVarnV::failConstructionAfter(ConstructionStep step)
{
    g_failAfter.store(static_cast<int>(step), std::memory_order_relaxed);
}

void KleoVarnV::faultPoint(ConstructionStep step)
{
    if (g_failAfter.load(std::memory_order_relaxed) == static_cast<int>(step))
        throw std::bad_alloc();
}

void KleoVarnV::construct()
{
    // Product record and data folder.
    m_product = std::make_shared<PluginSpecific>(PluginSpecific::makeProductRecord());
    const juce::File dataFolder = getPluginDataDirectory(*m_product);

    // Control mapping: the process-wide repository reads the configuration folder once; the
    // instance starts with the default configuration, if there is one.
    {
        auto repository = ControlMapClient::Repository::getInstance();
        if (repository != nullptr && dataFolder != juce::File())
            repository->init(dataFolder.getChildFile(juce::String::fromUTF8(m_product->controlFolder.c_str())));
        if (auto def = ControlMapClient::getDefault())
            m_controls->getControlMapClient().load(def->getName());
    }
    faultPoint(ConstructionStep::kControlMapping);

    // The shared tree: the first instance starts the GUI library and builds it.
    const PluginGuiLibrary* gui = nullptr;
    {
        std::lock_guard<std::mutex> hold(instanceLock());
        ProcessState& state = processState();
        if (state.tree == nullptr)
        {
            const PluginGuiLibrary* starting = PluginGuiLibrary::handed();
            if (starting != nullptr)
                starting->start();
            try
            {
                // The tree may close a gap in the folders at its first walk: the sound map's
                // cache follows from the start.
                state.tree = new PresetTree(m_product.get(), presetsMovedHandler());
            }
            catch (...)
            {
                if (starting != nullptr)
                    starting->stop();
                throw;
            }
            state.treeProduct = m_product;
            state.gui = starting;
        }
        gui = state.gui;
        m_tree = state.tree;
        ++state.instances;
        m_registered = true;
    }
    faultPoint(ConstructionStep::kSharedTree);

    KleoVarnVPresets::Links presetLinks;
    presetLinks.tree = m_tree;
    presetLinks.params = m_params.get();
    presetLinks.engine = &m_engineCommands;
    presetLinks.processLock = processLockCounter();
    presetLinks.recordGuard = &m_recordGuard;
    presetLinks.product = m_product.get();
    presetLinks.host = this;
    m_presets = std::make_unique<KleoVarnVPresets>(presetLinks);

    KleoVarnVSoundMap::Links mapLinks;
    mapLinks.params = m_params.get();
    mapLinks.presets = m_presets.get();
    mapLinks.engine = &m_engineCommands;
    mapLinks.recordGuard = &m_recordGuard;
    mapLinks.product = m_product.get();
    setLinks(mapLinks);

    if (m_tree->GetNbSessions() == 1)
        m_tree->CheckRootDir();
    faultPoint(ConstructionStep::kNavigation);

    // The preferences store is created here, outside the instance lock; its creation is safe
    // against two constructors at once.
    Singleton<Preferences>::getInstance()->setPreferenceFile(PluginDataDirectory::getPreferencesFile());
    faultPoint(ConstructionStep::kPreferences);

    // The editor comes from the factory the shared object installed (the plug-in core does not
    // depend on the editor). Without a factory the instance has no editor and declares none.
    if (EditorFactory make = g_editorFactory.load(std::memory_order_acquire))
    {
        AEffEditor* made = make(*this);
        if (made == nullptr)
        {
            setOutOfMemory(true);
            return;
        }
        setEditor(made);
        // The host's GUI thread becomes the GUI library's message thread while the editor is open.
        if (gui != nullptr)
            setEditorEventLoop(&gui->editorEventLoop());
    }
    faultPoint(ConstructionStep::kEditor);

    m_presets->loadNewBanksIfNeeded();
    faultPoint(ConstructionStep::kAutoLoad);

    // Program record: listening on every channel and at the first preset until a preset says
    // otherwise.
    ParamProgramme& record = m_params->getRecord();
    record.CANAL_MIDI = 0.0f;
    record.bankSelector = record.subBankSelector = record.presetSelector = 0.0f;

    if (audioMaster != nullptr)
    {
        setNumInputs(kChannels);
        setNumOutputs(kChannels);
        canProcessReplacing(true);
        hasVu(false);
        hasClip(false);
        canMono(true);
        programsAreChunks(true);
        // The instrument and effect builds differ only in these and in their names.
        isSynth(kleoVarnVBuild().synth);
        setUniqueID(kleoVarnVBuild().uniqueId);
    }

    if (!initProcess())
    {
        setOutOfMemory(true);
        return;
    }
    faultPoint(ConstructionStep::kEngine);
    m_selectedChannel.store(15, std::memory_order_relaxed);

    curProgram = 0;
    // The engine follows the plug-in's locator table from the first preset on.
    m_engine.SetLocatorTable(m_params->GetLocatorsHandler());
    m_presets->InitPresetSelection();
    selectStartPreset();

    m_params->SetAutomationCurves();
    m_started.store(true, std::memory_order_release);
}

void KleoVarnV::setSelectorWord(int id, long index, long count)
{
    const float value = count > 0 ? static_cast<float>(index) / static_cast<float>(count) : 0.0f;
    m_params->getParamManager().setParameter(id, value, &m_params->getRecord());
}

void KleoVarnV::finishAutoLoad()
{
    if (m_presets != nullptr)
        m_presets->finishAutoLoad(false);
}

VstIntPtr KleoVarnV::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Any call on the host's main thread: banks the auto-load wrote in the background join the
    // library, and a library that another process or build changed is read again.
    if (m_presets != nullptr && m_presets->onOwnerThread())
    {
        m_presets->finishAutoLoad(false);
        // Not inside an audio callback (an offline host renders on its main thread).
        if (m_startPending.load(std::memory_order_acquire) && !kleo::threads::onRenderThread())
            takeLateStartPreset();
    }
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

// The factory bank may come after the instance: its import runs in the background while another
// process holds the library. An instance that still stands on the sound it started with, as it
// started, then moves to its build's own; a restored session, a load, a morph or an edit keep
// what they made.
void KleoVarnV::takeLateStartPreset()
{
    if (m_params->isPresetModified())
    {
        m_startPending.store(false, std::memory_order_release);
        return;
    }
    const std::uint64_t generation = m_tree->GetSnapshot()->generation;
    if (generation == m_startGeneration)
        return;
    m_startGeneration = generation;
    long bank = 0, subBank = 0, preset = 0;
    if (!findFactoryPreset(kleoVarnVBuild().startPreset, bank, subBank, preset))
        return;
    m_startPending.store(false, std::memory_order_release);
    m_presets->SetIndicePreset(bank, subBank, preset);
    if (IKleoVarnVEdit* edit = getKleoEditor())
        edit->programChanged();
}

bool KleoVarnV::findFactoryPreset(const char* name, long& bank, long& subBank, long& preset) const
{
    if (name == nullptr || m_tree == nullptr)
        return false;
    const auto snap = m_tree->GetSnapshot();
    for (std::size_t b = 0; b < snap->banks.size(); ++b)
    {
        if (snap->banks[b].user)
            continue;
        const auto& subs = snap->banks[b].subBanks;
        for (std::size_t s = 0; s < subs.size(); ++s)
            for (std::size_t p = 0; p < subs[s].presets.size(); ++p)
                if (subs[s].presets[p].name == name)
                {
                    bank = static_cast<long>(b);
                    subBank = static_cast<long>(s);
                    preset = static_cast<long>(p);
                    return true;
                }
    }
    return false;
}

void KleoVarnV::selectStartPreset()
{
    const long banks = m_presets->GetNbrFichiers();
    // The build's own start sound where the factory bank has it; else the library's start
    // preset, and the build's own sound once the factory bank arrives (takeLateStartPreset).
    long bank = banks - 1, subBank = kStartSubBank, preset = kStartPreset;
    const char* own = kleoVarnVBuild().startPreset;
    const bool found = findFactoryPreset(own, bank, subBank, preset);
    m_startPending.store(own != nullptr && !found, std::memory_order_release);
    if (m_startPending.load(std::memory_order_relaxed))
        m_startGeneration = m_tree->GetSnapshot()->generation;
    const long subBanks = m_presets->GetNbrBanque(bank);
    const long presets = m_presets->GetNbrInstrument(bank, subBank);
    m_presets->SelectBank(bank, banks);
    m_presets->SelectSubBank(subBank, subBanks);
    m_presets->SelectPreset(preset, presets);
    setSelectorWord(kParamBankSelector, bank, banks);
    setSelectorWord(kParamSubBankSelector, subBank, subBanks);
    setSelectorWord(kParamPresetSelector, preset, presets);
    // With no preset to read (a fresh machine: no data folder content) the engine would keep
    // its own start values, every mixer level 0 among them; the record's defaults are sent
    // instead, so the instance plays its default sound.
    if (m_presets->ReadModularParameter() != 0)
        m_params->setProgram(0);
}

void KleoVarnV::teardown()
{
    // Work of the sound map still running on a thread of its own (a map rebuild) ends first,
    // joined, while everything it reaches is still here.
    endBackgroundWork();

    // Everything that uses the GUI library goes before the library stops: the editor, the
    // navigation (a tree listener), the control mapping (whose last client writes the
    // configurations), the preferences store and the tree itself.
    if (m_params != nullptr)
        m_params->setEditor(nullptr);
    m_engine.SetLocatorTable(nullptr);
    KleoVarnVSoundMap::setEditor(nullptr);
    AudioEffect::setEditor(nullptr);

    m_presets.reset();
    setLinks(KleoVarnVSoundMap::Links{});

    // The engine plays the curves inside the record: it ends before the record goes.
    m_engineReady.store(false, std::memory_order_release);
    m_engine.Fin();

    m_controls.reset();

    if (m_registered)
    {
        std::lock_guard<std::mutex> hold(instanceLock());
        ProcessState& state = processState();
        m_registered = false;
        if (--state.instances <= 0)
        {
            state.instances = 0;
            if (state.tree != nullptr)
            {
                state.tree->ClearAll();
                delete state.tree;  // writes the tree cache
                state.tree = nullptr;
            }
            state.treeProduct.reset();
            Singleton<Preferences>::deleteInstance();
            if (state.gui != nullptr)
                state.gui->stop();
            state.gui = nullptr;
        }
    }
    m_tree = nullptr;
    // The record of the instance that built the tree lives on with the tree (the shared
    // pointer above); every other record goes with its instance.
    m_product.reset();
}

PresetTree* KleoVarnV::getSharedPresetTree()
{
    std::lock_guard<std::mutex> hold(instanceLock());
    return processState().tree;
}

int KleoVarnV::getLiveInstanceCount()
{
    std::lock_guard<std::mutex> hold(instanceLock());
    return processState().instances;
}

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    if (audioMaster == nullptr || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    KleoVarnV* effect = nullptr;
    try
    {
        effect = new KleoVarnV(audioMaster);
    }
    catch (...)
    {
        return nullptr;  // what was built is already destroyed
    }
    if (effect->isOutOfMemory())
    {
        delete effect;
        return nullptr;
    }
    return effect;
}

// ---- identity ----------------------------------------------------------------------------------------

bool KleoVarnV::getEffectName(char* name)
{
    return writeName(name, kleoVarnVBuild().effectName);
}

bool KleoVarnV::getProductString(char* text)
{
    return writeName(text, kleoVarnVBuild().effectName);
}

bool KleoVarnV::getVendorString(char* text)
{
    return writeName(text, kVendor);
}

VstInt32 KleoVarnV::getVendorVersion()
{
    return kVendorVersion;
}

VstPlugCategory KleoVarnV::getPlugCategory()
{
    return static_cast<VstPlugCategory>(kleoVarnVBuild().category);
}

VstInt32 KleoVarnV::canDo(char* text)
{
    if (text == nullptr)
        return -1;
    for (const char* capability : {"receiveVstEvents", "receiveVstMidiEvent", "midiProgramNames", "1in2out"})
        if (std::strcmp(text, capability) == 0)
            return 1;
    return -1;
}

float KleoVarnV::getVu()
{
    return 0.5f;
}

void KleoVarnV::getParameterLabel(VstInt32, char* label)
{
    kleo::vst::copyText(label, kTextCapacity, " ");
}

void KleoVarnV::getParameterDisplay(VstInt32, char* text)
{
    kleo::vst::copyText(text, kTextCapacity, "");
}

void KleoVarnV::getParameterName(VstInt32 index, char* text)
{
    m_params->getParameterNameFromHost(index, text, kTextCapacity);
}

void KleoVarnV::getProgramName(char* name)
{
    m_params->getProgramName(name, kTextCapacity);
}

void KleoVarnV::setProgramName(char* name)
{
    m_params->setProgramName(name);
}

VstInt32 KleoVarnV::getChunk(void** data, bool isPreset)
{
    return static_cast<VstInt32>(m_params->getChunk(data, isPreset));
}

VstInt32 KleoVarnV::setChunk(void* data, VstInt32 byteSize, bool isPreset)
{
    std::lock_guard<std::recursive_mutex> guard(m_recordGuard);
    m_startPending.store(false, std::memory_order_release);
    const auto result = static_cast<VstInt32>(m_params->setChunk(data, byteSize, isPreset));
    // Parameter changes that came while the record was rewritten land after it, even when no
    // block follows.
    applyDeferredParameters();
    // A host sends its controls around the chunk, before it as Ardour 7.3 does (when they differ
    // from the sound the instance held), or after it: the mark comes from the sound restored,
    // against the stored preset that it names; without one there is nothing to mark.
    ParamProgramme stored{};
    const bool found = m_presets != nullptr &&
                       m_presets->ReadPresetRecord(m_presets->GetIndiceFichier(), m_presets->GetIndiceBanque(),
                                                   m_presets->GetIndiceInstrument(), stored);
    m_params->markAgainst(found ? &stored : nullptr);
    if (IKleoVarnVEdit* edit = getKleoEditor())
        edit->programChanged();
    return result;
}

void KleoVarnV::setChunk(const ParamProgramme& chunk)
{
    // A morph puts the blend in place at once, the user's own change.
    const HostValues before = m_params->hostValues();
    KleoVarnVSoundMap::setChunk(chunk);
    soundLoaded(before);
}

void KleoVarnV::setEditor(AEffEditor* newEditor)
{
    AudioEffect::setEditor(newEditor);
    KleoVarnVSoundMap::setEditor(getKleoEditor());
    if (m_params != nullptr)
        m_params->setEditor(dynamic_cast<IParameterEditor*>(newEditor));
}

// ---- vendor calls and the test interface ----------------------------------------------------------

VstIntPtr KleoVarnV::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (index == kCodeStCA && editor != nullptr)
    {
        if (value != kCodeWheel)
            return 0;
        return editor->onWheel(std::isfinite(opt) ? opt : 0.0f) ? 1 : 0;
    }
    if (index != kCodeVelX)
        return 0;

    int option = 0;
    if (!truncates(opt, option))
        return 0;
    switch (option)
    {
    case 0:
        return 2;
    case 5:
        return setSkin(static_cast<long>(value));
    case -1:
        return kVelXProtocolId;
    case 10:
        return floatBits(getTestParameter(HostText(ptr).text));
    case 11:
    {
        const float f = floatFromLowBits(value);
        setTestParameter(HostText(ptr).text, f);
        int answer = 0;
        return truncates(f, answer) ? answer : 0;
    }
    case 12:
        return getNextPresetID(static_cast<int>(value));
    case 13:
        loadPreset(static_cast<int>(value));
        return 0;
    case 14:
    {
        const std::string name = getPresetName(static_cast<int>(value));
        if (ptr != nullptr)
        {
            // The host's buffer is 32 bytes: the name is cut to 31 characters so that it always
            // ends inside the buffer, and the rest is zero bytes.
            char* out = static_cast<char*>(ptr);
            std::memset(out, 0, kPresetNameBytes);
            std::memcpy(out, name.data(), std::min<std::size_t>(name.size(), kPresetNameBytes - 1));
        }
        return 0;
    }
    case 15:
        return floatBits(invokeFunction(HostText(ptr).text, floatFromLowBits(value)));
    default:
        return 0;
    }
}

long KleoVarnV::setSkin(long skin)
{
    Singleton<Preferences>::getInstance()->setPrefValue("skin", juce::String(static_cast<juce::int64>(skin)));
    if (IKleoVarnVEdit* edit = getKleoEditor())
        edit->skinChanged();
    return 0;
}

float KleoVarnV::getTestParameter(const char*)
{
    return 0.0f;
}

int KleoVarnV::setTestParameter(const char* name, float value)
{
    // Nothing is stored; the one name below is a seam for reproducible renders in tests.
    if (name != nullptr && std::strcmp(name, kRandomSeedName) == 0)
    {
        std::int32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        CKleo::ExclusiveSection hold(m_engine);
        m_engine.SeedRandomSource(bits, bits ^ 0x5A5A5A5A);
    }
    return 1;
}

float KleoVarnV::invokeFunction(const char* name, float value)
{
    int whole = 0;
    if (truncates(value, whole) && whole == 1)
    {
        std::printf("\n Fonction Vendor Specific, invoke Function :fVal=%f PtrArg =%s", static_cast<double>(value),
                    name != nullptr ? name : "");
        std::fflush(stdout);
        return 0.0f;
    }
    return value;
}

int KleoVarnV::getNextPresetID(int presetId)
{
    return KleoVarnVSoundMap::getNextPresetID(presetId);
}

void KleoVarnV::loadPreset(int presetId)
{
    KleoVarnVSoundMap::loadPreset(presetId);
}

std::string KleoVarnV::getPresetName(int presetId)
{
    return KleoVarnVSoundMap::getPresetName(presetId);
}

// ---- host detection ---------------------------------------------------------------------------------

namespace
{
bool vendorIs(KleoVarnV& plugin, const char* name)
{
    char text[kVstMaxVendorStrLen] = {};
    plugin.getHostVendorString(text);
    return std::strcmp(text, name) == 0;
}
} // namespace

bool KleoVarnV::isRunningAudioUnit()
{
    return vendorIs(*this, kAudioUnitVendor);
}

bool KleoVarnV::isRunningMAS()
{
    return vendorIs(*this, "DigitalPerformer");
}

bool KleoVarnV::isRunningRTAS()
{
    return vendorIs(*this, "ProTools");
}

bool KleoVarnV::isRunningDXI()
{
    return vendorIs(*this, "FXpansion Audio");
}

bool KleoVarnV::isRunningLogic()
{
    char text[kVstMaxProductStrLen] = {};
    getHostProductString(text);
    return text[0] == '\0' || std::strncmp(text, "Logic", 5) == 0;
}

bool KleoVarnV::isRunningFL4()
{
    return false;
}

bool KleoVarnV::getHostVendorString(char* text)
{
    return AudioEffectX::getHostVendorString(text);
}

bool KleoVarnV::sizeWindow(int width, int height)
{
    return AudioEffectX::sizeWindow(width, height);
}

// The host knows parameters 0 to 47 only: a gesture on an internal id (a switch, a menu, the
// learn range) would name an index it does not have.
bool KleoVarnV::beginEdit(int id)
{
    return id >= 0 && id < CParamManager::kHostParameters && AudioEffect::beginEdit(id);
}

bool KleoVarnV::endEdit(int id)
{
    return id >= 0 && id < CParamManager::kHostParameters && AudioEffect::endEdit(id);
}

// A host that takes the display request reads every parameter again (Qtractor 0.9 does, and
// keeps no edit of its own for it). One that does not (Ardour 7.3 answers 0 and only marks its
// session changed; its generic controls follow an automate call alone) is told of each parameter
// the load moved, once. Ardour takes those calls on its audio thread only: the VST base holds the
// ones made elsewhere for the next block, and sends the ones a MIDI program change makes on the
// audio thread at once.
void KleoVarnV::soundLoaded(const HostValues& before)
{
    if (!m_started.load(std::memory_order_acquire))
        return;
    m_startPending.store(false, std::memory_order_release);
    if (AudioEffectX::updateDisplay())
        return;
    for (int i = 0; i < kHostParameters; ++i)
    {
        const float now = m_params->getParameter(i);
        const float was = before[static_cast<std::size_t>(i)];
        if (std::memcmp(&now, &was, sizeof now) != 0)
            notifyAutomated(i, now);
    }
}

void KleoVarnV::notifyAutomated(int index, float value)
{
    callHostEdit(audioMasterAutomate, index, value);
}

PluginSpecific* KleoVarnV::getPluginSpecific()
{
    return m_product.get();
}

// ---- own operations the host does not reach ---------------------------------------------------------

void KleoVarnV::setProgram(long program)
{
    m_params->setProgram(program);
}

void KleoVarnV::setBlockSize(long size)
{
    if (size >= 0 && size <= std::numeric_limits<VstInt32>::max())
        AudioEffect::setBlockSize(static_cast<VstInt32>(size));
    m_blockSizeSeen = size;
}

bool KleoVarnV::getOutputProperties(long, VstPinProperties*)
{
    return false;
}

bool KleoVarnV::getProgramNameIndexed(long category, long index, char* text)
{
    return m_params->getProgramNameIndexed(category, index, text) != 0;
}

bool KleoVarnV::copyProgram(long destination)
{
    return m_params->copyProgram(destination) != 0;
}

long KleoVarnV::getMidiProgramName(long, MidiProgramName*)
{
    return 0;
}

long KleoVarnV::getCurrentMidiProgram(long, MidiProgramName*)
{
    return -1;
}

long KleoVarnV::getMidiProgramCategory(long, MidiProgramCategory*)
{
    return 0;
}

bool KleoVarnV::hasMidiProgramsChanged(long)
{
    return false;
}

bool KleoVarnV::getMidiKeyName(long, MidiKeyName*)
{
    return false;
}

// ---- preset tree listener and navigation forwarding ----------------------------------------------------

void KleoVarnV::BankListChanged()
{
    if (m_presets != nullptr)
        m_presets->BankListChanged();
}

void KleoVarnV::SubBankListChanged()
{
    if (m_presets != nullptr)
        m_presets->SubBankListChanged();
}

void KleoVarnV::PresetListChanged()
{
    if (m_presets != nullptr)
        m_presets->PresetListChanged();
}

long KleoVarnV::GetNbrFichiers()
{
    return m_presets != nullptr ? m_presets->GetNbrFichiers() : 0;
}

long KleoVarnV::GetNbrBanque(long bank)
{
    return m_presets != nullptr ? m_presets->GetNbrBanque(bank) : 0;
}

long KleoVarnV::GetNbrInstrument(long bank, long subBank)
{
    return m_presets != nullptr ? m_presets->GetNbrInstrument(bank, subBank) : 0;
}

long KleoVarnV::GetIndiceFichier()
{
    return m_presets != nullptr ? m_presets->GetIndiceFichier() : 0;
}

long KleoVarnV::GetIndiceBanque()
{
    return m_presets != nullptr ? m_presets->GetIndiceBanque() : 0;
}

void KleoVarnV::SelectBank(long index, long count)
{
    if (m_presets != nullptr)
        m_presets->SelectBank(index, count);
}

void KleoVarnV::SelectSubBank(long index, long count)
{
    if (m_presets != nullptr)
        m_presets->SelectSubBank(index, count);
}

void KleoVarnV::SelectPreset(long index, long count)
{
    if (m_presets != nullptr)
        m_presets->SelectPreset(index, count);
}

long KleoVarnV::ReadModularParameter()
{
    return m_presets != nullptr ? m_presets->ReadModularParameter() : 1;
}

void KleoVarnV::GetNouveauxNoms(char* bank, char* subBank, char* preset)
{
    if (m_presets != nullptr)
        m_presets->GetNouveauxNoms(bank, subBank, preset);
}

void KleoVarnV::SetNouveauxNoms(const char* bank, const char* subBank, const char* preset)
{
    if (m_presets != nullptr)
        m_presets->SetNouveauxNoms(bank, subBank, preset);
}

void KleoVarnV::SetSavedNames(const char* bank, const char* subBank, const char* preset)
{
    if (m_presets != nullptr)
        m_presets->SetSavedNames(bank, subBank, preset);
}

// ---- control-map configuration of the record -----------------------------------------------------------

bool KleoVarnV::GetCurrentConfigId(int* id)
{
    if (id == nullptr || m_controls == nullptr)
        return false;
    const auto current = m_controls->getControlMapClient().getCurrent();
    if (current == nullptr)
        return false;
    *id = current->getId();
    return true;
}

bool KleoVarnV::GetDefaultConfigId(int* id)
{
    if (id == nullptr)
        return false;
    const auto def = ControlMapClient::getDefault();
    if (def == nullptr)
        return false;
    *id = def->getId();
    return true;
}

void KleoVarnV::LoadConfig(int id)
{
    if (m_controls == nullptr)
        return;
    try
    {
        m_controls->getControlMapClient().load(id);
    }
    catch (...)
    {
        // An id that names no configuration keeps the current one.
    }
}
