/*
 * Stands between the editor's widgets and one plug-in instance: widget calls become calls on the
 * instance, its controller map or its preset store. Parameter, learn and note calls go straight to
 * the instance and need one, while preset calls first fetch the store and fall back to a neutral
 * answer without it. The preset operations add rules of their own, such as limits on deletion and
 * the choice between overwriting and creating, and afterwards tell the GUI facade that the preset
 * is unmodified. The facade also owns the MIDI learn window and keeps at most one open.
 */
#include "KleoVarnVInterface.h"

#include "AEffGUIEditor.h"
#include "AMidiLearnWindow.h"
#include "CCPFileIO.h"
#include "ControlMapClient.h"
#include "KleoVarnV.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVParameters.h"
#include "KleoVarnVPresets.h"
#include "PluginSpecific.h"

#include <cstring>
#include <memory>

// The base gets the plug-in as its general interface, while kleo keeps the concrete type so that
// later calls need no cast back. Null is accepted here, but methods that use kleo without a test
// must not be called then.
KleoVarnVInterface::KleoVarnVInterface(KleoVarnV* plugin)
    : InstrumentInterface(plugin != nullptr ? static_cast<VstInstInterface*>(plugin) : nullptr), kleo(plugin)
{
}

KleoVarnVPresets* KleoVarnVInterface::presets() const
{
    // One null result covers both cases, no plug-in and no store, so callers need a single check.
    return kleo != nullptr ? kleo->getPresets() : nullptr;
}

void KleoVarnVInterface::clean()
{
    // The mark is cleared through the GUI facade, which passes it to its listener if it has one.
    // With no GUI facade, or one of another type, nothing happens. The instance's own modified
    // flag, read by isPresetModified, is not touched here.
    if (auto* gui = dynamic_cast<KleoVarnVGuiInterface*>(guiInterface))
        gui->presetClean();
}

// ---- parameters ------------------------------------------------------------------------------------------

void KleoVarnVInterface::setParameter(int id, float value)
{
    // The automated VST call also informs the host, so a knob movement can be recorded. The two
    // learn ids take this path too, and then set the range of the controller being learnt.
    kleo->setParameterAutomated(id, value);
    if (id == kLearnMin)
        kleo->setControlMin(value);
    else if (id == kLearnMax)
        kleo->setControlMax(value);
}

float KleoVarnVInterface::getParameter(int id)
{
    // The learn ids have no stored value to read; it is looked up through the parameter being
    // learnt. If that is parameter 5, bound to controller 74, kLearnMin answers
    // getControlMin(type, 74, 5).
    if (id == kLearnMin || id == kLearnMax)
    {
        ControlMapClient& client = kleo->getControlMapClient();
        const int learnt = client.getLearntParameter();
        const Type type = client.getControlType(learnt);
        const int control = client.getControlId(learnt);
        return id == kLearnMin ? kleo->getControlMin(type, control, learnt)
                               : kleo->getControlMax(type, control, learnt);
    }
    return kleo->getParameter(id);
}

void KleoVarnVInterface::getMultiParameter(int id, float& value, bool& several)
{
    // One facade serves one instance, so an id has a single value and several is never true.
    value = kleo->getParameter(id);
    several = false;
}

// ---- MIDI learn ------------------------------------------------------------------------------------------------

void KleoVarnVInterface::assignControl(Type type, int number, int id)
{
    // Changes to an assignment go through the plug-in, whereas its type and number are read
    // directly from the controller map.
    kleo->assignControl(type, number, id);
}

void KleoVarnVInterface::clearControl(int id)
{
    kleo->clearControl(id);
}

InstrumentInterface::Type KleoVarnVInterface::getControlType(int id)
{
    return kleo->getControlMapClient().getControlType(id);
}

int KleoVarnVInterface::getControlId(int id)
{
    return kleo->getControlMapClient().getControlId(id);
}

void KleoVarnVInterface::setControlMin(float value)
{
    // The same call that setParameter makes for kLearnMin, so a slider in the learn window and a
    // direct caller end in the same place.
    kleo->setControlMin(value);
}

void KleoVarnVInterface::setControlMax(float value)
{
    kleo->setControlMax(value);
}

float KleoVarnVInterface::getControlMin(Type type, int number, int id)
{
    // Unlike the setter, the reader names the controller and the parameter, so it can ask about a
    // pair that is not being learnt.
    return kleo->getControlMin(type, number, id);
}

