/*
 * Runs the toolbar: it builds the widgets from the layout table and keeps them in step with the
 * plug-in. User actions arrive in valueChanged, which calls the instrument or sets a parameter;
 * changes made elsewhere come back through setParameter and the preset listeners. The bank,
 * subbank and preset menus mirror the preset tree and are rebuilt as a whole. Code that changes
 * the tree only sets rebuildRequest, and idle does the rebuilding. Idle also blinks the record
 * button, times the MIDI lamp, serves section requests and takes events from the engine.
 */
#include "KleoVarnVBar.h"

#include "AKMessageQueue.h"
#include "BitmapManager.h"
#include "CDrawContext.h"
#include "CFontDesc.h"
#include "CFrame.h"
#include "CKickButton.h"
#include "CMovieBitmap.h"
#include "COnOffButton.h"
#include "COptionMenu.h"
#include "MessageThreadCheck.h"
#include "CPresetBrowserWindow.h"
#include "CTextEdit.h"
#include "CTooltipSupport.h"
#include "KleoVarnVBarLayout.h"
#include "KleoVarnVGuiInterface.h"
#include "KleoVarnVInterface.h"
#include "SoundMapSupportImpl.h"
#include "ToolbarViews.h"
#include "UserDialogs.h"
#include "WidgetUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace kleo::editor;

namespace
{
const CColor kMenuTextColour{203, 188, 169, 255};
const CColor kNameTextColour{231, 224, 214, 255};

// The ids the toolbar follows.
constexpr int kMirroredIds[] = {kParamTrappeModul,           kParamOnDelai,
                                 kParamOnChorus,              kParamVowelSectionRequest,
                                 kParamRecorderSectionRequest, kParamMatrixSectionRequest,
                                 kParamChorusSectionRequest,  kParamDelaySectionRequest,
                                 kParamOnFormantFilter,       kParamOnMotionRecorder,
                                 kParamRecordButton,          kParamSoundMapButton,
                                 kParamCanalMidi,             kParamNbrVoies,
                                 kParamModeZone};

// Section switch-on requests, in the order the idle serves them: the request id and the switch.
// Requests kParamSectionRequestFirst .. Last switch on the formant filter, motion recorder, matrix,
// chorus and delay.
constexpr int kSectionSwitches[5] = {kParamOnFormantFilter, kParamOnMotionRecorder, kParamTrappeModul, kParamOnChorus,
                                     kParamOnDelai};

// The parameters a motion recorder can take over, and the destination its curve then drives.
constexpr std::int16_t kRecordedParameters[][2] = {
    {kParamWidthOsc1, kDstOsc1Pwm},
    {kParamLevelOsc1, kDstOsc1Am},
    {kParamFineOsc2, kDstOsc2Fm},
    {kParamWidthOsc2, kDstOsc2Pwm},
    {kParamLevelOsc2, kDstOsc2Am},
    {kParamFineOsc3, kDstOsc3Fm},
    {kParamWidthOsc3, kDstOsc3Pwm},
    {kParamLevelOsc3, kDstOsc3Am},
    {kParamLevelNoise, kDstNoiseAm},
    {kParamLevelExt, kDstExtAm},
    {kParamCutOff, kDstCutOff},
    {kParamEmphasis, kDstEmphasis},
    {kParamTempsAttaqueVcf, kDstVcfAttack},
    {kParamTempsDecayVcf, kDstVcfDecay},
    {kParamLevelSustainVcf, kDstVcfSustain},
    {kParamAmount, kDstVcfLevel},
    {kParamTempsAttaqueVca, kDstVcaAttack},
    {kParamTempsDecayVca, kDstVcaDecay},
    {kParamLevelSustainVca, kDstVcaSustain},
    {kParamVolume, kDstVcaLevel},
    {kParamOnGlide, kDstGlide},
    {kParamMixeModulation, kDstMixMod},
    {kParamModulationWheelControl, kDstWheel},
    {kParamLfoRate, kDstLfoFm},
};

const char* const kMidiChannels[] = {"All", " 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8",
                                     " 9", "10",  "11", "12", "13", "14", "15", "16"};
const char* const kPolyphonies[] = {"1", "2", "3", "4", "5", "6", "7", "8", "16", "32"};
const char* const kModes[] = {"Low", "High", "Last"};

CRect rectOf(int left, int top, int right, int bottom)
{
    return CRect(left, top, right, bottom);
}

// The whole part of a value, toward zero; NaN and values beyond an int give `fallback`.
long wholePart(float value, long fallback = -1)
{
    // The size limit comes before the cast because converting a float that does not fit is
    // undefined. Within it the fraction is dropped: 3.9 gives 3 and -0.5 gives 0. With the default
    // fallback, a bad value reads as -1, which callers treat as no entry.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e9f)
        return fallback;
    return static_cast<long>(value);
}

void copyText(char* destination, std::size_t capacity, const char* source)
{
    // The text goes through "%s" so that a percent sign in a name is not taken as a format. A null
    // source gives an empty string, and a long one is cut to capacity - 1 characters with its
    // terminator kept.
    std::snprintf(destination, capacity, "%s", source != nullptr ? source : "");
}

// A name field's text, centred while it fits; a longer one starts at the field's left edge, so
// that what is cut is the end of the name, never its start nor the preset's modified mark.
void showName(CTextEdit* edit, const char* text)
{
    // The field's text margin: two pixels each side.
    constexpr CCoord kMargins = 4;
    const CCoord room = edit->getViewSize().width() - kMargins;
    const bool fits = CDrawContext::getStringWidth(text, edit->getFont(), 0, -1) <= room;
    edit->setHoriAlign(fits ? kCenterText : kLeftText);
    edit->setText(text);
}
}  // namespace

// ---- construction ---------------------------------------------------------------------------------------------

KleoVarnVBar::KleoVarnVBar(const CRect& rect, CFrame* frame, CBitmap*, KleoVarnVInterface* instrumentFacade,
                           KleoVarnVGuiInterface* guiFacade)
    : CViewContainer(rect, frame, BitmapManager::getBitmap(kBarBackground)),
      instrument(instrumentFacade),
      gui(guiFacade),
      learnMenu(this)
{
    // A new editor (the host re-created it, or opened it after edits made without it) shows the
    // mark the instance holds.
    if (instrument != nullptr)
        modified = instrument->isPresetModified();
    // The mark has to be read before this call: building the widgets runs updatePresetDisplay,
    // which puts "* " before the preset name and passes the mark to the sound map.
    createComponents();
    if (instrument != nullptr)
        instrument->AddPresetTreeListener(this);
    if (gui != nullptr)
    {
        gui->setPresetModifListener(this);
        gui->setPageChangedListener(this);
    }
    for (const auto& pair : kRecordedParameters)
        recordedParameters.emplace(pair[0], pair[1]);
    // Until this is set, repaint() does nothing, so calls made while the widgets are being built
    // do not invalidate a half-made view.
    constructed = true;
}

