#pragma once

struct PluginGuiLibrary;

// The GUI library of this layer as the plug-in core is handed it (PluginGuiLibrary::hand): the
// start and stop of JuceStartup.h and the editor loop of the message thread (KleoMessageThread).
const PluginGuiLibrary& jucePluginGui();
