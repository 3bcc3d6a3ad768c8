#pragma once

#include "CKleo.h"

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
        engine->Parametrage(&p, 2);
        block();
    }

    void command(long code) { engine->Parametrage(&p, code); }

    void noteOn(long note, long velocity = 100)
    {
        p.op = 104;
        p.note = note;
        p.velocity = velocity;
        command(1);
    }

    void noteOff(long note)
    {
        p.op = 105;
        p.note = note;
        p.velocity = 0;
        command(1);
    }

    void setVoices(long count)
    {
        p.count = count;
        command(21);
    }

    void setMode(long mode, long legato = 0)
    {
        p.voiceMode = mode;
        p.legato = legato;
        command(82);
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
