#pragma once

#include "GuiInterface.h"

class KleoVarnVPresetModifListener;
class KleoVarnVpanel;
class PageChangedListener;

// The product's GUI facade: every value the plug-in sends to the editor reaches the widgets
// bound to its id through it, and tells the toolbar that the current preset was modified unless
// the id carries display or editor state (the modified-mark rule, isSoundParameter). It also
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

private:
    static int register_count;

    KleoVarnVPresetModifListener* modifListener = nullptr;
    PageChangedListener* pageListener = nullptr;
    KleoVarnVpanel* mainPanel = nullptr;
};
