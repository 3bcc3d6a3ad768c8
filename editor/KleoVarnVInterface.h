#pragma once

#include "InstrumentInterface.h"
#include "ParamRegistry.h"

class AMidiLearnWindow;
class ISoundMapSupport;
struct AKMessageQueueItem;
class ControlMapClient;
class KleoVarnV;
class KleoVarnVGuiInterface;
class KleoVarnVPresets;

// The product's instrument facade: everything of the editor reaches the plug-in instance through
// it. It keeps the toolkit's forwarding and adds the learn window's range pseudo-parameters (253
// and 254), the learn commands on the instance's control-map client, the knob mode by host, the
// preset-tree, file and motion-recorder operations the toolbar and the panels call by name.
//
// The preset mark: after an operation that loads a preset, or stores one successfully, the
// linked GUI facade is told the current preset is clean. A store that failed, a cancelled dialog,
// an import (it loads nothing) or a refused deletion leave the mark as it was.
//
// Thread: the editor's thread.
class KleoVarnVInterface : public InstrumentInterface
{
public:
    // Ids that live only between this facade and the learn window: the range being learnt.
    static constexpr int kLearnMin = kParamLearnMin;
    static constexpr int kLearnMax = kParamLearnMax;

    explicit KleoVarnVInterface(KleoVarnV* plugin);
    // A learn window still open goes with the facade (the editor closes it while its panels live).
    ~KleoVarnVInterface() override;

    // ---- parameters --------------------------------------------------------------------------------
    void setParameter(int id, float value) override;
    float getParameter(int id) override;
    void getMultiParameter(int id, float& value, bool& several) override;

    // ---- MIDI learn -----------------------------------------------------------------------------------
    void assignControl(Type type, int number, int id) override;
    void clearControl(int id) override;
    Type getControlType(int id) override;
    int getControlId(int id) override;
    void setControlMin(float value) override;
    void setControlMax(float value) override;
    float getControlMin(Type type, int number, int id) override;
    float getControlMax(Type type, int number, int id) override;
    bool isLearningControl() override;
    void startLearningControl(int id) override;
    void stopLearningControl(int id) override;
    // The learn window, owned by the facade: one at a time; closing hides it by name, stops the
    // learn and deletes it.
    void openLearnWindow(AAssignableComponent* control, int id) override;
    void openLearnWindow(APanel* panel, CPoint where, int id) override;
    void closeLearnWindow() override;

    // 2 (linear drag) under hosts that drag knobs their own way, else the host's VST knob mode.
    int getKnobMode() override;

    virtual ControlMapClient* getControlMapClient();
    using InstrumentInterface::sendNoteOff;
    using InstrumentInterface::sendNoteOn;
    virtual void sendNoteOn(int note, int velocity);
    virtual void sendNoteOff(int note);

    // ---- presets (toolbar) ------------------------------------------------------------------------------
    // The plug-in's status: 0 stored (the mark is cleared), else the mark stays.
    long WriteModularParameter();
    // Stores the current preset; the plug-in's status as WriteModularParameter's.
    long save();
    void SetIndicePreset(long bank, long subBank, long preset);
    void incrementPreset();
    void decrementPreset();
    // The current sound stored into a new bank, a new subbank of a bank or a new preset of a
    // subbank; the plug-in's status as save's.
    long createBank();
    long createSubBank(int bank);
    long createPreset(int bank, int subBank);
    // The status of the store that ends it, as save's.
    long saveAs(int bank, int subBank, int preset);
    void deletePreset(int bank, int subBank, int preset);
    void deleteSubbank(int bank, int subBank);
    void deleteBank(int bank);
    void importBank();
    void exportPreset();
    void exportSubbank();
    void exportBank();

    long ReadModularParameter();
    bool IsBankWritable(long bank);
    long GetNbrInstrument(long bank, long subBank);
    long GetNbrBanque(long bank);
    long GetNbrFichier();
    bool bankNameExists(const char* name);
    bool subbankNameExists(const char* name, int bank);
    bool presetNameExists(const char* name, int bank, int subBank);
    long GetIndiceInstrument();
    long GetIndiceBanque();
    long GetIndiceFichier();
    void SetIndiceInstrument(long index);
    void SetIndiceBanque(long index);
    void SetIndiceFichier(long index);
    long GetNbrInstrumentCourant();
    long GetNbrBanqueCourante();
    long GetNbrFichierCourant();
    // 32-byte buffers: at most 31 characters, always ended.
    void GetNomInstrument(char* text, long preset, long bank, long subBank);
    void GetNomBanque(char* text, long subBank, long bank);
    void GetNomFichier(char* text, long bank);
    // 24-byte buffers.
    void GetNouveauxNoms(char* bank, char* subBank, char* preset);
    void SetNouveauxNoms(const char* bank, const char* subBank, const char* preset);
    void AddPresetTreeListener(class PresetTreeListener* listener);
    void RemovePresetTreeListener(class PresetTreeListener* listener);
    void SupprimeRepertoireInstrument(long bank, long subBank, long preset);
    void SupprimeRepertoireBanque(long bank, long subBank);
    void SupprimeRepertoireFichier(long bank);
    long NewInstrument(long bank, long subBank);
    long NewBanque(long bank);
    long NewFichier();
    void TransformIndexGeneralToIndex(long id, long* index, long* type, long* base);

    // ---- editor and engine state --------------------------------------------------------------------------
    void setGuiPage(int page);
    int getGuiPage();
    // The instance's modified mark of its current preset (see KleoVarnVParameters).
    bool isPresetModified();
    bool GetEtatOverload();
    long getMidiActive();
    // The engine's own motion-recorder locators (0..3 start, 4..7 end): a stopped recording's end.
    float GetLocator(int index);
    // One engine message for the editor (a recording started or stopped); false when none.
    bool DequeueEditorEvent(AKMessageQueueItem& item);
    // Arms the first motion recorder that holds no curve.
    void autoRecordAutomation();
    // The plug-in's sound-map interface, or null without a plug-in.
    ISoundMapSupport* getSoundMapSupport();
    // The maker's standalone host (vendor "VelmontStandalone").
    bool isRunningStandalone();
    long GetEtatAutomationRecord(int curve);
    bool GetFormantPointRadius(float* radius);
    bool GetFormantPointPos(int index, float* x, float* y);
    float* GetCurve(int curve);
    int GetNbPointPerCurve();
    float* GetLocatorsHandler();
    void setLocatorHandler(float* locators);
    void SetCurve(long curve, float* points);
    float GetAutomationQuant(long curve);
    long GetTrackingActif(int track);
    long GetTrackingPos(int track, long& position);
    long getEtatNote(long note);
    bool isRunningDXI();
    bool isRunningFL4();
    void setFormantParameter(int, float) {}
    void restoreAfterModal() {}

    KleoVarnV* getKleoVarnV() const { return kleo; }
    AMidiLearnWindow* getLearnWindow() const { return learnWindow; }

private:
    KleoVarnVPresets* presets() const;
    // The preset is clean: the GUI facade tells the toolbar.
    void clean();
    template <typename Export>
    void exportWith(const char* name, Export&& exportTo);

    KleoVarnV* kleo = nullptr;
    AMidiLearnWindow* learnWindow = nullptr;
};
