#pragma once

#include "GuiInterface.h"

class AChoiceStyle;
class AKnobStyle;
class ASliderStyle;
class ASwitchStyle;
class KleoVarnVPresetModifListener;
class KleoVarnVpanel;
class PageChangedListener;

// The product's GUI facade: every value the plug-in sends to the editor reaches the widgets
// bound to its id through it, and tells the toolbar that the current preset was modified unless
// the id carries display or editor state (the modified-mark rule, isSoundParameter) or the
// instance holds no mark (the value was sent again as it is stored). It also
// switches the editor's page, through the main panel, and tells the toolbar of the new page.
//
// Thread: the editor's thread.
class KleoVarnVGuiInterface : public GuiInterface
{
public:
    KleoVarnVGuiInterface();
    ~KleoVarnVGuiInterface() override;

    void setPresetModifListener(KleoVarnVPresetModifListener* listener) { modifListener = listener; }
    void setPageChangedListener(PageChangedListener* listener) { pageListener = listener; }
    // The main panel registers itself when built and withdraws when it goes.
    void setMainPanel(KleoVarnVpanel* panel) { mainPanel = panel; }
    KleoVarnVpanel* getMainPanel() const { return mainPanel; }

    void presetClean();
    void presetModified(int id);
    // False for the ids that carry no sound: the pitch wheel, the tempo-sync switches, the vowel
    // filter and motion-recorder on switches, the curve-display ticks and record states, and the
    // editor-only ids above 234.
    static bool isSoundParameter(int id);

    void setParameter(int id, float value) override;
    void setHighlight(int id, float level) override;

    // The editor's page (0 the front page, 1 the open page), remembered by the plug-in.
    int getPage();
    void setPage(int page);

    // The editor's widgets went while this facade stays (the editor closed under a host that keeps
    // the facades for the next opening): nothing may reach them any more.
    virtual void forgetWidgets();

    // Live GUI facades of the process: the shared styles live while there is one.
    static int getRegisterCount() { return register_count; }

    // The product's looks, by index, shared by every editor of the process: built on first
    // request from the style tables (KleoVarnVStyleTables.h), freed when the last GUI facade
    // goes. An index outside a table answers null.
    static AKnobStyle* getKnobStyle(int index);
    static ASwitchStyle* getSwitchStyle(int index);
    static ASliderStyle* getSliderStyle(int index);
    static AChoiceStyle* getChoiceStyle(int index);
    static bool hasSharedStyles() { return knobStyles != nullptr || switchStyles != nullptr || sliderStyles != nullptr || choiceStyles != nullptr; }

    AKnobStyle* GetKnobStyle(int index) override { return getKnobStyle(index); }
    ASwitchStyle* GetSwitchStyle(int index) override { return getSwitchStyle(index); }
    ASliderStyle* GetSliderStyle(int index) override { return getSliderStyle(index); }
    AChoiceStyle* GetChoiceStyle(int index) override { return getChoiceStyle(index); }
    // This facade's own button looks: 18, in list order.
    void CreateButtonStyles() override;

    static constexpr int kKnobStyleCount = 82;
    static constexpr int kSwitchStyleCount = 71;
    static constexpr int kSliderStyleCount = 1;
    static constexpr int kChoiceStyleCount = 13;

private:
    static void createKnobStyles();
    static void createSwitchStyles();
    static void createSliderStyles();
    static void createChoiceStyles();
    static void deleteStyles();

    static int register_count;
    static AKnobStyle** knobStyles;
    static ASwitchStyle** switchStyles;
    static ASliderStyle** sliderStyles;
    static AChoiceStyle** choiceStyles;

    KleoVarnVPresetModifListener* modifListener = nullptr;
    PageChangedListener* pageListener = nullptr;
    KleoVarnVpanel* mainPanel = nullptr;
};

// The open page's menu lists: matrix sources; matrix destinations (shortList leaves out the six
// envelope times, for the motion recorders); the recorders' quantize steps.
void fillModInChoices(AChoiceStyle* style);
void fillModOutChoices(AChoiceStyle* style, bool shortList);
void fillQuantizeChoices(AChoiceStyle* style);