KleoVarnVBar::~KleoVarnVBar()
{
    // The listeners are removed before the widgets go, so that no report can reach a button or
    // field already deleted.
    if (instrument != nullptr)
        instrument->RemovePresetTreeListener(this);
    if (gui != nullptr)
    {
        gui->removeParameterListener(this);
        gui->setPresetModifListener(nullptr);
        gui->setPageChangedListener(nullptr);
    }
    deleteComponents();
    deleteSoundMapComponents();
}

COptionMenu* KleoVarnVBar::createOptionMenu(const CRect& rect, long tag, int bitmap, int pressedBitmap, long style)
{
    auto* menu = new COptionMenu(rect, this, tag, BitmapManager::getBitmap(bitmap),
                                 BitmapManager::getBitmap(pressedBitmap), style);
    menu->setFont(kNormalFontSmall);
    menu->setFontColor(kMenuTextColour);
    return menu;
}

COptionMenu* KleoVarnVBar::createOptionMenu(const BarMenu& m)
{
    return createOptionMenu(rectOf(m.left, m.top, m.right, m.bottom), m.tag, m.bitmap, m.pressedBitmap, m.style);
}

void KleoVarnVBar::createComponents()
{
    tooltips = new CTooltipSupport(getFrame(), nullptr, 500);
    // Without an instrument every parameter reads 0, so the switches start off and the toolbar can
    // still be built.
    auto param = [this](int id) { return instrument != nullptr ? instrument->getParameter(id) : 0.0f; };

    for (const BarControl& c : kBarControls)
    {
        const CRect r = rectOf(c.left, c.top, c.right, c.bottom);
        CView* view = nullptr;
        switch (c.view)
        {
        case BarView::Kick: {
            int bitmap = c.bitmap;
            // The editor can open with the page already showing, so the button must start with the
            // picture that closes it.
            if (c.tag == kTagPage && gui != nullptr && gui->getPage() != 0)
                bitmap = kClosePanelBitmap;
            auto* kick = new CKickButton(r, this, c.tag, c.imageHeight, BitmapManager::getBitmap(bitmap));
            if (c.tag == kTagPage)
                pageButton = kick;
            view = kick;
            break;
        }
        case BarView::OnOff: {
            auto* button = new COnOffButton(r, this, c.tag, BitmapManager::getBitmap(c.bitmap));
            // The record and sound-map buttons start off; the sections show the plug-in's state.
            if (c.tag != kTagRecord && c.tag != kTagSoundMap)
                button->setValue(param(static_cast<int>(c.tag)) > 0.5f ? 1.0f : 0.0f);
            switch (c.tag)
            {
            case kTagChorus: chorusButton = button; break;
            case kTagDelay: delayButton = button; break;
            case kTagMatrix: matrixButton = button; break;
            case kTagFormant: formantButton = button; break;
            case kTagMotion: motionButton = button; break;
            case kTagRecord: recordButton = button; break;
            case kTagSoundMap: soundMapButton = button; break;
            default: break;
            }
            view = button;
            break;
        }
        case BarView::Menu: {
            COptionMenu* menu = createOptionMenu(r, c.tag, c.bitmap, c.pressedBitmap, c.style);
            switch (c.tag)
            {
            case kTagExport:
                for (const char* entry : {"Bank", "Subbank", "Preset"})
                    menu->addEntry(entry);
                break;
            case kTagMidiChannel:
                for (const char* entry : kMidiChannels)
                    menu->addEntry(entry);
                // Entry 0 is "All" and entries 1 to 16 are the channels, so the parameter is the
                // entry number itself. Clamping keeps a stray value on a real entry: 20 gives 16,
                // and NaN gives 0.
                menu->setValue(static_cast<float>(std::clamp(wholePart(param(148), 0), 0L, 16L)));
                midiChannelMenu = menu;
                break;
            case kTagPolyphony:
                for (const char* entry : kPolyphonies)
                    menu->addEntry(entry);
                // Unlike the channel, a value without an entry is not clamped here: setMenuEntry
                // leaves the menu with no current entry.
                setMenuEntry(menu, param(147));
                polyphonyMenu = menu;
                break;
            case kTagMode:
                for (const char* entry : kModes)
                    menu->addEntry(entry);
                setMenuEntry(menu, param(143));
                modeMenu = menu;
                break;
            default: break;
            }
            view = menu;
            break;
        }
        case BarView::TextEdit: {
            auto* edit = new CTextEdit(r, this, c.tag, c.text);
            edit->setFont(kNormalFontSmall);
            edit->setFontColor(kNameTextColour);
            edit->setTextTransparency(true);
            edit->setTransparency(true);
            // A name takes no more characters than its stored field holds, so what is typed is
            // what is stored; the preset's modified mark before its name takes none of them.
            edit->setMaxLength(kMaxNameLength, c.tag == kTagPresetName ? "* " : nullptr);
            switch (c.tag)
            {
            case kTagBankName: bankEdit = edit; break;
            case kTagSubBankName: subBankEdit = edit; break;
            default: presetEdit = edit; break;
            }
            view = edit;
            break;
        }
        case BarView::Decoration:
        case BarView::Separator:
            view = new CMovieBitmap(r, nullptr, 0, 1, c.bottom - c.top, BitmapManager::getBitmap(c.bitmap));
            break;
        case BarView::Lamp:
            midiLamp = new CMovieBitmap(r, nullptr, c.tag, 2, c.imageHeight, BitmapManager::getBitmap(c.bitmap));
            view = midiLamp;
            break;
        case BarView::PresetMenus:
            // buildMenuBanks adds its menus to the container itself, so view stays null and the
            // common code below is skipped. The name display is refreshed here too; it tests each
            // field for null, since a field may come later in the table.
            buildMenuBanks();
            updatePresetDisplay();
            break;
        case BarView::LearnControls:
            if (instrument != nullptr)
                if (ControlMapClient* client = instrument->getControlMapClient())
                    learnMenu.create(rectOf(kLearnMenuRect[0], kLearnMenuRect[1], kLearnMenuRect[2], kLearnMenuRect[3]),
                                     rectOf(kLearnButtonRect[0], kLearnButtonRect[1], kLearnButtonRect[2],
                                            kLearnButtonRect[3]),
                                     this, this, *client);
            break;
        }
        if (view == nullptr)
            continue;
        setViewTooltip(view, c.tooltip);
        addView(view);
        // The tag is kept beside the view so that getControl can find a widget without asking the
        // view for its type.
        views.emplace_back(c.tag, view);
    }

    // Registered after the loop, so that the first parameter report finds the widgets in place.
    if (gui != nullptr)
        for (int id : kMirroredIds)
            gui->addParameterListener(id, this);
}

