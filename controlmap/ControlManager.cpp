/*
 * Hands the listener to the decoder base; mClient is default-constructed.
 */
#include "ControlManager.h"

ControlManager::ControlManager(MidiNRPNListener* listener) : MidiNRPNHandler(listener) {}

ControlManager::~ControlManager() = default;
