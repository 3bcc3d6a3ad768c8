#include "KleoVarnVInterface.h"

#include "ControlMapClient.h"
#include "KleoVarnV.h"

KleoVarnVInterface::KleoVarnVInterface(KleoVarnV* plugin)
    : InstrumentInterface(plugin != nullptr ? static_cast<VstInstInterface*>(plugin) : nullptr), kleo(plugin)
{
}

void KleoVarnVInterface::assignControl(Type type, int number, int id)
{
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
    kleo->setControlMin(value);
}

void KleoVarnVInterface::setControlMax(float value)
{
    kleo->setControlMax(value);
}

float KleoVarnVInterface::getControlMin(Type type, int number, int id)
{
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
    ControlMapClient& client = kleo->getControlMapClient();
    client.setLearntParameter(id);
    client.setLearning(true);
}

void KleoVarnVInterface::stopLearningControl(int)
{
    kleo->getControlMapClient().setLearning(false);
}

ControlMapClient* KleoVarnVInterface::getControlMapClient()
{
    return kleo != nullptr ? &kleo->getControlMapClient() : nullptr;
}
