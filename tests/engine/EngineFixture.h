#pragma once

#include "CKleo.h"

#include <algorithm>
#include <memory>
#include <vector>

// Drives one engine on the test's own thread: the first rendered block makes this thread the
// render thread, so every later command applies at once, as on a host's audio thread.
class EngineFixture
{
public:
    EngineFixture()
    {
        p.count = 2;
        engine->Init(&p);
        p.sampleRate = 44100.0f;
        engine->Parametrage(&p, kEngineSampleRate);
        block();
    }

    void command(long code) { engine->Parametrage(&p, code); }

    void noteOn(long note, long velocity = 100)
    {
        p.op = kEngineNoteOn;
        p.note = note;
        p.velocity = velocity;
        command(kEngineNote);
    }

    void noteOff(long note)
    {
        p.op = kEngineNoteOff;
        p.note = note;
        p.velocity = 0;
        command(kEngineNote);
    }

    void setVoices(long count)
    {
        p.count = count;
        command(kEngineVoiceCount);
    }

    void setMode(long mode, long legato = 0)
    {
        p.voiceMode = mode;
        p.legato = legato;
        command(kEngineVoiceMode);
    }

    // A small patch that sounds: oscillator 1 alone as a sawtooth at 8', at mixer level 0.8,
    // through the filter wide open, amplifier envelope with a 1 ms attack, full sustain and a
    // 50 ms release; no spread between voices (detune amount 0.1), chorus and delay off.
    void soundingPatch()
    {
        for (long v = 0; v < CKleo::kMaxVoices; ++v)
        {
            p.voice = v;
            p.width = 0.5f;
            p.saw = 1;
            p.pulse = 0;
            p.triangle = 0;
            p.triShape = 0;
            command(kEngineWaveOsc1);
            p.range = 3;
            p.coarse = 0;
            p.option = 0;
            command(kEngineRangeOsc1);
            p.row = 0;
            p.level = 0.8f;
            command(kEngineMixerLevel);
            p.cutOff = 20000.0f;
            p.emphasis = 0.0f;
            command(kEngineFilter);
            const float amp[6] = {1.0f, 10.0f, 50.0f, 0.0f, 1.0f, 1.0f};
            std::copy(amp, amp + 6, p.envelope);
            p.row = 1;
            command(kEngineEnvelope);
        }
        p.value = 0.1f;
        command(kEngineDetune);
    }

    // Both echo times at `ms`, the given wet share and feedback; on.
    void delayOn(float ms, float wet, float feedback = 0.0f)
    {
        p.sync = 0;
        p.tempo = 120.0f;
        p.ratio = 1.0f;
        p.period = ms;
        p.level = feedback;
        command(kEngineDelayRight);
        command(kEngineDelayLeft);
        p.amount = wet;
        p.option = 1;
        command(kEngineDelayLevel);
    }

    // The chorus on at the given depth: speed 0.8, three taps, half wet.
    void chorusOn(float depth)
    {
        p.amount = depth;
        p.speed = 0.8f;
        p.shape = 2;
        p.dryWet = 0.5f;
        p.option = 1;
        command(kEngineChorus);
    }

    // Renders n samples through host blocks of hostBlock samples, each filled as a plug-in
    // fills it (asking until it is full).
    void render(std::vector<float>& L, std::vector<float>& R, long n, long hostBlock = 256)
    {
        L.assign(n, 0.0f);
        R.assign(n, 0.0f);
        long done = 0;
        while (done < n)
        {
            const long want = std::min(hostBlock, n - done);
            long filled = 0;
            while (filled < want)
            {
                long count = want - filled, more = 0;
                engine->SortieEchantillons(&L[done + filled], &R[done + filled], &count, &more);
                filled += count;
            }
            done += want;
        }
    }

    // Renders one 44-sample block through the host-facing call.
    void block()
    {
        long count = CKleo::kBlock, more = 0;
        engine->SortieEchantillons(left, right, &count, &more);
    }

    void blocks(int n)
    {
        for (int i = 0; i < n; ++i)
            block();
    }

    // The voices (below the voice count) that play the note.
    std::vector<long> voicesPlaying(long note) const
    {
        std::vector<long> v;
        for (long i = 0; i < engine->GetVoiceCount(); ++i)
            if (engine->GetVoiceNote(i) == note)
                v.push_back(i);
        return v;
    }

    std::unique_ptr<CKleo> engine = std::make_unique<CKleo>();
    ParamKleo p;
    float left[CKleo::kBlock * 2] = {};
    float right[CKleo::kBlock * 2] = {};
};
