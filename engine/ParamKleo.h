#pragma once

#include <cstdint>

// The engine command record. One per plug-in instance, reused for every command given to
// CKleo::Parametrage; which fields a command reads depends on its code.
struct ParamKleo
{
    float sampleRate = 44100.0f;
    int64_t count = 2;        // Init: output channels; code 21: voice count
    int64_t op = 0;           // code 1: 104 note on, else note off; elsewhere an on/off value
    int64_t note = 0;
    int64_t velocity = 0;
    int64_t late = 0;         // code 1: samples the note waited, past its time, before it was given
    int64_t voiceMode = 3;
    int64_t legato = 0;
    float envelope[6] = {};   // attack ms, decay ms, release ms (<0 holds), two unused, sustain
    int64_t voice = 0;
    int64_t keyOsc3 = 1;
    int64_t keyOsc2 = 1;
    float width = 0.0f;
    float value = 0.0f;
    int64_t coarse = 0;
    int64_t saw = 0;
    int64_t pulse = 0;
    int64_t triangle = 0;
    int64_t triShape = 0;
    int64_t range = 3;
    int64_t syncOsc2 = 0;
    int64_t syncOsc3 = 0;
    float emphasis = 0.0f;
    float cutOff = 1000.0f;
    int64_t option = 0;
    float bend = 0.0f;
    float wheel = 0.0f;
    float pressure = 0.0f;
    float modMix = 0.0f;
    float glideTime = 0.0f;
    int64_t row = 0;
    float level = 0.0f;
    int64_t modOsc = 0;
    float amount = 0.0f;
    float amount2 = 0.0f;
    float dryWet = 0.0f;
    float speed = 0.0f;
    int64_t shape = 0;
    int64_t sync = 0;
    float tempo = 120.0f;
    float ratio = 1.0f;
    int64_t arpOn = 0;
    int64_t hold = 0;
    float period = 500.0f;
    int64_t octaves = 1;
    int64_t repeats = 1;
    int64_t arpMode = 0;
};
