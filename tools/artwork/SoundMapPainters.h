#pragma once

// The sound map window's own pictures: its buttons (zoom, snapshot memories, history, view and
// tools), the browser bar's background, the morpher's compass and the morph cursor.
//
// Each picture belongs to a class of soundmap/ that declares it as two statics,
// `Class::name_png` and `Class::name_pngSize`; kleo_artwork --soundmap writes the source that
// defines them. Sizes are fixed: the windows lay their buttons out on them.

#include <juce_graphics/juce_graphics.h>

#include <span>

namespace kleo::artwork
{
struct SoundMapPicture
{
    const char* owner;  // the class that declares the picture
    const char* name;   // the statics' stem: name_png, name_pngSize
    int width;
    int height;
    void (*paint)(juce::Graphics& g, const SoundMapPicture& picture);
    const char* label;  // what a button says; null for the rest
    float pointSize;    // the label's em size in pixels
};

std::span<const SoundMapPicture> soundMapPictures();

// The picture drawn on a transparent ARGB image of its size.
juce::Image renderSoundMapPicture(const SoundMapPicture& picture);
}  // namespace kleo::artwork
