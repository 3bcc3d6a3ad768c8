#pragma once

class IEditorEventLoop;

// The GUI library as the plug-in starts and stops it. The first instance of the process starts it
// (before it builds the shared preset tree) and the last one stops it, both under the process-wide
// instance lock; an instance with an editor gives the host's GUI thread the library's message
// thread through the editor loop. The GUI layer above the plug-in core defines these
// (gui/PluginGuiLibrary.cpp: the message thread, its start-up and the dialogs it hands storage);
// every program that links kleo_plugin links it with the plug-in library.
namespace PluginGuiLibrary
{
void start();
void stop();
IEditorEventLoop& editorEventLoop();
} // namespace PluginGuiLibrary
