/*
 * Reaches the JUCE objects behind contexts and frames, and makes snapshots and PNG bytes of their
 * pixels.
 */
#include "VSTGUIJuce.h"

#include "FramePeer.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace vstgui_juce
{
juce::Image& imageOf(CDrawContext& context)
{
    return context.impl().image;
}

juce::Component& componentOf(CFrame& frame)
{
    return frame.peer();
}

juce::Image renderFrame(CFrame& frame)
{
    // Comes first, so that the snapshot includes changes not yet drawn.
    frame.updateBackingImage();
    auto& peer = frame.peer();
    return peer.createComponentSnapshot(peer.getLocalBounds(), true, 1.0f);
}

juce::MemoryBlock encodePNG(const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    png.writeImageToStream(image, out);
    return out.getMemoryBlock();
}
} // namespace vstgui_juce

void vstgui_juce::dispatchPending()
{
    vstgui_detail::checkMessageThread("dispatchPending");
    // With true an empty queue ends the loop instead of blocking it; messages posted by a handler
    // meanwhile are run too.
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}