void KleoVarnVBar::deleteMenus()
{
    // The shown menus leave the container first, which gives up the extra reference buildMenuBanks
    // took for them. The reference each table holds is released after that. The current subbank
    // menu, for instance, has three holders: the container, its entry in the bank menu and its
    // BankMenus record.
    for (COptionMenu* shown : {saveAsMenu, bankMenu, shownSubBankMenu, shownPresetMenu})
        if (shown != nullptr && isChild(shown))
            removeView(shown, true);
    // Each table holds the reference its menu was made with; the parents' entries hold theirs.
    for (BankMenus& bank : banks)
    {
        for (COptionMenu* menu : bank.presets)
            menu->forget();
        bank.subBanks->forget();
    }
    for (SaveSlot& slot : saveSlots)
    {
        for (COptionMenu* menu : slot.presets)
            menu->forget();
        slot.subBanks->forget();
    }
    banks.clear();
    saveSlots.clear();
    bankEntryPositions.clear();
    if (bankMenu != nullptr)
        bankMenu->forget();
    if (saveAsMenu != nullptr)
        saveAsMenu->forget();
    // The pointers and positions are cleared together, because buildMenuBanks may return early
    // without an instrument and would otherwise leave them pointing at released menus.
    bankMenu = saveAsMenu = shownSubBankMenu = shownPresetMenu = nullptr;
    newBankPosition = deleteBankPosition = saveAsNewBankPosition = -1;
}

void KleoVarnVBar::deleteComponents()
{
    // The preset menus go before the other views, since deleteMenus asks the container which of
    // them it still holds. After removeAll the remaining pointers are dangling and are cleared, so
    // that the null tests in setButton and its callers hold.
    deleteMenus();
    removeAll(true);
    views.clear();
    bankEdit = subBankEdit = presetEdit = nullptr;
    midiLamp = nullptr;
    chorusButton = delayButton = matrixButton = formantButton = motionButton = recordButton = nullptr;
    soundMapButton = nullptr;
    pageButton = nullptr;
    midiChannelMenu = polyphonyMenu = modeMenu = nullptr;
    delete tooltips;
    tooltips = nullptr;
}

CView* KleoVarnVBar::getControl(long tag) const
{
    for (const auto& [viewTag, view] : views)
        if (viewTag == tag && tag != 0)
            return view;
    if (tag == LearnMenuSupport::kMenuTag)
        return learnMenu.getMenu();
    if (tag == LearnMenuSupport::kLearnTag)
        return learnMenu.getLearnButton();
    return nullptr;
}

int KleoVarnVBar::recordedDestination(int parameter) const
{
    // A parameter that is not in the table gives -1, which handleEngineEvent takes as a reason to
    // leave the recorder's destination as it is.
    const auto it = recordedParameters.find(static_cast<std::int16_t>(parameter));
    return it != recordedParameters.end() ? it->second : -1;
}

// ---- menus ------------------------------------------------------------------------------------------------------

long KleoVarnVBar::getBankEntryPosition(int bank) const
{
    return bank >= 0 && bank < static_cast<int>(bankEntryPositions.size()) ? bankEntryPositions[bank] : -1;
}

COptionMenu* KleoVarnVBar::getSubBankMenu(int bank) const
{
    return bank >= 0 && bank < static_cast<int>(banks.size()) ? banks[bank].subBanks : nullptr;
}

COptionMenu* KleoVarnVBar::getPresetMenu(int bank, int subBank) const
{
    if (bank < 0 || bank >= static_cast<int>(banks.size()))
        return nullptr;
    const auto& presets = banks[bank].presets;
    return subBank >= 0 && subBank < static_cast<int>(presets.size()) ? presets[subBank] : nullptr;
}

COptionMenu* KleoVarnVBar::getSaveSubBankMenu(int slot) const
{
    return slot >= 0 && slot < static_cast<int>(saveSlots.size()) ? saveSlots[slot].subBanks : nullptr;
}

COptionMenu* KleoVarnVBar::getSavePresetMenu(int slot, int subBank) const
{
    // A slot is not a bank number: slot 0 is the first writable bank, and readOnlyCount must be
    // added to get the bank.
    if (slot < 0 || slot >= static_cast<int>(saveSlots.size()))
        return nullptr;
    const auto& presets = saveSlots[slot].presets;
    return subBank >= 0 && subBank < static_cast<int>(presets.size()) ? presets[subBank] : nullptr;
}

