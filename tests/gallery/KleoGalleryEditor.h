#pragma once

#include "AEffGUIEditor.h"

class AudioEffect;
class VstInstInterface;

namespace kleo::gallery
{
struct GalleryMouse;

// Starts the GUI library (with the gallery's artwork) for the first live instance and stops it
// after the last.
void guiLibraryAcquire();
void guiLibraryRelease();

// The gallery's editor: a frame holding the toolkit's frame host, whose root panel holds one
// widget of each kind, built from a table, bound through the toolkit's two facades to the
// plug-in (which implements VstInstInterface).
//
// Thread: the GUI library's message thread (the host's GUI thread while a window is open, the
// library's own thread for the tests' off-screen editor, which the plug-in's vendor calls reach
// through KleoMessageThread).
class GalleryEditor : public AEffGUIEditor
{
public:
    GalleryEditor(AudioEffect* effect, VstInstInterface* plugin);
    ~GalleryEditor() override;

    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    // The plug-in's values, fanned out to the widgets.
    void setParameter(VstInt32 index, float value) override;

    // ---- tests --------------------------------------------------------------------------------
    bool openOffscreen();
    bool isOpen() const;
    void mouseDown(const GalleryMouse& m);
    void mouseMove(const GalleryMouse& m);
    void mouseUp(const GalleryMouse& m);
    bool renderPNG(const char* path);
    void setLearning(bool learning);
    int learnOpenings() const;

private:
    bool openIn(void* parentWindow, bool needWindow);

    struct Content;
    Content* content = nullptr;
    VstInstInterface* plugin = nullptr;
    bool learning = false;
    int openings = 0;
};
} // namespace kleo::gallery
