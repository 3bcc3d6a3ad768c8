#pragma once

#include "VstAbi.h"

// What the tests and the small test plug-in agree on: its identity, and the vendor-specific
// queries by which a test reads the plug-in's inner state through the AEffect record alone.
// The plug-in adds its first input to its left output and its second to its right, so a test
// sees what the host handed over.
namespace kleo::testplugin
{
constexpr VstInt32 kUniqueId = kleoFourCC('K', 'T', 's', 'y');
constexpr const char* kName = "Kleo Test Synth";
constexpr const char* kVendor = "Velmont";
constexpr VstInt32 kVendorVersion = 1234;
constexpr VstInt32 kParams = 4;
constexpr VstInt32 kPrograms = 2;
// A host whose product string is this makes the constructor fail (as an instance that cannot
// build its editor does).
constexpr const char* kFailingHostProduct = "fail-construction";

// vendorSpecific(kQuery, what, ptr, opt)
constexpr VstInt32 kQuery = kleoFourCC('K', 'T', 's', 't');
enum What : VstIntPtr
{
    kStandaloneFlag = 1,
    kAudioUnitFlag,
    kTempoMilli,          // last host tempo seen, in thousandths of a beat per minute
    kTimeFlags,           // flags of the last time info
    kAutomateVolume,      // begin edit, automate parameter 0 to `opt`, end edit, update display
    kLiveInstances,
    kBaseBlockSize,       // the block size the base recorded
    kOwnLongCalls,        // calls that reached the plug-in's own setBlockSize(long) or setProgram(long)
    kThrow,               // throws from inside the dispatcher
    kSamplePos,           // samplePos of the last time info
    kResumes,
    kSizeWindow,          // asks the host for a 300 x 200 window
    kInputsSeen,          // the last block's input list: bit 0 present, bit 1 its second channel
};

// Parameter 1's name is longer than the interface's nominal 8 bytes on purpose.
constexpr const char* kParamNames[kParams] = {"Volume", "ReleaseTime", "Tune", "Spare"};

// The chunk: parameters and program name; anything of another size or magic is refused.
struct Chunk
{
    VstInt32 magic;
    float params[kParams];
    char programName[kVstMaxProgNameLen];
};
constexpr VstInt32 kChunkMagic = kleoFourCC('K', 'T', 'c', 'h');
} // namespace kleo::testplugin