void KleoVarnVBar::buildMenuBanks()
{
    // Everything is made again from the preset tree, because counts, names and the delete entries
    // all depend on it. Two families are built side by side: the browsing menus for each bank, and
    // the Save As menus for the banks that have a slot. Each menu's commands follow its names, and
    // their positions are recorded as they are added, since valueChanged knows a command by its
    // position alone.
    deleteMenus();
    bankMenu = createOptionMenu(kBankMenu);
    saveAsMenu = createOptionMenu(kSaveAsMenu);
    setViewTooltip(saveAsMenu, "Save As");
    if (instrument == nullptr)
        return;

    const int n = std::max(0, static_cast<int>(instrument->GetNbrFichier()));
    int r = 0;
    // Counts the read-only banks at the front. With two of them, two user banks and a last bank
    // "All", n is 5, r is 2 and there are 5 - 2 - 1 = 2 slots: slot 0 is bank 2 and slot 1 is bank
    // 3. If nothing is writable, r reaches n and the count is held at 0.
    while (r < n && !instrument->IsBankWritable(r))
        ++r;
    bankCount = n;
    readOnlyCount = r;
    saveSlotCount = std::max(n - r - 1, 0);

    const int currentBank = static_cast<int>(instrument->GetIndiceFichier());
    const int currentSubBank = static_cast<int>(instrument->GetIndiceBanque());
    const int currentPreset = static_cast<int>(instrument->GetIndiceInstrument());
    char text[32];
    char entry[64];
    bool firstWritableSeen = false;

    banks.resize(static_cast<std::size_t>(n));
    bankEntryPositions.assign(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i)
    {
        const bool writable = instrument->IsBankWritable(i);
        // A writable bank after the last slot ("All" is never writable, but a tree may say
        // otherwise) gets no slot: the slots are the banks r .. n - 2.
        const int slot = writable && i >= r && i - r < saveSlotCount ? i - r : -1;
        // The reference stays valid through the loop body because banks got its full size
        // beforehand.
        BankMenus& bank = banks[i];
        bank.subBanks = createOptionMenu(kSubBankMenu);
        SaveSlot* save = nullptr;
        if (slot >= 0)
        {
            if (static_cast<int>(saveSlots.size()) <= slot)
                saveSlots.resize(static_cast<std::size_t>(slot) + 1);
            // Taken after the resize and used only in this pass of the loop: a later resize may
            // move the slots and leave an older pointer dangling.
            save = &saveSlots[slot];
            save->subBanks = createOptionMenu(kSaveSubBankMenu);
        }
        const int m = std::max(0, static_cast<int>(instrument->GetNbrBanque(i)));
        for (int j = 0; j < m; ++j)
        {
            COptionMenu* presets = createOptionMenu(kPresetMenu);
            COptionMenu* savePresets = save != nullptr ? createOptionMenu(kSavePresetMenu) : nullptr;
            const int p = std::max(0, static_cast<int>(instrument->GetNbrInstrument(i, j)));
            for (int k = 0; k < p; ++k)
            {
                instrument->GetNomInstrument(text, k, i, j);
                presets->addEntry(text);
                if (savePresets != nullptr)
                    savePresets->addEntry(text);
            }
            long newPreset = -1;
            long deletePreset = -1;
            if (writable)
            {
                presets->addSeparator();
                presets->addEntry("New preset ...");
                // A separator takes a position too, so the place is read back after adding. With
                // three presets at 0 to 2, the separator is 3 and this command is 4; a delete
                // command then comes at 6, after another separator.
                newPreset = presets->getNbEntries() - 1;
                if (savePresets != nullptr)
                {
                    savePresets->addSeparator();
                    savePresets->addEntry("New preset ...");
                }
                // Another instance may have deleted the preset this one is on: its index then
                // names nothing and there is nothing to offer for deletion.
                if (i == currentBank && j == currentSubBank && p > 1 && currentPreset >= 0 && currentPreset < p)
                {
                    instrument->GetNomInstrument(text, currentPreset, i, j);
                    std::snprintf(entry, sizeof entry, "Delete preset \"%s\"", text);
                    presets->addSeparator();
                    presets->addEntry(entry);
                    deletePreset = presets->getNbEntries() - 1;
                }
            }
            instrument->GetNomBanque(text, j, i);
            bank.subBanks->addEntry(presets, text);
            bank.presets.push_back(presets);
            // The count is kept apart from the menu's own number of entries, which includes
            // separators and commands. A pick below this count is a preset.
            bank.presetCounts.push_back(p);
            bank.newPresetPositions.push_back(newPreset);
            bank.deletePresetPositions.push_back(deletePreset);
            if (save != nullptr)
            {
                save->subBanks->addEntry(savePresets, text);
                save->presets.push_back(savePresets);
                save->presetCounts.push_back(p);
                // A slot exists only for a writable bank, so "New preset ..." was added above and
                // is the last entry here.
                save->newPresetPositions.push_back(savePresets->getNbEntries() - 1);
            }
        }
        if (writable)
        {
            bank.subBanks->addSeparator();
            bank.subBanks->addEntry("New subbank ...");
            bank.newSubBankPosition = bank.subBanks->getNbEntries() - 1;
            if (save != nullptr)
            {
                save->subBanks->addSeparator();
                save->subBanks->addEntry("New subbank ...");
                save->newSubBankPosition = save->subBanks->getNbEntries() - 1;
            }
            // The same rule as for presets: only the current bank offers its current subbank, and
            // never its last one.
            if (i == currentBank && m > 1 && currentSubBank >= 0 && currentSubBank < m)
            {
                instrument->GetNomBanque(text, currentSubBank, i);
                std::snprintf(entry, sizeof entry, "Delete sub bank \"%s\"", text);
                bank.subBanks->addSeparator();
                bank.subBanks->addEntry(entry);
                bank.deleteSubBankPosition = bank.subBanks->getNbEntries() - 1;
            }
            // One separator divides the read-only banks from the first writable one, and another
            // goes before the last bank. With two factory banks, two user banks and "All", the
            // banks sit at 0, 1, 3, 4 and 6, so a bank's number is not its position and
            // bankEntryPositions has to be used.
            if (!firstWritableSeen)
                bankMenu->addSeparator();
            firstWritableSeen = true;
        }
        if (i == n - 1)
            bankMenu->addSeparator();
        instrument->GetNomFichier(text, i);
        bankMenu->addEntry(bank.subBanks, text);
        bankEntryPositions[i] = bankMenu->getNbEntries() - 1;
        if (save != nullptr)
            saveAsMenu->addEntry(save->subBanks, text);
    }

    // Positions are those the entries really got: with no user bank there is no separator before
    // the user banks, and everything after moves up by one.
    bankMenu->addSeparator();
    bankMenu->addEntry("New bank ...");
    newBankPosition = bankMenu->getNbEntries() - 1;
    saveAsMenu->addSeparator();
    saveAsMenu->addEntry("New bank ...");
    saveAsNewBankPosition = saveAsMenu->getNbEntries() - 1;

    int writableCount = 0;
    for (int i = 0; i < n; ++i)
        if (instrument->IsBankWritable(i))
            ++writableCount;
    // At least two writable banks are needed, so one always remains after a deletion made from
    // this menu.
    if (currentBank >= 0 && currentBank < n && instrument->IsBankWritable(currentBank) && writableCount >= 2)
    {
        instrument->GetNomFichier(text, currentBank);
        std::snprintf(entry, sizeof entry, "Delete bank \"%s\"", text);
        bankMenu->addSeparator();
        bankMenu->addEntry(entry);
        deleteBankPosition = bankMenu->getNbEntries() - 1;
    }

    if (currentBank >= 0 && currentBank < n)
    {
        // The bank needs its recorded position because of the separators. Subbanks and presets
        // come first in their own menus, so their index and their position are the same.
        bankMenu->checkEntryAlone(bankEntryPositions[currentBank]);
        // Indices that name nothing (what they named was deleted by another instance) check no
        // entry: at their position may be a separator or a "New ..." command.
        shownSubBankMenu = banks[currentBank].subBanks;
        if (currentSubBank >= 0 && currentSubBank < static_cast<int>(banks[currentBank].presets.size()))
        {
            shownSubBankMenu->checkEntryAlone(currentSubBank);
            shownPresetMenu = banks[currentBank].presets[currentSubBank];
            if (currentPreset >= 0 && currentPreset < banks[currentBank].presetCounts[currentSubBank])
                shownPresetMenu->checkEntryAlone(currentPreset);
        }
    }

    // The container holds a reference of its own to each shown menu.
    for (COptionMenu* shown : {saveAsMenu, bankMenu, shownSubBankMenu, shownPresetMenu})
        if (shown != nullptr)
        {
            shown->remember();
            addView(shown);
        }
}

