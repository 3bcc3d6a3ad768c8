#pragma once

#include "AButtonGroup.h"
#include "APanel.h"
#include "AParameterReceptor.h"
#include "IComponentOperationListener.h"
#include "ParamRegistry.h"
#include "ParameterRegistrations.h"

#include <array>
#include <vector>

class AButtonStyle;
class AChoice;
class ADragableFormantGrid;
class AKnob;
class ALamp;
class ASlider;
class ASwitch;
class AutomationCurveEditWindow;
class AutomationSmallCurveView;
class KleoVarnVGuiInterface;
class KleoVarnVInterface;

// The open page: the extended panel. It repeats the front panel's controls in a compact lower
// half and adds the modulation matrix, LFO, arpeggiator, chorus, delay, the vowel filter with its
// pad and the four motion recorders with their small curve view and curve editor window. It
// reaches over the top of the keyboard strip, where its lowest controls lie; there it is one
// panel with the rest of the page: its own background all over, hiding the strip's top rows, and
// presses and moves on its face go no further. Its lower left corner is cut away
// (kStripCornerRight, kStripCornerTop): there the page neither draws nor takes the mouse, so the
// strip's glide, release and legato switches show whole and work.
//
// Besides its bound controls: operating a control of the vowel filter, motion recorder, chorus
// or delay section asks for that section (244, 245, 247, 248); the recorder section shows one
// recorder's controls at a time (select buttons, or a touch on a recorder's destination menu);
// the matrix controls follow the matrix switch (119); each idle relays the engine's recorder
// states and trail changes as parameter values, ticks the vowel pad (186) and lights the clip
// lamp. Its own registrations go with it.
//
// Thread: the editor's thread.
class KleoVarnVOpenControlPanel : public APanel,
                                  public AButtonListener,
                                  public AButtonGroupListener,
                                  public AParameterReceptor,
                                  public IComponentOperationListener
{
public:
    // The open page's rows from here on lie over the keyboard strip.
    static constexpr int kStripTop = 300;

    // One setting of each motion recorder, by recorder.
    static constexpr auto curve2DestParam = recorderParamIds(kParamRecorderDest);
    static constexpr auto curve2LoopParam = recorderParamIds(kParamRecorderLoop);
    static constexpr auto curve2QuantParam = recorderParamIds(kParamRecorderQuant);
    static constexpr auto curve2SpeedParam = recorderParamIds(kParamRecorderSpeed);
    static constexpr auto curve2ReadParam = recorderParamIds(kParamRecorderRead);
    static constexpr auto curve2WriteParam = recorderParamIds(kParamRecorderWrite);
    static constexpr auto curve2AmountParam = recorderParamIds(kParamRecorderAmount);

    KleoVarnVOpenControlPanel(KleoVarnVInterface* instrument, KleoVarnVGuiInterface* gui);
    ~KleoVarnVOpenControlPanel() override;

    // Not in the cut-away corner over the keyboard strip (x, y in the main panel).
    bool contains(int x, int y) override;
    void paintBack(CDrawContext* context, CRect& rect, const CPoint& offset, unsigned char alpha) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseMoved(int x, int y) override;
    void idle() override;

    // ---- listeners --------------------------------------------------------------------------------
    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton*) override {}
    void groupSelection(AButtonGroup* group, AButton* button) override;
    void groupSelectionChanged(AButtonGroup*, AButton*) override {}
    void setParameter(int id, float value) override;
    void setHighlight(float) override {}
    void mouseOperated(int userId, int parameterId) override;

    // Shows the curve editor window (made when there is none), on curve `curve` when it is 0..3.
    void editCurve(int curve);
    // Hides the curve editor window when it is shown.
    void closeCurveWindow();
    // The recorder whose controls show: curve & 3.
    void setEditedCurve(int curve);
    void enableModulation(bool on);

    // ---- the page's parts, for the main panel and tests ----------------------------------------
    // The control of row `number` of the layout table (1-based), null when none.
    AComponent* getControl(int number) const;
    AChoice* getMatrixSource(int row) const { return matrixSources[static_cast<std::size_t>(row)]; }
    AChoice* getMatrixDestination(int row) const { return matrixDestinations[static_cast<std::size_t>(row)]; }
    AButton* getRecorderButton(int k) const { return recorderButtons[static_cast<std::size_t>(k)]; }
    AChoice* getRecorderDestination(int k) const { return recorderDestinations[static_cast<std::size_t>(k)]; }
    AChoice* getRecorderQuantize(int k) const { return recorderQuantize[static_cast<std::size_t>(k)]; }
    ASwitch* getRecorderLoop(int k) const { return recorderLoop[static_cast<std::size_t>(k)]; }
    AKnob* getRecorderAmount(int k) const { return recorderAmount[static_cast<std::size_t>(k)]; }
    AKnob* getRecorderSpeed(int k) const { return recorderSpeed[static_cast<std::size_t>(k)]; }
    ADragableFormantGrid* getVowelPad() const { return vowelPad; }
    AutomationSmallCurveView* getCurveView() const { return curveView; }
    AutomationCurveEditWindow* getCurveWindow() const { return curveWindow; }
    AButton* getPageButton() const { return pageButton; }
    ALamp* getClipLamp() const { return clipLamp; }
    int getEditedCurve() const { return editedCurve; }

private:
    void createComponents();
    void deleteComponents();
    AKnob* createAndAddKnob(int style, int id, int x, int y, int operationId, int second = -1, bool fine = false);
    ASwitch* createAndAddSwitch(int style, int id, int x, int y, int operationId);
    AChoice* createAndAddChoice(int style, int id, int x, int y, int width, int height, int operationId);
    void createCurveWindow();

    KleoVarnVInterface* instrument = nullptr;
    KleoVarnVGuiInterface* gui = nullptr;
    ParameterRegistrations registrations;
    std::vector<AComponent*> byNumber;
    std::vector<AKnob*> knobs;
    std::vector<ASwitch*> switches;
    std::vector<ASlider*> sliders;
    std::array<AChoice*, 8> matrixSources{};
    std::array<AChoice*, 8> matrixDestinations{};
    ALamp* clipLamp = nullptr;
    ADragableFormantGrid* vowelPad = nullptr;
    AButton* pageButton = nullptr;
    AButtonStyle* pageButtonStyle = nullptr;
    AutomationCurveEditWindow* curveWindow = nullptr;
    AutomationSmallCurveView* curveView = nullptr;
    int editedCurve = 0;
    std::array<AButton*, 4> recorderButtons{};
    AButtonGroup* recorderGroup = nullptr;
    std::array<AChoice*, 4> recorderDestinations{};
    std::array<AChoice*, 4> recorderQuantize{};
    std::array<ASwitch*, 4> recorderLoop{};
    std::array<AKnob*, 4> recorderAmount{};
    std::array<AKnob*, 4> recorderSpeed{};
    std::array<long, 4> lastRecordStates{-1, -1, -1, -1};
};