float KleoVarnVInterface::getControlMax(Type type, int number, int id)
{
    return kleo->getControlMax(type, number, id);
}

bool KleoVarnVInterface::isLearningControl()
{
    return kleo->isLearningControl();
}

void KleoVarnVInterface::startLearningControl(int id)
{
    // The target is set before learning is switched on, so learning never starts with the previous
    // parameter still selected. Calling this again while learning simply moves the target.
    ControlMapClient& client = kleo->getControlMapClient();
    client.setLearntParameter(id);
    client.setLearning(true);
}

void KleoVarnVInterface::stopLearningControl(int)
{
    // The id is ignored because the map has one learning switch, whatever parameter was selected.
    kleo->getControlMapClient().setLearning(false);
}

KleoVarnVInterface::~KleoVarnVInterface()
{
    if (learnWindow != nullptr)
    {
        // The panels it was shown on are gone by now.
        learnWindow->setContainer(nullptr);
        // With the container cleared first, the close inside has no deleted panel to reach.
        closeLearnWindow();
    }
}

void KleoVarnVInterface::openLearnWindow(AAssignableComponent* control, int id)
{
    // Closing first keeps one window at a time; otherwise the pointer to the earlier one would be
    // overwritten and the window never deleted. The new window receives the two learn ids, so its
    // values travel through setParameter and getParameter above.
    closeLearnWindow();
    learnWindow = AMidiLearnWindow::open(this, control, id, kLearnMin, kLearnMax);
}

void KleoVarnVInterface::openLearnWindow(APanel* panel, CPoint where, int id)
{
    // Same rule as for a control, but the window is placed at a point on a panel.
    closeLearnWindow();
    learnWindow = AMidiLearnWindow::open(this, panel, where, id, kLearnMin, kLearnMax);
}

void KleoVarnVInterface::closeLearnWindow()
{
    // The facade owns the window: hidden by name (a window shown meanwhile stays), the learn
    // stopped, then deleted, which takes its sliders' registrations along.
    AMidiLearnWindow* window = learnWindow;
    // Having no window is normal, since both open methods call this every time.
    if (window == nullptr)
        return;
    // Cleared before the window is closed and deleted, so a call that comes back here meanwhile
    // finds null and cannot delete it twice.
    learnWindow = nullptr;
    window->close();
    delete window;
}

int KleoVarnVInterface::getKnobMode()
{
    // Hosts that drag every knob linearly themselves, asked in this order.
    if (kleo->isRunningDXI() || kleo->isRunningRTAS() || kleo->isRunningMAS() || kleo->isRunningFL4() ||
        kleo->isRunningLogic() || kleo->isRunningAudioUnit())
        return 2;
    // Other hosts choose the mode through the editor. VST counts 0 as circular, 1 as relative
    // circular and 2 as linear, so without an editor knobs turn in circles.
    if (AEffGUIEditor* editor = kleo->getAudioGuiEditor())
        return static_cast<int>(editor->getKnobMode());
    return 0;
}

ControlMapClient* KleoVarnVInterface::getControlMapClient()
{
    return kleo != nullptr ? &kleo->getControlMapClient() : nullptr;
}

void KleoVarnVInterface::sendNoteOn(int note, int velocity)
{
    // Note on and note off share one call and differ by velocity: sendNoteOn(60, 0) does exactly
    // what sendNoteOff(60) does.
    kleo->TraitEvenement(note, velocity, -1);
}

void KleoVarnVInterface::sendNoteOff(int note)
{
    kleo->TraitEvenement(note, 0, -1);
}

// ---- presets --------------------------------------------------------------------------------------------------

long KleoVarnVInterface::WriteModularParameter()
{
    KleoVarnVPresets* p = presets();
    // Zero means success throughout the preset calls, so a missing store answers 1 and the mark
    // stays.
    const long status = p != nullptr ? p->WriteModularParameter() : 1;
    if (status == 0)
        clean();
    return status;
}

long KleoVarnVInterface::save()
{
    // A store that failed keeps the mark: the sound on disk is not the one shown.
    return WriteModularParameter();
}

void KleoVarnVInterface::SetIndicePreset(long bank, long subBank, long preset)
{
    if (KleoVarnVPresets* p = presets())
    {
        // The whole position is selected in one call and the mark cleared after it, because the
        // sound shown is now the selected preset's.
        p->SetIndicePreset(bank, subBank, preset);
        clean();
    }
}