bool KleoVarnVBar::lookForSBankMenu(COptionMenu* menu, int& bank) const
{
    // All subbank menus carry the same tag, so the menu object itself tells which bank was used.
    // The search compares pointers and leaves bank untouched when it finds nothing.
    for (int i = 0; i < static_cast<int>(banks.size()); ++i)
        if (banks[i].subBanks == menu)
        {
            bank = i;
            return true;
        }
    return false;
}

bool KleoVarnVBar::lookForPresetMenu(COptionMenu* menu, int& bank, int& subBank) const
{
    for (int i = 0; i < static_cast<int>(banks.size()); ++i)
        for (int j = 0; j < static_cast<int>(banks[i].presets.size()); ++j)
            if (banks[i].presets[j] == menu)
            {
                bank = i;
                subBank = j;
                return true;
            }
    return false;
}

bool KleoVarnVBar::lookForSBankSaveMenu(COptionMenu* menu, int& slot) const
{
    // The result is a slot in the Save As tables; callers add readOnlyCount to it to get the bank.
    for (int k = 0; k < static_cast<int>(saveSlots.size()); ++k)
        if (saveSlots[k].subBanks == menu)
        {
            slot = k;
            return true;
        }
    return false;
}

bool KleoVarnVBar::lookForPresetSaveMenu(COptionMenu* menu, int& slot, int& subBank) const
{
    for (int k = 0; k < static_cast<int>(saveSlots.size()); ++k)
        for (int j = 0; j < static_cast<int>(saveSlots[k].presets.size()); ++j)
            if (saveSlots[k].presets[j] == menu)
            {
                slot = k;
                subBank = j;
                return true;
            }
    return false;
}

// ---- display ----------------------------------------------------------------------------------------------------

void KleoVarnVBar::updatePresetDisplay()
{
    if (instrument == nullptr)
        return;
    // The instrument's names are copied into the toolbar's own buffers, which rename and
    // isUnchangedName later compare with and reuse. They are refreshed even while a field is being
    // edited; only the field's visible text is left alone.
    char names[3][24] = {};
    instrument->GetNouveauxNoms(names[0], names[1], names[2]);
    copyText(bankName, sizeof bankName, names[0]);
    copyText(subBankName, sizeof subBankName, names[1]);
    copyText(presetName, sizeof presetName, names[2]);
    // A field being edited keeps what the user types; it shows the names again when the edit ends.
    if (bankEdit != nullptr && !bankEdit->isEditing())
        showName(bankEdit, bankName);
    if (subBankEdit != nullptr && !subBankEdit->isEditing())
        showName(subBankEdit, subBankName);
    if (presetEdit != nullptr && !presetEdit->isEditing())
    {
        // Room for the two characters of the mark and a name of at most 23 characters with its
        // terminator.
        char shown[40];
        std::snprintf(shown, sizeof shown, modified ? "* %s" : "%s", presetName);
        showName(presetEdit, shown);
    }
    // The sound map follows the same refresh: it gets the three current indices packed into one
    // id, along with the mark.
    presetChangedSoundMap(SoundMapSupportImpl::encodeID(static_cast<int>(instrument->GetIndiceFichier()),
                                                        static_cast<int>(instrument->GetIndiceBanque()),
                                                        static_cast<int>(instrument->GetIndiceInstrument())),
                          modified);
}

void KleoVarnVBar::draw(CDrawContext* context)
{
    // While a rebuild is pending the menus still describe the old preset tree, so nothing is drawn
    // until idle has replaced them.
    if (rebuildRequest)
        return;
    CViewContainer::draw(context);
}

void KleoVarnVBar::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (rebuildRequest)
        return;
    CViewContainer::drawRect(context, updateRect);
}

void KleoVarnVBar::repaint()
{
    // The frame draws the toolbar at its next idle.
    if (constructed)
        invalid();
}

// ---- naming -----------------------------------------------------------------------------------------------------

bool KleoVarnVBar::checkName(const char* name)
{
    // Accepts 1 to 31 characters: letters, digits and the signs tested below. A space is not among
    // them. A name that is too long is refused without a message, while an empty name or a wrong
    // character shows the warning.
    if (name == nullptr || std::strlen(name) > 32)
        return false;
    for (int i = 0;; ++i)
    {
        const char c = name[i];
        const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
                           || c == '(' || c == ')' || c == '+' || c == '-' || c == '.' || c == '&';
        if (!valid)
        {
            // The terminator is not in the valid set, so the end of the name arrives here as well.
            // It counts as success only after at least one accepted character.
            if (c == '\0' && i > 0)
                return true;
            errorPresetFormat();
            return false;
        }
        if (i == 31)
            return false;
    }
}

void KleoVarnVBar::errorRenameExists()
{
    UserDialogs::get().showWarning("Unable to rename", "This name is already taken. Please choose another one.");
}

void KleoVarnVBar::errorRenameFactory()
{
    UserDialogs::get().showWarning("Unable to rename", "You cannot rename factory presets");
}

void KleoVarnVBar::errorPresetFormat()
{
    UserDialogs::get().showWarning("Unable to rename", "This name contains invalid characters");
}

bool KleoVarnVBar::isUnchangedName(long tag, const char* text) const
{
    if (text == nullptr)
        return false;
    // The preset's modified mark belongs to the display, not to the name.
    if (tag == kTagPresetName && modified && std::strncmp(text, "* ", 2) == 0)
        text += 2;
    const char* current = tag == kTagBankName ? bankName : tag == kTagSubBankName ? subBankName : presetName;
    return std::strcmp(text, current) == 0;
}

void KleoVarnVBar::errorSave()
{
    UserDialogs::get().showWarning("Unable to save", "The preset could not be stored.");
}

void KleoVarnVBar::errorSaveReadOnly(bool allBank)
{
    UserDialogs::get().showWarning("Unable to save", allBank ? kSaveOnAllText : kSaveOnFactoryText);
}

void KleoVarnVBar::saveCurrent()
{
    // A fresh instance stands on "All", and a factory bank is never written: Save stores nothing
    // there, and says why and where the sound can go instead.
    const long bank = instrument->GetIndiceFichier();
    // The bank is tested before save() so that the user learns the reason. The last bank is "All"
    // and gets its own text; another read-only bank gets the factory text.
    if (!instrument->IsBankWritable(bank))
        errorSaveReadOnly(bank == instrument->GetNbrFichier() - 1);
    else if (instrument->save() != 0)
        errorSave();
}

