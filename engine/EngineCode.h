#pragma once

// The codes of CKleo::Parametrage: which fields of a ParamKleo the engine reads and what it
// does with them. The values are the ones every caller has always sent; each is named once here
// and used by name everywhere (the plug-in's parameter table, the MIDI intake, tools, tests).
// "Per voice" codes read ParamKleo::voice; the others apply to the whole instrument.
enum EngineCode : long
{
    kEngineNote = 1,             // op (EngineNoteOp), note, velocity
    kEngineSampleRate = 2,       // sampleRate
    kEngineFilter = 3,           // per voice: cutOff, emphasis
    kEngineRangeOsc1 = 4,        // per voice: range, coarse, option; + 1, + 2 for oscillators 2, 3
    kEngineRangeOsc2 = 5,
    kEngineRangeOsc3 = 6,
    kEngineFineOsc1 = 7,         // per voice: value (a frequency ratio); + 1, + 2 for 2, 3
    kEngineFineOsc2 = 8,
    kEngineFineOsc3 = 9,
    kEngineWaveOsc1 = 16,        // per voice: width and the waveform; + 1, + 2 for 2, 3
    kEngineWaveOsc2 = 17,
    kEngineWaveOsc3 = 18,
    kEngineModRouting = 20,      // modMix, keyOsc3, keyOsc2, op (filter), modOsc: every voice
    kEngineVoiceCount = 21,      // count
    kEngineFilterContour = 33,   // per voice: amount
    kEngineOutputLevel = 39,     // level
    kEngineVcaValue = 41,        // amount
    kEngineVcaValuePair = 49,    // per voice: amount, amount2
    kEngineMatrixAmount = 51,    // per voice: row, level
    kEngineGlide = 52,           // glideTime, op
    kEngineEnvelope = 55,        // per voice: row (0 filter, 1 amplifier), envelope[6]
    kEngineKeyTracking = 56,     // amount, op
    kEngineChorus = 80,          // amount, speed, shape, dryWet, option (on)
    kEngineAftertouch = 81,      // note (< 0: every sounding voice), pressure
    kEngineVoiceMode = 82,       // legato, voiceMode
    kEngineModWheel = 85,        // wheel
    kEngineBend = 86,            // bend
    kEngineMixerLevel = 87,      // per voice: row (mixer channel), level
    kEngineArpeggiator = 96,     // arpOn, hold, arpMode, octaves, repeats, sync, tempo, ratio, period
    kEngineSustainPedal = 98,    // op
    kEngineBendRange = 103,      // op (on), bend (range)
    kEngineDetune = 256,         // value
    kEngineNoiseColour = 257,    // op (3 white, 5 pink)
    kEngineMasterTune = 258,     // value
    kEnginePedalGlide = 259,     // op, option
    kEngineSoftClip = 260,       // row, option
    kEngineSyncOsc2 = 261,       // per voice: syncOsc2
    kEngineLfo = 262,            // speed, shape, ratio, tempo, sync
    kEngineDelayLevel = 263,     // amount, option (on)
    kEngineDelayRight = 264,     // sync, tempo, ratio, period, level
    kEngineDelayLeft = 265,      // as kEngineDelayRight
    kEnginePedalRelease = 272,   // op, option
    kEngineTestTone = 273,       // op
    kEngineDrift = 274,          // value
    kEngineFootPedal = 275,      // wheel
    kEngineSyncOsc3 = 276,       // per voice: syncOsc3
};

// ParamKleo::op of a kEngineNote command.
enum EngineNoteOp : long
{
    kEngineNoteOn = 104,   // a note-on, note held to 21..127 and velocity to 0..126
    kEngineNoteOff = 105,  // (any op but kEngineNoteOn) releases note; note -1 releases every note
};
