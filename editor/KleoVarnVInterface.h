#pragma once

#include "InstrumentInterface.h"

class ControlMapClient;
class KleoVarnV;

// The product's instrument facade: everything of the editor reaches the plug-in instance through
// it. For now the toolkit's forwarding, the learn operations on the instance's control map and
// the control-map client the editor's idle uses; the preset, page and motion-recorder operations
// join it with the toolbar and panels that call them.
//
// Thread: the editor's thread.
class KleoVarnVInterface : public InstrumentInterface
{
public:
    explicit KleoVarnVInterface(KleoVarnV* plugin);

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
    // The learn window comes with its panel; until then there is none to open or close.
    void openLearnWindow(AAssignableComponent* control, int id) override {}
    void openLearnWindow(APanel* panel, CPoint where, int id) override {}
    void closeLearnWindow() override {}

    virtual ControlMapClient* getControlMapClient();

    KleoVarnV* getKleoVarnV() const { return kleo; }

private:
    KleoVarnV* kleo = nullptr;
};