void KleoVarnVBar::rename(long tag, CControl* control)
{
    auto* edit = dynamic_cast<CTextEdit*>(control);
    const long bank = instrument->GetIndiceFichier();
    // A field opened and closed without a change (the modified mark included) renames nothing
    // and says nothing.
    if (edit != nullptr && isUnchangedName(tag, edit->getText()))
    {
        updatePresetDisplay();
        return;
    }
    if (!instrument->IsBankWritable(bank))
    {
        errorRenameFactory();
    }
    else if (edit != nullptr)
    {
        // The stored names are 24-byte fields. A preset name typed after the modified mark is
        // the name without it.
        const char* typed = edit->getText();
        if (tag == kTagPresetName && modified && std::strncmp(typed, "* ", 2) == 0)
            typed += 2;
        // The typed text is copied before anything else, cut to the longest name the field allows.
        // The checks and the store below then all work on the same string.
        char name[kMaxNameLength + 1];
        copyText(name, sizeof name, typed);
        const int subBank = static_cast<int>(instrument->GetIndiceBanque());
        bool taken = false;
        switch (tag)
        {
        // Names need to be unique only among their neighbours: banks among banks, subbanks within
        // the current bank, and presets within the current subbank.
        case kTagBankName: taken = instrument->bankNameExists(name); break;
        case kTagSubBankName: taken = instrument->subbankNameExists(name, static_cast<int>(bank)); break;
        default: taken = instrument->presetNameExists(name, static_cast<int>(bank), subBank); break;
        }
        if (taken)
        {
            errorRenameExists();
        }
        else if (checkName(name))
        {
            // The names now held are saved first, because SetNouveauxNoms replaces all three
            // before WriteModularParameter tries to store them. The call takes all three at once,
            // so the two names not being edited are passed from the toolbar's buffers.
            char before[3][24] = {};
            instrument->GetNouveauxNoms(before[0], before[1], before[2]);
            instrument->SetNouveauxNoms(tag == kTagBankName ? name : bankName, tag == kTagSubBankName ? name : subBankName,
                                        tag == kTagPresetName ? name : presetName);
            if (instrument->WriteModularParameter() != 0)
            {
                // Storage refused the name: the names the preset really has come back.
                instrument->SetNouveauxNoms(before[0], before[1], before[2]);
                UserDialogs::get().showWarning("Unable to rename", "The new name could not be stored.");
            }
            // Set after a refusal too: the menus are then rebuilt with the names that were put
            // back.
            rebuildRequest = true;
        }
    }
    // Reached after a refused name as well, so a field no longer being edited returns to the real
    // name.
    updatePresetDisplay();
}

// ---- commands ---------------------------------------------------------------------------------------------------

void KleoVarnVBar::valueChanged(CControl* control)
{
    // Each command acts on the instrument and then, if the preset tree or the current position may
    // have changed, sets rebuildRequest. The menus are not rebuilt here because the control making
    // this call may be one of them, and deleteMenus would release it while it is still in use.
    if (control == nullptr || instrument == nullptr)
        return;
    repaint();
    const long tag = control->getTag();
    const float value = control->getValue();
    auto* menu = dynamic_cast<COptionMenu*>(control);
    const long v = wholePart(value);

    switch (tag)
    {
    case kTagSave:
        // A kick button reports its press and its release; acting only above 0.5 makes one click
        // run the command once.
        if (value > 0.5f)
            saveCurrent();
        break;
    case kTagBankName:
    case kTagSubBankName:
    // rename refreshes the display itself, so the common refresh at the end is skipped.
    case kTagPresetName: rename(tag, control); return;
    case kTagPrevious:
        if (value > 0.5f)
        {
            instrument->decrementPreset();
            rebuildRequest = true;
        }
        break;
    case kTagNext:
        if (value > 0.5f)
        {
            instrument->incrementPreset();
            rebuildRequest = true;
        }
        break;
    case kTagPage:
        // Written as a negation so that NaN also counts as no press.
        if (!(value >= 0.5f) || gui == nullptr)
            return;
        if (gui->getPage() == 0)
        {
            gui->setPage(1);
            if (pageButton != nullptr)
                pageButton->setBackground(BitmapManager::getBitmap(kClosePanelBitmap));
        }
        else
        {
            gui->setPage(0);
        }
        break;
    case kTagSaveAs:
        if (menu != nullptr && v == saveAsNewBankPosition)
        {
            // bankCount is one past the last bank, so the sound is saved into a bank that does not
            // exist yet, as its first preset in its first subbank.
            if (instrument->saveAs(bankCount, 0, 0) != 0)
                errorSave();
            rebuildRequest = true;
        }
        break;
    case kTagSaveSubBank: {
        int slot = -1;
        if (menu == nullptr || !lookForSBankSaveMenu(menu, slot))
            return;
        if (v == saveSlots[slot].newSubBankPosition)
        {
            // With two read-only banks, slot 1 is bank 3. The number of subbanks serves as the
            // index of the next one, so a bank with four subbanks, 0 to 3, gets number 4.
            const int bank = slot + readOnlyCount;
            if (instrument->saveAs(bank, static_cast<int>(instrument->GetNbrBanque(bank)), 0) != 0)
                errorSave();
            rebuildRequest = true;
        }
        break;
    }
    case kTagSavePreset: {
        int slot = -1;
        int subBank = -1;
        if (menu == nullptr || !lookForPresetSaveMenu(menu, slot, subBank))
            return;
        const int bank = slot + readOnlyCount;
        const int count = saveSlots[slot].presetCounts[subBank];
        // A new preset is saved at index count, just after the existing ones. A smaller index
        // overwrites the preset picked. The separator's position equals count and matches neither
        // branch.
        if (v == saveSlots[slot].newPresetPositions[subBank])
        {
            if (instrument->saveAs(bank, subBank, count) != 0)
                errorSave();
            rebuildRequest = true;
        }
        else if (v >= 0 && v < count)
        {
            if (instrument->saveAs(bank, subBank, static_cast<int>(v)) != 0)
                errorSave();
            rebuildRequest = true;
        }
        break;
    }
    case kTagImport:
        if (value > 0.5f)
        {
            instrument->importBank();
            rebuildRequest = true;
        }
        break;
    case kTagExport:
        // The numbers follow the order in which createComponents added "Bank", "Subbank" and
        // "Preset"; changing one means changing the other.
        switch (v)
        {
        case 0: instrument->exportBank(); break;
        case 1: instrument->exportSubbank(); break;
        case 2: instrument->exportPreset(); break;
        default: break;
        }
        break;
    case kTagBankMenu:
        if (menu == nullptr)
            return;
        if (v == newBankPosition)
        {
            // Said as a failed save says it: the sound was to be stored into the new bank.
            if (instrument->createBank() != 0)
                UserDialogs::get().showWarning("Unable to save", "The new bank could not be stored.");
            rebuildRequest = true;
        }
        else if (v == deleteBankPosition && deleteBankPosition >= 0)
        {
            instrument->deleteBank(static_cast<int>(instrument->GetIndiceFichier()));
            rebuildRequest = true;
        }
        break;
    case kTagSubBankMenu: {
        int bank = -1;
        if (menu == nullptr || !lookForSBankMenu(menu, bank))
            return;
        if (v == banks[bank].newSubBankPosition && v >= 0)
        {
            if (instrument->createSubBank(bank) != 0)
                UserDialogs::get().showWarning("Unable to save", "The new subbank could not be stored.");
            rebuildRequest = true;
        }
        else if (v == banks[bank].deleteSubBankPosition && v >= 0)
        {
            instrument->deleteSubbank(bank, static_cast<int>(instrument->GetIndiceBanque()));
            rebuildRequest = true;
        }
        break;
    }
    case kTagPresetMenu: {
        int bank = -1;
        int subBank = -1;
        if (menu == nullptr || !lookForPresetMenu(menu, bank, subBank))
            return;
        const int count = banks[bank].presetCounts[subBank];
        // Commands are tested before presets. Their positions lie past the preset count, and each
        // is -1 when the menu lacks it, so the test for 0 or more keeps an unreadable value from
        // matching.
        if (v == banks[bank].newPresetPositions[subBank] && v >= 0)
        {
            if (instrument->createPreset(bank, subBank) != 0)
                UserDialogs::get().showWarning("Unable to save", "The new preset could not be stored.");
            rebuildRequest = true;
        }
        else if (v == banks[bank].deletePresetPositions[subBank] && v >= 0)
        {
            instrument->deletePreset(bank, subBank, static_cast<int>(instrument->GetIndiceInstrument()));
            rebuildRequest = true;
        }
        else if (v >= 0 && v < count
                 && !(bank == instrument->GetIndiceFichier() && subBank == instrument->GetIndiceBanque()
                      && v == instrument->GetIndiceInstrument()))
        {
            instrument->SetIndicePreset(bank, subBank, v);
            rebuildRequest = true;
        }
        break;
    }
    case kTagChorus:
    case kTagDelay:
    case kTagMatrix:
    case kTagFormant:
    case kTagMotion:
    case kTagSoundMap:
    case kTagMode:
    // These widgets use the parameter's id as their tag, so one line serves them all.
    case kTagMidiChannel: instrument->setParameter(static_cast<int>(tag), value); break;
    // The entry number is sent as a whole value. It is the position in the list and not the number
    // of voices: entry 8 is "16".
    case kTagPolyphony: instrument->setParameter(static_cast<int>(tag), static_cast<float>(wholePart(value, 0))); break;
    case kTagRecord:
        // The press is read by state. From idle it arms recording and starts the blinking; while
        // waiting, lit or dark, it disarms. In the recording state it only returns the toolbar to
        // idle and sends no parameter.
        switch (mrState)
        {
        case kIdle:
            instrument->setParameter(kTagRecord, 1.0f);
            activateMRState(kWaitingLit);
            break;
        case kWaitingLit:
        case kWaitingDark:
            instrument->setParameter(kTagRecord, 0.0f);
            activateMRState(kIdle);
            break;
        default: activateMRState(kIdle); break;
        }
        break;
    // A tag not handled above may belong to the learn menu or its button, which getControl also
    // knows by their own tags.
    default: learnMenu.process(control, instrument->getControlMapClient()); break;
    }
    updatePresetDisplay();
}

