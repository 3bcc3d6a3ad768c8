#pragma once

class AudioEffect;
class AEffEditor;

// The test plug-in's graphical editor on our VSTGUI layer (only in its GUI build): 300 × 200
// pixels with a Volume on/off button (parameter 0), a Release kick button (parameter 1), a Tune
// menu (parameter 2) and the program name as a text field.
namespace kleo::testplugin
{
constexpr int kGuiWidth = 300;
constexpr int kGuiHeight = 200;
// Where the Volume button is, and the colours of its two states, for the tests that click it.
constexpr int kVolumeButton[4] = {20, 40, 120, 80};   // left, top, right, bottom
constexpr unsigned char kVolumeOff[3] = {90, 90, 90};
constexpr unsigned char kVolumeOn[3] = {40, 200, 80};

// Starts the GUI library for the first live instance and stops it after the last; the editor
// needs it started.
void guiLibraryAcquire();
void guiLibraryRelease();
AEffEditor* makeGuiEditor(AudioEffect* effect);
} // namespace kleo::testplugin