void KleoVarnVInterface::incrementPreset()
{
    KleoVarnVPresets* p = presets();
    if (p == nullptr)
        return;
    const long next = p->GetIndiceInstrument() + 1;
    // No wrap at the end: with 8 presets, index 6 moves to 7, but at 7 the next would be 8 and
    // nothing changes, the mark included.
    if (next < p->GetNbrInstrumentCourant())
    {
        p->SetIndiceInstrument(next);
        clean();
    }
}

void KleoVarnVInterface::decrementPreset()
{
    KleoVarnVPresets* p = presets();
    if (p == nullptr)
        return;
    const long index = p->GetIndiceInstrument();
    // Index 0 stays where it is, the counterpart of the stop at the upper end.
    if (index > 0)
    {
        p->SetIndiceInstrument(index - 1);
        clean();
    }
}

long KleoVarnVInterface::createBank()
{
    KleoVarnVPresets* p = presets();
    if (p == nullptr)
        return 1;
    const long r = p->NewFichier();
    // A failed creation leaves the mark alone, since the edited sound has not found a new place;
    // the two creators below follow the same rule.
    if (r == 0)
        clean();
    return r;
}

long KleoVarnVInterface::createSubBank(int bank)
{
    KleoVarnVPresets* p = presets();
    if (p == nullptr)
        return 1;
    const long r = p->NewBanque(bank);
    if (r == 0)
        clean();
    return r;
}

long KleoVarnVInterface::createPreset(int bank, int subBank)
{
    KleoVarnVPresets* p = presets();
    if (p == nullptr)
        return 1;
    const long r = p->NewInstrument(bank, subBank);
    if (r == 0)
        clean();
    return r;
}

long KleoVarnVInterface::saveAs(int bank, int subBank, int preset)
{
    KleoVarnVPresets* p = presets();
    if (p == nullptr)
        return 1;
    // An index at or past the count asks for a new entry. With 3 banks, bank 3 creates one, while
    // bank 1 with a sub-bank index equal to its count creates a sub-bank there. The test runs from
    // bank inwards because the inner counts only mean something for a bank that exists.
    if (bank >= p->GetNbrFichiers())
    {
        createBank();
    }
    else if (subBank >= p->GetNbrBanque(bank))
    {
        createSubBank(bank);
    }
    else if (preset < p->GetNbrInstrument(bank, subBank))
    {
        // The target becomes the current preset without being read: the edited sound stays and
        // the store below writes it over the target, under the target's own names.
        p->SelectBank(bank, p->GetNbrFichiers());
        // Selection goes from bank to sub-bank to preset, each one inside the level chosen before
        // it.
        p->SelectSubBank(subBank, p->GetNbrBanque(bank));
        p->SelectPreset(preset, p->GetNbrInstrument(bank, subBank));
        // Held as strings so that the pointers stay valid through both calls that set the names.
        const std::string names[3] = {p->LectureNomFichier(bank), p->LectureNomBanque(bank, subBank),
                                      p->LectureNomInstrument(bank, subBank, preset)};
        p->SetNouveauxNoms(names[0].c_str(), names[1].c_str(), names[2].c_str());
        p->SetSavedNames(names[0].c_str(), names[1].c_str(), names[2].c_str());
    }
    else
    {
        createPreset(bank, subBank);
    }
    // All four paths end in this store, and its status is the one the caller receives.
    return WriteModularParameter();
}

void KleoVarnVInterface::deletePreset(int bank, int subBank, int preset)
{
    KleoVarnVPresets* p = presets();
    // A sub-bank must keep at least one preset, so deletion needs two or more. These checks live
    // here; SupprimeRepertoireInstrument further down passes straight to the store.
    if (p == nullptr || !p->IsBankWritable(bank) || p->GetNbrInstrument(bank, subBank) < 2)
        return;
    p->SupprimeRepertoireInstrument(bank, subBank, preset);
    clean();
}

void KleoVarnVInterface::deleteSubbank(int bank, int subBank)
{
    KleoVarnVPresets* p = presets();
    // The same limit one level up: the only sub-bank of a bank stays.
    if (p == nullptr || !p->IsBankWritable(bank) || p->GetNbrBanque(bank) < 2)
        return;
    p->SupprimeRepertoireBanque(bank, subBank);
    clean();
}