// ---- state (parameters, listeners, idle) ----------------------------------------------------------------------------

void KleoVarnVBar::setButton(COnOffButton* button, bool on)
{
    if (button == nullptr)
        return;
    // Only the picture is updated; no parameter is sent from here. A caller that wants the plug-in
    // to change must set the parameter itself, as runSectionRequests does.
    button->setValue(on ? 1.0f : 0.0f);
    button->setDirty();
}

void KleoVarnVBar::setMenuEntry(COptionMenu* menu, float value)
{
    if (menu == nullptr)
        return;
    // An entry that does not exist leaves the menu without a current entry.
    const long entry = wholePart(value);
    menu->setValue(entry >= 0 && entry < menu->getNbEntries() ? static_cast<float>(entry) : -1.0f);
    menu->invalid();
}

void KleoVarnVBar::setParameter(int id, float value)
{
    // Reports from the plug-in only move the widgets, with two exceptions: a record value above
    // 0.5 also starts automatic recording, and the sound-map parameter opens the browser whatever
    // its value.
    switch (id)
    {
    case kParamOnChorus: setButton(chorusButton, value > 0.5f); break;
    case kParamOnDelai: setButton(delayButton, value > 0.5f); break;
    case kParamTrappeModul: setButton(matrixButton, value > 0.5f); break;
    case kParamOnFormantFilter: setButton(formantButton, value > 0.5f); break;
    case kParamOnMotionRecorder: setButton(motionButton, value > 0.5f); break;
    case kParamRecordButton:
        setButton(recordButton, value > 0.5f);
        if (value > 0.5f)
            autoMotionRecord();
        break;
    case kParamSoundMapButton: showPresetBrowser(instrument != nullptr ? instrument->getSoundMapSupport() : nullptr); break;
    case kParamModeZone: setMenuEntry(modeMenu, value); break;
    case kParamNbrVoies: setMenuEntry(polyphonyMenu, value); break;
    case kParamCanalMidi:
        if (midiChannelMenu != nullptr)
        {
            midiChannelMenu->setValue(static_cast<float>(std::clamp(wholePart(value, 0), 0L, 16L)));
            midiChannelMenu->invalid();
        }
        break;
    case kParamVowelSectionRequest:
    case kParamRecorderSectionRequest:
    case kParamMatrixSectionRequest:
    case kParamChorusSectionRequest:
    // Only noted here and served by the next idle, so several requests for one section before then
    // count as one. The first request id gives index 0, which is the formant filter in
    // kSectionSwitches.
    case kParamDelaySectionRequest: sectionRequests[id - kParamSectionRequestFirst] = true; break;
    default: break;
    }
}

void KleoVarnVBar::programChanged()
{
    // The instance cleared the mark with every load; a report of a preset that was not loaded
    // again (the sound map's window naming the instance's own preset) leaves the edits marked.
    modified = instrument != nullptr && instrument->isPresetModified();
    rebuildRequest = true;
}

void KleoVarnVBar::presetModified(int)
{
    // Only the first edit after a load or save changes what is shown, so later ones stop here and
    // do not refresh the names and the sound map again.
    if (modified)
        return;
    modified = true;
    updatePresetDisplay();
}

