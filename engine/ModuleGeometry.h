#pragma once

#include <algorithm>

namespace kleo
{
// The shape of a module's buffers: the voices it runs, the samples of one block and the
// history kept before each block.
struct BlockGeometry
{
    long voices;
    long blockLength;
    long history;
};

// What a module accepts. minBlock is the module's own: the mixer tells a silent voice by its
// block's second sample, so it needs two where the others need one.
struct BlockLimits
{
    long maxVoices;
    long minBlock;
    long maxLength;  // of the block and of the history alike
};

// The opening of a module's Init: on the initialising call the record's voice count (clamped to
// 0..maxVoices), block length and history replace the defaults `shape` holds; otherwise the
// defaults stand. Answers whether the block holds minBlock..maxLength samples and the history
// 0..maxLength; a module refuses to initialise (Init answers 1) when they do not.
template <typename Record>
inline bool ReadBlockGeometry(const Record* record, bool initialising, const BlockLimits& limits,
                              BlockGeometry& shape)
{
    if (initialising && record != nullptr)
    {
        shape.voices = std::clamp(static_cast<long>(record->voiceCount), 0L, limits.maxVoices);
        shape.blockLength = static_cast<long>(record->blockLength);
        shape.history = static_cast<long>(record->history);
    }
    return shape.blockLength >= limits.minBlock && shape.blockLength <= limits.maxLength &&
           shape.history >= 0 && shape.history <= limits.maxLength;
}
} // namespace kleo