void KleoVarnVInterface::deleteBank(int bank)
{
    KleoVarnVPresets* p = presets();
    if (p == nullptr || !p->IsBankWritable(bank))
        return;
    // Factory banks can never go, nor the last user bank.
    int writable = 0;
    // The count stops at two because more does not change the answer. With 40 banks of which 30
    // and 35 are writable, the loop ends after 35.
    const long banks = p->GetNbrFichiers();
    for (long b = 0; b < banks && writable < 2; ++b)
        writable += p->IsBankWritable(b) ? 1 : 0;
    if (writable < 2)
        return;
    p->SupprimeRepertoireFichier(bank);
    clean();
}

void KleoVarnVInterface::importBank()
{
    KleoVarnVPresets* p = presets();
    if (p == nullptr)
        return;
    // A store was found, so kleo is known to be set from here on. The file object is owned here
    // and freed on every return; the store only borrows it during the import.
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(kleo->getPluginSpecific()));
    if (io == nullptr)
        return;
    // The imported bank joins the tree; no preset is loaded, so the mark stays as it is.
    if (io->OpenWithFileDialog(kleo, nullptr, nullptr, nullptr) == 0)
        p->ImportBank(io.get());
}

template <typename Export>
void KleoVarnVInterface::exportWith(const char* name, Export&& exportTo)
{
    // The file object lives for this call only, so the export function must finish with the
    // pointer before it returns.
    std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(kleo->getPluginSpecific()));
    if (io == nullptr)
        return;
    const PluginSpecific* product = kleo->getPluginSpecific();
    const char* extension = product != nullptr ? product->extension.c_str() : "";
    // The export runs only when the dialog reports success; a cancelled dialog writes nothing.
    if (io->NewWithFileDialog(name, extension, nullptr) == 0)
        exportTo(io.get());
    io->Close();
}

void KleoVarnVInterface::exportPreset()
{
    KleoVarnVPresets* p = presets();
    if (p == nullptr)
        return;
    // Zeroed so that the dialog gets a terminated, empty name if the store writes none.
    char name[256] = {};
    // The arguments go preset, bank, sub-bank, not from outer to inner as in createPreset.
    p->GetNomInstrument(name, p->GetIndiceInstrument(), p->GetIndiceFichier(), p->GetIndiceBanque());
    exportWith(name, [p](CCPFileIO* io) { p->ExportPreset(io); });
}

void KleoVarnVInterface::exportSubbank()
{
    KleoVarnVPresets* p = presets();
    if (p == nullptr)
        return;
    char name[256] = {};
    // Here the sub-bank comes first and its bank second.
    p->GetNomBanque(name, p->GetIndiceBanque(), p->GetIndiceFichier());
    exportWith(name, [p](CCPFileIO* io) { p->ExportSubbank(io); });
}

void KleoVarnVInterface::exportBank()
{
    KleoVarnVPresets* p = presets();
    if (p == nullptr)
        return;
    char name[256] = {};
    p->GetNomFichier(name, p->GetIndiceFichier());
    exportWith(name, [p](CCPFileIO* io) { p->ExportBank(io); });
}

// ---- plain forwarders ----------------------------------------------------------------------------------------

long KleoVarnVInterface::ReadModularParameter()
{
    // The forwarders below fetch the store on each call and keep no copy of its state, so they
    // follow whatever the store holds at that moment.
    return presets() != nullptr ? presets()->ReadModularParameter() : 1;
}

bool KleoVarnVInterface::IsBankWritable(long bank)
{
    return presets() != nullptr && presets()->IsBankWritable(bank);
}

long KleoVarnVInterface::GetNbrInstrument(long bank, long subBank)
{
    // A count of 0 without a store makes a caller's loop over the tree run zero times.
    return presets() != nullptr ? presets()->GetNbrInstrument(bank, subBank) : 0;
}

long KleoVarnVInterface::GetNbrBanque(long bank)
{
    return presets() != nullptr ? presets()->GetNbrBanque(bank) : 0;
}

long KleoVarnVInterface::GetNbrFichier()
{
    return presets() != nullptr ? presets()->GetNbrFichiers() : 0;
}

bool KleoVarnVInterface::bankNameExists(const char* name)
{
    // Without a store no name is taken, so the three name checks answer false.
    return presets() != nullptr && presets()->bankNameExists(name);
}

bool KleoVarnVInterface::subbankNameExists(const char* name, int bank)
{
    return presets() != nullptr && presets()->subbankNameExists(name, bank);
}