void KleoVarnVBar::presetClean()
{
    // After every load and store, marked or not: a load's re-send repeats the values it has just
    // put in place, which mark nothing, and the names (and the sound map, which follows them)
    // must still move to the preset now current.
    modified = false;
    updatePresetDisplay();
}

void KleoVarnVBar::pageChanged(int page)
{
    if (pageButton == nullptr)
        return;
    // The page changes from the panels' bands too, not only from this button: the button follows
    // whichever page shows.
    pageButton->setBackground(BitmapManager::getBitmap(page == 0 ? kOpenPanelBitmap : kClosePanelBitmap));
    pageButton->setDirty();
}

void KleoVarnVBar::closeLearnWindow()
{
    if (instrument != nullptr)
        instrument->closeLearnWindow();
}

void KleoVarnVBar::removePresetBrowser()
{
    SMToolbarSupport::removePresetBrowser();
}

void KleoVarnVBar::processWindowVisibilityChanged(juce::DocumentWindow* window)
{
    // Only the toolbar's own sound-map window counts, and only when running standalone; other
    // visibility changes are ignored.
    if (window == nullptr || window != soundMapWindow || instrument == nullptr || !instrument->isRunningStandalone())
        return;
    SMToolbarSupport::removePresetBrowser();
}

void KleoVarnVBar::activateMRState(MRState state)
{
    // The one place that changes the recording state, so the button's light and the deadline
    // always agree with it. Only the two waiting states set a deadline: they take turns in idle
    // and make the button blink, with their own lit and dark times. Recording stays lit and idle
    // stays dark until another event.
    mrState = state;
    const std::int64_t now = getTimeMillis();
    switch (state)
    {
    case kWaitingLit:
        mrDeadline = now + kRecordLitMs;
        setButton(recordButton, true);
        break;
    case kWaitingDark:
        mrDeadline = now + kRecordDarkMs;
        setButton(recordButton, false);
        break;
    case kRecording: setButton(recordButton, true); break;
    case kIdle: setButton(recordButton, false); break;
    }
    repaint();
}

void KleoVarnVBar::autoMotionRecord()
{
    if (instrument == nullptr)
        return;
    // The motion recorder section has to be on before recording is requested. Its button is set
    // here as well, so the toolbar does not wait for the parameter to come back.
    if (motionButton != nullptr && motionButton->getValue() < 0.5f)
    {
        instrument->setParameter(kTagMotion, 1.0f);
        setButton(motionButton, true);
    }
    instrument->autoRecordAutomation();
}

void KleoVarnVBar::idleMidiLamp(long now)
{
    if (instrument == nullptr || midiLamp == nullptr)
        return;
    // The deadline is set once, when the lamp goes on, and later activity does not move it. A
    // single short message therefore stays visible for at least kMidiLampHoldMs. After a longer
    // stretch the time has already passed, and the lamp goes dark at the first idle without
    // activity.
    if (instrument->getMidiActive() != 0)
    {
        if (!midiLampLit)
        {
            midiLampLit = true;
            midiLamp->setValue(1.0f);
            midiLampDeadline = now + kMidiLampHoldMs;
            midiLamp->setDirty();
        }
    }
    else if (midiLampLit && now >= midiLampDeadline)
    {
        midiLampLit = false;
        midiLamp->setValue(0.0f);
        midiLamp->setDirty();
    }
}

void KleoVarnVBar::runSectionRequests()
{
    for (int k = 0; k < 5; ++k)
    {
        if (!sectionRequests[k])
            continue;
        // Cleared before the parameter is set, so a request that comes in during that call is kept
        // for the next idle.
        sectionRequests[k] = false;
        const int switchId = kSectionSwitches[k];
        auto* button = dynamic_cast<COnOffButton*>(getControl(switchId));
        // The button's state decides: a section already on gets no parameter change, so a request
        // can switch a section on but never off.
        if (button != nullptr && button->getValue() < 0.5f)
        {
            instrument->setParameter(switchId, 1.0f);
            setButton(button, true);
        }
    }
}

void KleoVarnVBar::handleEngineEvent()
{
    AKMessageQueueItem item;
    // Takes at most one event per idle; any others wait for the next calls.
    if (!instrument->DequeueEditorEvent(item))
        return;
    if (item.type == 0)
    {
        activateMRState(kRecording);
    }
    else if (item.type == 1)
    {
        // The mask keeps the recorder in 0 to 3, whatever the event holds, so the parameter ids
        // built from it stay within the four recorders.
        const int c = item.recorder & 3;
        activateMRState(kIdle);
        // A finished recording turns straight into playback: writing goes off before reading goes
        // on, then the stop position and the destination are set for the same recorder.
        instrument->setParameter(recorderParamId(c, kParamRecorderWrite), 0.0f);
        instrument->setParameter(recorderParamId(c, kParamRecorderRead), 1.0f);
        // The engine keeps the stop position it recorded to; the editor's table is only a copy.
        instrument->setParameter(recorderParamId(c, kParamRecorderStop), instrument->GetLocator(4 + c));
        const int destination = recordedDestination(item.argument);
        if (destination >= 0)
            instrument->setParameter(recorderParamId(c, kParamRecorderDest), static_cast<float>(destination));
    }
}

void KleoVarnVBar::idle()
{
    KLEO_EXPECT_GUI("KleoVarnVBar::idle");
    if (instrument == nullptr)
        return;
    // One time value serves the whole pass, so the lamp and the blinking are judged against the
    // same moment.
    const long now = getTimeMillis();
    idleMidiLamp(now);
    if (rebuildRequest)
    {
        // The menus come first, then the names, and the flag is cleared last. Until then draw and
        // drawRect show nothing, so a half-built set of menus is not painted.
        buildMenuBanks();
        updatePresetDisplay();
        rebuildRequest = false;
        // The whole strip, not only what is marked: while the rebuild was pending the toolbar drew
        // nothing, and what was asked of it meanwhile (a preset load's voice menus, say) is lost
        // to a frame that took its area as drawn.
        invalid();
    }
    idleSoundMap();
    runSectionRequests();
    // The else matters: activateMRState changes mrState at once, and a second separate test could
    // look at the new state in the same pass. With it, the light changes at most once per idle.
    if (mrState == kWaitingLit && now >= mrDeadline)
        activateMRState(kWaitingDark);
    else if (mrState == kWaitingDark && now >= mrDeadline)
        activateMRState(kWaitingLit);
    handleEngineEvent();
    // Nothing more to draw: every change above marks its own views dirty (lamps, buttons, menus,
    // the name field), and the frame redraws only those. Marking the whole bar here redrew and
    // copied its 1016 x 31 pixels to the window at every host idle.
}
