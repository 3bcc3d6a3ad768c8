#pragma once

#include "AParameterReceptor.h"
#include "CControlListener.h"
#include "CViewContainer.h"
#include "KleoVarnVPresetModifListener.h"
#include "LearnMenuSupport.h"
#include "LearnMenuSupportListener.h"
#include "PageChangedListener.h"
#include "PresetTreeListener.h"
#include "SMToolbarSupport.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

class CKickButton;
class CMovieBitmap;
class COnOffButton;
class COptionMenu;
class CTextEdit;
class CTooltipSupport;
class KleoVarnVGuiInterface;
class KleoVarnVInterface;
namespace kleo::editor
{
struct BarMenu;
}

// The 31-pixel strip at the top of the editor: the preset names with renaming, the hierarchical
// bank, sub-bank, preset and Save-As menus, previous/next, import and export; the voice settings
// (MIDI channel, polyphony, note priority); the on/off switches of five sections, the motion
// recorder's record button, the sound-map button, the MIDI-assignment controls, the MIDI lamp
// and the Open/Close Panel button. It lies in the editor's frame beside the widget frame host and
// reaches the plug-in only through the two facades.
//
// Thread: the editor's (message) thread. The plug-in's notifications from other threads (a MIDI
// program change, automated section switches) reach it only through the editor's mailbox,
// applied on this thread; its state changes otherwise only in the editor's idle, its commands
// and the facades' callbacks.
class KleoVarnVBar : public CViewContainer,
                     public CControlListener,
                     public AParameterReceptor,
                     public PresetTreeListener,
                     public KleoVarnVPresetModifListener,
                     public PageChangedListener,
                     public SMToolbarSupport,
                     public LearnMenuSupportListener
{
public:
    // Record button states: idle, waiting (lamp lit, lamp dark), recording.
    enum MRState
    {
        kIdle = 0,
        kWaitingLit = 1,
        kWaitingDark = 2,
        kRecording = 3,
    };
    // A stored name is 24 bytes: 23 characters.
    static constexpr int kMaxNameLength = 23;
    static constexpr long kMidiLampHoldMs = 500;
    static constexpr long kRecordLitMs = 300;
    static constexpr long kRecordDarkMs = 200;

    KleoVarnVBar(const CRect& rect, CFrame* frame, CBitmap* background, KleoVarnVInterface* instrument,
                 KleoVarnVGuiInterface* gui);
    ~KleoVarnVBar() override;

    KleoVarnVBar(const KleoVarnVBar&) = delete;
    KleoVarnVBar& operator=(const KleoVarnVBar&) = delete;

    // ---- LearnMenuSupportListener ---------------------------------------------------------------
    void closeLearnWindow() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // Every editor idle, on the message thread (checked in debug builds).
    virtual void idle();
    void presetModified(int id) override;
    void presetClean() override;
    void valueChanged(CControl* control) override;
    void setParameter(int id, float value) override;
    void setHighlight(float) override {}
    void BankListChanged() override { rebuildRequest = true; }
    void SubBankListChanged() override { rebuildRequest = true; }
    void PresetListChanged() override { rebuildRequest = true; }
    void pageChanged(int page) override;
    void removePresetBrowser() override;
    void processWindowVisibilityChanged(juce::DocumentWindow* window) override;

    // The current preset changed in the plug-in: the mark becomes the instance's (a load cleared
    // it), the next idle shows the preset.
    void programChanged();

    void buildMenuBanks();
    void updatePresetDisplay();
    // The naming rule: 1 to 31 letters, digits or _ ( ) + - . & (the alert names a bad character).
    bool checkName(const char* name);
    void errorRenameExists();
    void errorRenameFactory();
    void errorPresetFormat();
    // A save or save-as the plug-in could not store (a full disk, a folder that cannot be written).
    void errorSave();
    // Save on the "All" bank or on a factory bank, which store nothing: what to do instead.
    static constexpr const char* kSaveOnAllText =
        "\"All\" only lists the presets of the other banks: choose a bank of your own, or make one "
        "with Save As > New bank ...";
    static constexpr const char* kSaveOnFactoryText =
        "Factory presets cannot be changed: choose a bank of your own, or make one with Save As > New bank ...";
    void errorSaveReadOnly(bool allBank);
    // The Save button: the current preset stored where it stands, or why it cannot be.
    void saveCurrent();
    void repaint();

    void activateMRState(MRState state);
    void autoMotionRecord();

    // ---- state, for tests -------------------------------------------------------------------------
    bool isModified() const { return modified; }
    bool isRebuildRequested() const { return rebuildRequest; }
    MRState getMRState() const { return mrState; }
    bool isMidiLampLit() const { return midiLampLit; }
    // The bank menu's entry positions, as built.
    long getNewBankPosition() const { return newBankPosition; }
    long getDeleteBankPosition() const { return deleteBankPosition; }
    long getBankEntryPosition(int bank) const;
    COptionMenu* getBankMenu() const { return bankMenu; }
    COptionMenu* getSaveAsMenu() const { return saveAsMenu; }
    COptionMenu* getShownSubBankMenu() const { return shownSubBankMenu; }
    COptionMenu* getShownPresetMenu() const { return shownPresetMenu; }
    COptionMenu* getSubBankMenu(int bank) const;
    COptionMenu* getPresetMenu(int bank, int subBank) const;
    COptionMenu* getSaveSubBankMenu(int slot) const;
    COptionMenu* getSavePresetMenu(int slot, int subBank) const;
    // The view of a tag from the layout (the first one added with it), or null.
    CView* getControl(long tag) const;
    const LearnMenuSupport& getLearnMenuSupport() const { return learnMenu; }
    // The destination a recorded parameter's curve drives, or -1.
    int recordedDestination(int parameter) const;

private:
    struct BankMenus
    {
        COptionMenu* subBanks = nullptr;
        std::vector<COptionMenu*> presets;
        std::vector<int> presetCounts;
        long newSubBankPosition = -1;
        long deleteSubBankPosition = -1;
        std::vector<long> newPresetPositions;
        std::vector<long> deletePresetPositions;
    };
    struct SaveSlot
    {
        COptionMenu* subBanks = nullptr;
        std::vector<COptionMenu*> presets;
        std::vector<int> presetCounts;
        long newSubBankPosition = -1;
        std::vector<long> newPresetPositions;
    };

    void createComponents();
    void deleteComponents();
    void deleteMenus();
    COptionMenu* createOptionMenu(const CRect& rect, long tag, int bitmap, int pressedBitmap, long style);
    COptionMenu* createOptionMenu(const kleo::editor::BarMenu& menu);
    void rename(long tag, CControl* control);
    // Whether a name field's text is the name it shows (with the preset's modified mark or not).
    bool isUnchangedName(long tag, const char* text) const;
    bool lookForSBankMenu(COptionMenu* menu, int& bank) const;
    bool lookForPresetMenu(COptionMenu* menu, int& bank, int& subBank) const;
    bool lookForSBankSaveMenu(COptionMenu* menu, int& slot) const;
    bool lookForPresetSaveMenu(COptionMenu* menu, int& slot, int& subBank) const;
    void setButton(COnOffButton* button, bool on);
    void setMenuEntry(COptionMenu* menu, float value);
    void runSectionRequests();
    void handleEngineEvent();
    void idleMidiLamp(long now);

    KleoVarnVInterface* instrument = nullptr;
    KleoVarnVGuiInterface* gui = nullptr;
    CTooltipSupport* tooltips = nullptr;
    LearnMenuSupport learnMenu;

    char bankName[32] = {};
    char subBankName[32] = {};
    char presetName[32] = {};
    bool modified = false;
    // The shared preset tree may tell its listeners from another instance's thread.
    std::atomic<bool> rebuildRequest{false};
    bool constructed = false;

    // Menus: n banks ("All" last), r read-only ones before the first writable, w save slots.
    int bankCount = 0;
    int readOnlyCount = 0;
    int saveSlotCount = 0;
    COptionMenu* bankMenu = nullptr;
    COptionMenu* saveAsMenu = nullptr;
    COptionMenu* shownSubBankMenu = nullptr;
    COptionMenu* shownPresetMenu = nullptr;
    std::vector<BankMenus> banks;
    std::vector<SaveSlot> saveSlots;
    std::vector<long> bankEntryPositions;
    long newBankPosition = -1;
    long deleteBankPosition = -1;
    long saveAsNewBankPosition = -1;

    // Views of the layout.
    std::vector<std::pair<long, CView*>> views;
    CTextEdit* bankEdit = nullptr;
    CTextEdit* subBankEdit = nullptr;
    CTextEdit* presetEdit = nullptr;
    CMovieBitmap* midiLamp = nullptr;
    COnOffButton* chorusButton = nullptr;
    COnOffButton* delayButton = nullptr;
    COnOffButton* matrixButton = nullptr;
    COnOffButton* formantButton = nullptr;
    COnOffButton* motionButton = nullptr;
    COnOffButton* recordButton = nullptr;
    CKickButton* pageButton = nullptr;
    COptionMenu* midiChannelMenu = nullptr;
    COptionMenu* polyphonyMenu = nullptr;
    COptionMenu* modeMenu = nullptr;

    // Toolbar state.
    bool sectionRequests[5] = {};
    bool midiLampLit = false;
    std::int64_t midiLampDeadline = 0;
    MRState mrState = kIdle;
    std::int64_t mrDeadline = 0;
    std::map<std::int16_t, std::int16_t> recordedParameters;
};