bool KleoVarnVInterface::presetNameExists(const char* name, int bank, int subBank)
{
    return presets() != nullptr && presets()->presetNameExists(name, bank, subBank);
}

long KleoVarnVInterface::GetIndiceInstrument()
{
    // 0 is also a valid index, so a caller has to look at the counts to tell an empty tree from
    // the first entry.
    return presets() != nullptr ? presets()->GetIndiceInstrument() : 0;
}

long KleoVarnVInterface::GetIndiceBanque()
{
    return presets() != nullptr ? presets()->GetIndiceBanque() : 0;
}

long KleoVarnVInterface::GetIndiceFichier()
{
    return presets() != nullptr ? presets()->GetIndiceFichier() : 0;
}

void KleoVarnVInterface::SetIndiceInstrument(long index)
{
    // The plain index setters leave the toolbar's mark as it is; SetIndicePreset, incrementPreset
    // and decrementPreset also clear it.
    if (presets() != nullptr)
        presets()->SetIndiceInstrument(index);
}

void KleoVarnVInterface::SetIndiceBanque(long index)
{
    if (presets() != nullptr)
        presets()->SetIndiceBanque(index);
}

void KleoVarnVInterface::SetIndiceFichier(long index)
{
    if (presets() != nullptr)
        presets()->SetIndiceFichier(index);
}

long KleoVarnVInterface::GetNbrInstrumentCourant()
{
    return presets() != nullptr ? presets()->GetNbrInstrumentCourant() : 0;
}

long KleoVarnVInterface::GetNbrBanqueCourante()
{
    return presets() != nullptr ? presets()->GetNbrBanqueCourante() : 0;
}

long KleoVarnVInterface::GetNbrFichierCourant()
{
    return presets() != nullptr ? presets()->GetNbrFichierCourant() : 0;
}

void KleoVarnVInterface::GetNomInstrument(char* text, long preset, long bank, long subBank)
{
    // Without a store the text is left untouched, so the caller must have initialised the buffer.
    // The same holds for the other name readers.
    if (presets() != nullptr)
        presets()->GetNomInstrument(text, preset, bank, subBank);
}

void KleoVarnVInterface::GetNomBanque(char* text, long subBank, long bank)
{
    if (presets() != nullptr)
        presets()->GetNomBanque(text, subBank, bank);
}

void KleoVarnVInterface::GetNomFichier(char* text, long bank)
{
    if (presets() != nullptr)
        presets()->GetNomFichier(text, bank);
}

void KleoVarnVInterface::GetNouveauxNoms(char* bank, char* subBank, char* preset)
{
    if (presets() != nullptr)
        presets()->GetNouveauxNoms(bank, subBank, preset);
}

void KleoVarnVInterface::SetNouveauxNoms(const char* bank, const char* subBank, const char* preset)
{
    if (presets() != nullptr)
        presets()->SetNouveauxNoms(bank, subBank, preset);
}

void KleoVarnVInterface::AddPresetTreeListener(PresetTreeListener* listener)
{
    // Listeners are registered with the store and not held here, so one that was added has to be
    // removed before it is destroyed.
    if (presets() != nullptr)
        presets()->AddPresetTreeListener(listener);
}

void KleoVarnVInterface::RemovePresetTreeListener(PresetTreeListener* listener)
{
    if (presets() != nullptr)
        presets()->RemovePresetTreeListener(listener);
}

void KleoVarnVInterface::SupprimeRepertoireInstrument(long bank, long subBank, long preset)
{
    if (presets() != nullptr)
        presets()->SupprimeRepertoireInstrument(bank, subBank, preset);
}

void KleoVarnVInterface::SupprimeRepertoireBanque(long bank, long subBank)
{
    if (presets() != nullptr)
        presets()->SupprimeRepertoireBanque(bank, subBank);
}

void KleoVarnVInterface::SupprimeRepertoireFichier(long bank)
{
    if (presets() != nullptr)
        presets()->SupprimeRepertoireFichier(bank);
}

long KleoVarnVInterface::NewInstrument(long bank, long subBank)
{
    // Creates without touching the mark; createPreset is the variant that clears it on success.
    return presets() != nullptr ? presets()->NewInstrument(bank, subBank) : 1;
}

long KleoVarnVInterface::NewBanque(long bank)
{
    return presets() != nullptr ? presets()->NewBanque(bank) : 1;
}

long KleoVarnVInterface::NewFichier()
{
    return presets() != nullptr ? presets()->NewFichier() : 1;
}

void KleoVarnVInterface::TransformIndexGeneralToIndex(long id, long* index, long* type, long* base)
{
    // Works without a plug-in, since the mapping is a static function; the three results come back
    // through the pointers.
    KleoVarnVParameters::TransformIndexGeneralToIndex(id, index, type, base);
}

// ---- editor and engine state ----------------------------------------------------------------------------------

void KleoVarnVInterface::setGuiPage(int page)
{
    // Only records the page in the plug-in. The visible switch is made by the GUI facade's
    // setPage, whose getPage reads this value back.
    kleo->setGuiPage(page);
}

int KleoVarnVInterface::getGuiPage()
{
    return kleo != nullptr ? kleo->getGuiPage() : 0;
}

bool KleoVarnVInterface::isPresetModified()
{
    // The GUI facade asks this before it marks a preset, to tell a real edit from a value sent
    // again unchanged.
    return kleo != nullptr && kleo->getParameters().isPresetModified();
}

bool KleoVarnVInterface::GetEtatOverload()
{
    return kleo->GetEtatOverload() != 0;
}

long KleoVarnVInterface::getMidiActive()
{
    return kleo->GetEtatMidi();
}

float KleoVarnVInterface::GetLocator(int index)
{
    // Valid indices are 0 to 7; index 8, a negative one or a missing plug-in answers 0.
    return kleo != nullptr && index >= 0 && index < 8 ? kleo->GetLocator(index) : 0.0f;
}

bool KleoVarnVInterface::DequeueEditorEvent(AKMessageQueueItem& item)
{
    return kleo != nullptr && kleo->DequeueEditorEvent(item);
}

void KleoVarnVInterface::autoRecordAutomation()
{
    if (kleo != nullptr)
        kleo->autoRecordAutomation();
}

ISoundMapSupport* KleoVarnVInterface::getSoundMapSupport()
{
    // The plug-in itself implements the interface, so a null plug-in gives a null result.
    return kleo;
}

bool KleoVarnVInterface::isRunningStandalone()
{
    if (kleo == nullptr)
        return false;
    // Zeroed so that a host which supplies no vendor text compares as different. The match is
    // exact, including upper and lower case.
    char vendor[kVstMaxVendorStrLen] = {};
    kleo->getHostVendorString(vendor);
    return std::strcmp(vendor, "VelmontStandalone") == 0;
}

long KleoVarnVInterface::GetEtatAutomationRecord(int curve)
{
    return static_cast<long>(kleo->GetEtatAutomationRecord(curve));
}

bool KleoVarnVInterface::GetFormantPointRadius(float* radius)
{
    return kleo->GetFormantPointRadius(radius);
}

bool KleoVarnVInterface::GetFormantPointPos(int index, float* x, float* y)
{
    return kleo->GetFormantPointPos(index, x, y);
}

float* KleoVarnVInterface::GetCurve(int curve)
{
    // The plug-in's pointer is handed on without a copy, and the curve number is not checked here.
    return kleo->GetCurve(curve);
}

int KleoVarnVInterface::GetNbPointPerCurve()
{
    return kleo->GetNbPointPerCurve();
}

float* KleoVarnVInterface::GetLocatorsHandler()
{
    return kleo->GetLocatorsHandler();
}

void KleoVarnVInterface::setLocatorHandler(float* locators)
{
    kleo->setLocatorHandler(locators);
}

void KleoVarnVInterface::SetCurve(long curve, float* points)
{
    kleo->SetCurve(curve, points);
}

float KleoVarnVInterface::GetAutomationQuant(long curve)
{
    return kleo->GetAutomationQuant(curve);
}

long KleoVarnVInterface::GetTrackingActif(int track)
{
    return kleo->GetTrackingActif(track);
}

long KleoVarnVInterface::GetTrackingPos(int track, long& position)
{
    // Two results: the return value and the position, which comes back through the reference.
    return kleo->GetTrackingPos(track, position);
}

long KleoVarnVInterface::getEtatNote(long note)
{
    return kleo->GetEtatNote(note);
}

bool KleoVarnVInterface::isRunningDXI()
{
    // One of the host checks that getKnobMode also makes, directly on the plug-in.
    return kleo->isRunningDXI();
}

bool KleoVarnVInterface::isRunningFL4()
{
    return kleo->isRunningFL4();
}
