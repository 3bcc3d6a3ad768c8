#include "FactoryDesign.h"

#include "ChoiceLists.h"
#include "FactoryLibrary.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

namespace kleo::factory
{
namespace
{
// Zone centres of the choices (a choice of n zones reads zone k from k/n up to (k+1)/n).
float zone(int k, int n)
{
    return (static_cast<float>(k) + 0.5f) / static_cast<float>(n);
}

// Oscillator waveforms and ranges (oscillators 1 and 2: six ranges; oscillator 3: seven, the
// first of which makes it a low-frequency source).
enum Wave { kTri, kSawTri, kSaw, kSquare, kWide, kNarrow };
enum Range { kLow, k32, k16, k8, k4, k2 };
enum Range3 { kLowMono3, kLow3, k32_3, k16_3, k8_3, k4_3, k2_3 };
float wave(Wave w) { return zone(w, 6); }
float range(Range r) { return zone(r, 6); }
float range3(Range3 r) { return zone(r, 7); }
// Coarse tuning of oscillators 2 and 3 in semitones (-12..12).
float coarse(int semitones) { return (static_cast<float>(semitones) + 12.0f) / 24.0f; }

// LFO waveforms.
enum LfoWave { kLfoSine, kLfoSawDown, kLfoSawUp, kLfoSquare, kLfoNoise, kLfoSampleHold, kLfoTriangle };

struct Patch
{
    ParamProgramme r{};
    int rows = 0;

    Patch()
    {
        r.setToDefault();
        r.ON_OSC1 = 1.0f;
        r.ON_OSC2 = 0.0f;
        r.LEVEL_OSC1 = 0.6f;
        r.LEVEL_OSC2 = 0.0f;
        r.LEVEL_OSC3 = 0.0f;
        r.LEVEL_NOISE = 0.0f;
        r.LEVEL_EXT = 0.0f;
        r.ON_DELAI = 0.0f;
        r.KEYB_FOLLOW1_ON = 1.0f;
        r.VOLUME = 0.6f;
    }
    Patch& osc1(Wave w, Range rg, float level)
    {
        r.ON_OSC1 = level > 0.0f ? 1.0f : 0.0f;
        r.WAVE_OSC1 = wave(w);
        r.RANGE_OSC1 = range(rg);
        r.LEVEL_OSC1 = level;
        return *this;
    }
    Patch& osc2(Wave w, Range rg, float level, int semis = 0, float fine = 0.5f)
    {
        r.ON_OSC2 = level > 0.0f ? 1.0f : 0.0f;
        r.WAVE_OSC2 = wave(w);
        r.RANGE_OSC2 = range(rg);
        r.LEVEL_OSC2 = level;
        r.ACCORD_OSC2 = coarse(semis);
        r.FINE_OSC2 = fine;
        return *this;
    }
    Patch& osc3(Wave w, Range3 rg, float level, int semis = 0, float fine = 0.5f, bool keyboard = true)
    {
        r.ON_OSC3 = level > 0.0f ? 1.0f : 0.0f;
        r.WAVE_OSC3 = wave(w);
        r.RANGE_OSC3 = range3(rg);
        r.LEVEL_OSC3 = level;
        r.ACCORD_OSC3 = coarse(semis);
        r.FINE_OSC3 = fine;
        r.KEYB_OSC3 = keyboard ? 1.0f : 0.0f;
        return *this;
    }
    // The host's input in place of the oscillators: a note opens it through the filter and the
    // amplifier, so it sounds only while notes play.
    Patch& input(float level)
    {
        r.ON_OSC1 = r.ON_OSC2 = r.ON_OSC3 = r.ON_NOISE = 0.0f;
        r.LEVEL_OSC1 = r.LEVEL_OSC2 = r.LEVEL_OSC3 = r.LEVEL_NOISE = 0.0f;
        r.ON_EXT = 1.0f;
        r.LEVEL_EXT = level;
        return *this;
    }
    Patch& noise(float level, bool pink = false)
    {
        r.ON_NOISE = level > 0.0f ? 1.0f : 0.0f;
        r.LEVEL_NOISE = level;
        r.ON_ROSE = pink ? 1.0f : 0.0f;
        return *this;
    }
    Patch& filter(float cutOff, float emphasis, float amount, bool follow = true)
    {
        r.CUT_OFF = cutOff;
        r.EMPHASIS = emphasis;
        r.AMOUNT = amount;
        r.KEYB_FOLLOW1_ON = follow ? 1.0f : 0.0f;
        return *this;
    }
    Patch& vcf(float attack, float decay, float sustain)
    {
        r.TEMPS_ATTAQUE_VCF = attack;
        r.TEMPS_DECAY_VCF = decay;
        r.LEVEL_SUSTAIN_VCF = sustain;
        return *this;
    }
    // The release takes the decay's time when `release` is set.
    Patch& vca(float attack, float decay, float sustain, bool release = true)
    {
        r.TEMPS_ATTAQUE_VCA = attack;
        r.TEMPS_DECAY_VCA = decay;
        r.LEVEL_SUSTAIN_VCA = sustain;
        r.ON_RELEASE = release ? 1.0f : 0.0f;
        return *this;
    }
    // voices: 1..8, 16 or 32.
    static float voiceValue(int voices) { return voices >= 32 ? 9.0f : voices >= 16 ? 8.0f : float(voices - 1); }
    Patch& poly(int voices, float detune = 0.0f)
    {
        r.POLY_ON = 1.0f;
        r.UNISSON_ON = 0.0f;
        r.NBR_VOIES = voiceValue(voices);
        r.DETUNE_VOIES = detune;
        return *this;
    }
    // Mono modes 0, 1, 2 (the three note priorities); legato 0 off, 1 and 2 its two kinds.
    Patch& mono(int mode = 0, int legato = 0)
    {
        r.POLY_ON = 0.0f;
        r.UNISSON_ON = 0.0f;
        r.MODE_ZONE = static_cast<float>(mode);
        r.MODE_LEGATO = zone(legato, 3);
        r.NBR_VOIES = 0.0f;
        return *this;
    }
    Patch& unison(int voices, float detune, int mode = 0)
    {
        mono(mode);
        r.UNISSON_ON = 1.0f;
        r.NBR_VOIES = voiceValue(voices);
        r.DETUNE_VOIES = detune;
        return *this;
    }
    Patch& glide(float time)
    {
        r.ON_GLIDE = 1.0f;
        r.PORTAMENTO = time;
        return *this;
    }
    Patch& lfo(LfoWave w, float rate, bool sync = false)
    {
        r.LFO_WAVE_EXT = zone(w, 7);
        r.LFO_WAVE = r.LFO_WAVE_EXT * 7.0f / 6.0f > 1.0f ? 1.0f : r.LFO_WAVE_EXT * 7.0f / 6.0f;
        r.LFO_RATE = rate;
        r.LFO_SYNC = sync ? 1.0f : 0.0f;
        return *this;
    }
    // amount: -1..1 of the row's range (0 is no modulation).
    Patch& route(ModSource s, ModDestination d, float amount)
    {
        if (rows >= ParamProgrammeV1::kUsedMatrixRows)
            return *this;
        r.TRAPPE_MODUL = 1.0f;
        ParamModul& row = r.Modulation[rows++];
        row.source = static_cast<float>(s);
        row.destination = static_cast<float>(d);
        row.amount = 0.5f + 0.5f * amount;
        return *this;
    }
    Patch& chorus(float dryWet, float speed = 0.4f, float depth = 0.5f, int type = 0)
    {
        r.ON_CHORUS = 1.0f;
        r.DRY_WET_CHORUS = dryWet;
        r.SPEED_CHORUS = speed;
        r.DEPTH_CHORUS = depth;
        r.TYPE_CHORUS = zone(type, 3);
        return *this;
    }
    Patch& delay(float wet, float left, float right, float feedback, bool sync = false)
    {
        r.ON_DELAI = 1.0f;
        r.DRY_WET_DELAI = wet;
        r.SPEED_DELAI_LEFT = left;
        r.SPEED_DELAI_RIGHT = right;
        r.DEPTH_DELAI_LEFT = r.DEPTH_DELAI_RIGHT = feedback;
        r.SYNC_DELAI = sync ? 1.0f : 0.0f;
        return *this;
    }
    Patch& vowel(float x, float y, float dryWet, float q, float lfoRate = 0.0f)
    {
        r.ON_FORMANT_FILTER = 1.0f;
        r.FORMANT_LISTENER_X = x;
        r.FORMANT_LISTENER_Y = y;
        r.FORMANT_DRY_WET = dryWet;
        r.FORMANT_Q = q;
        r.FORMANT_LFO_ON = lfoRate > 0.0f ? 1.0f : 0.0f;
        r.FORMANT_LFO_RATE = lfoRate;
        return *this;
    }
    // Arpeggiator: mode 0..4 (key match, random, backward-forward, decreasing, increasing),
    // octaves 1..5, speed 0..1 (faster upwards), synced to the host's tempo when `sync`.
    Patch& arpeggio(int mode, int octaves, float speed, bool sync, int repeats = 1, int hold = 0)
    {
        r.ARP_PLAY = 1.0f;
        r.ARP_MODE = zone(mode, 5);
        r.ARP_OCTAVE = zone(octaves - 1, 5);
        r.ARP_SPEED = speed;
        r.ARP_SYNC = sync ? 1.0f : 0.0f;
        r.ARP_REPEAT = zone(repeats - 1, 5);
        r.ARP_HOLD = zone(hold, 3);
        return *this;
    }
    // Motion recorder k (0..3) plays `shape` (0..1 over the curve, 0.5 the centre) onto a matrix
    // destination, looping, a whole curve every 16 s / 8^(2 speed - 1).
    Patch& recorder(int k, ModDestination d, float speed, float amount, const std::function<float(float)>& shape,
                    bool loop = true)
    {
        r.ON_MOTION_RECORDER = 1.0f;
        ParamMotionRecorder& m = r.Courbe[k];
        for (int i = 0; i < ParamMotionRecorder::kPoints; ++i)
        {
            const float v = shape(static_cast<float>(i) / float(ParamMotionRecorder::kPoints - 1));
            m.curve[i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        }
        m.DEST = static_cast<float>(d);
        m.SPEED = speed;
        m.AMOUNT = amount;
        m.LOOP = loop ? 1.0f : 0.0f;
        m.START = -1.0f;
        m.STOP = 1.0f;
        m.WRITE = 0.0f;
        m.READ = 1.0f;
        return *this;
    }
    // The mixer's waveshaper and the amplifier's soft clipping; levels above 0.6 drive them.
    Patch& drive()
    {
        r.SOFT_DIST = 1.0f;
        return *this;
    }
    Patch& crossMod(float amount, bool filter = false)
    {
        r.MODUL_OSC = 1.0f;
        r.MIXE_MODULATION = amount;
        r.MODUL_FILTRE = filter ? 1.0f : 0.0f;
        return *this;
    }
    Patch& sync()
    {
        r.SYNCHRO_OSC1 = 1.0f;
        return *this;
    }
};

// A few curve shapes for the motion recorders.
float ramp(float t) { return t; }
float rise(float t) { return 0.5f + 0.5f * std::sin(3.14159265f * t); }
float wobble(float t) { return 0.5f + 0.45f * std::sin(2.0f * 3.14159265f * 6.0f * t); }
float steps(float t) { return std::floor(t * 8.0f) / 7.0f; }
float swell(float t) { return t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t; }

using Maker = std::function<Patch(int)>;

// Settings a sound does not use (an oscillator that is off and modulates nothing, the LFO when no
// matrix row reads it, the arpeggiator when it does not play, the glide time without glide) take
// one value per sub-bank: they change nothing heard, and they keep the sounds of one type together
// on the sound map, which weighs these settings as it weighs the ones in use. The eleven
// instrument sub-banks spread over 0..1; the effect build's sub-bank settles with Effects, whose
// type it shares.
void settleIdleSettings(ParamProgramme& r, const std::string& subBank, int subBankNumber)
{
    const float v = subBank == kInputSubBank ? 0.3f : static_cast<float>(subBankNumber - 1) / 10.0f;
    bool lfoRead = false, osc3Read = false;
    if (r.TRAPPE_MODUL > 0.5f)
        for (int row = 0; row < ParamProgrammeV1::kUsedMatrixRows; ++row)
        {
            lfoRead = lfoRead || r.Modulation[row].source == static_cast<float>(kSrcLfo);
            osc3Read = osc3Read || r.Modulation[row].source == static_cast<float>(kSrcOsc3);
        }
    if (r.ON_OSC2 < 0.5f)
        r.WAVE_OSC2 = r.RANGE_OSC2 = r.ACCORD_OSC2 = r.FINE_OSC2 = v;
    if (r.ON_OSC3 < 0.5f && r.MODUL_OSC < 0.5f && !osc3Read)
        r.WAVE_OSC3 = r.RANGE_OSC3 = r.ACCORD_OSC3 = r.FINE_OSC3 = v;
    if (!lfoRead)
    {
        r.LFO_RATE = r.LFO_WAVE = v;
        r.LFO_WAVE_EXT = v * 6.0f / 7.0f;
    }
    if (r.ARP_PLAY < 0.5f)
        r.ARP_MODE = r.ARP_OCTAVE = v;
    if (r.ON_GLIDE < 0.5f)
        r.PORTAMENTO = v;
}

void addBank(std::vector<SoundRecipe>& out, const char* subBank, const std::vector<const char*>& names,
             const Maker& make)
{
    std::set<std::string> before;
    for (const SoundRecipe& r : out)
        before.insert(r.subBank);
    const int subBankNumber = static_cast<int>(before.size()) + 1;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        Patch p = make(static_cast<int>(i));
        p.r.upgrade();
        settleIdleSettings(p.r, subBank, subBankNumber);
        std::memset(p.r.programName, 0, sizeof p.r.programName);
        std::strncpy(p.r.programName, names[i], sizeof p.r.programName - 1);
        p.r.setOriginNames("Trelline", subBank, names[i]);
        out.push_back({subBank, names[i], p.r});
    }
}

// ---- pads: slow attacks, long releases, chorus and space ----------------------------------------
Patch pad(int i)
{
    Patch p;
    p.poly(8, 0.1f + 0.02f * float(i % 4)).vca(0.62f + 0.02f * float(i % 5), 0.6f, 0.8f).chorus(0.45f, 0.3f, 0.55f, i % 3);
    switch (i)
    {
    case 0:  // warm saws a fifth apart
        p.osc1(kSaw, k8, 0.6f).osc2(kSaw, k8, 0.5f, 0, 0.54f).filter(0.45f, 0.15f, 0.6f).vcf(0.6f, 0.6f, 0.6f);
        break;
    case 1:  // pulse-width pad, the LFO sweeping both widths
        p.osc1(kWide, k8, 0.6f).osc2(kWide, k16, 0.5f).filter(0.55f, 0.1f, 0.55f).vcf(0.5f, 0.6f, 0.7f)
            .lfo(kLfoTriangle, 0.3f).route(kSrcLfo, kDstOsc12Pwm, 0.9f);
        break;
    case 2:  // choir: the vowel filter on a bright saw pair, drifting between vowels
        p.osc1(kSaw, k8, 0.6f).osc2(kSaw, k8, 0.5f, 0, 0.53f).filter(0.7f, 0.0f, 0.5f).vowel(0.3f, 0.6f, 0.9f, 0.7f, 0.2f);
        break;
    case 3:  // glass: triangles two octaves apart and a long echo
        p.osc1(kTri, k8, 0.6f).osc2(kTri, k2, 0.35f).filter(0.75f, 0.2f, 0.5f).delay(0.35f, 0.55f, 0.7f, 0.5f);
        break;
    case 4:  // slow filter swell drawn by a motion recorder
        p.osc1(kSaw, k16, 0.6f).osc2(kSquare, k8, 0.4f).filter(0.3f, 0.35f, 0.5f)
            .recorder(0, kDstCutOff, 0.55f, 1.0f, swell);
        break;
    case 5:  // dark string-machine pad
        p.osc1(kSawTri, k8, 0.6f).osc2(kSawTri, k8, 0.6f, 0, 0.46f).filter(0.35f, 0.05f, 0.55f).vcf(0.7f, 0.6f, 0.5f);
        break;
    case 6:  // breathing noise over a fifth
        p.osc1(kSaw, k8, 0.5f).osc2(kSaw, k8, 0.4f, 7).noise(0.3f, true).filter(0.5f, 0.3f, 0.6f)
            .lfo(kLfoSine, 0.25f).route(kSrcLfo, kDstCutOff, 0.6f);
        break;
    case 7:  // wide unison-detuned 16 voices
        p.poly(16, 0.35f).osc1(kSaw, k8, 0.5f).osc2(kSaw, k16, 0.4f, 0, 0.56f).filter(0.6f, 0.1f, 0.5f);
        break;
    case 8:  // hollow squares through the vowel filter, vowel moved by the LFO
        p.osc1(kSquare, k8, 0.6f).osc2(kNarrow, k4, 0.3f).filter(0.6f, 0.2f, 0.5f).vowel(0.7f, 0.3f, 0.8f, 0.5f)
            .lfo(kLfoTriangle, 0.2f).route(kSrcLfo, kDstVowelX, 0.8f);
        break;
    case 9:  // shimmering delay pad with panning
        p.osc1(kSaw, k4, 0.5f).osc2(kTri, k8, 0.5f).filter(0.65f, 0.1f, 0.5f).delay(0.4f, 0.45f, 0.6f, 0.6f)
            .lfo(kLfoSine, 0.35f).route(kSrcLfo, kDstPan, 0.8f);
        break;
    case 10:  // resonant slow sweep, filter envelope taking seconds
        p.osc1(kSaw, k8, 0.6f).osc2(kSquare, k16, 0.4f).filter(0.25f, 0.6f, 0.8f).vcf(0.8f, 0.75f, 0.4f);
        break;
    default:  // three oscillators in a major chord
        p.osc1(kSaw, k8, 0.45f).osc2(kSaw, k8, 0.4f, 4).osc3(kSaw, k8_3, 0.4f, 7).filter(0.5f, 0.1f, 0.55f);
        break;
    }
    return p;
}

// ---- basses: one voice, low cut-off, short decays -----------------------------------------------
Patch bass(int i)
{
    Patch p;
    p.mono(i % 3).filter(0.25f + 0.02f * float(i % 4), 0.3f, 0.8f).vcf(0.0f, 0.3f + 0.02f * float(i % 3), 0.2f)
        .vca(0.0f, 0.4f, 0.7f, false);
    switch (i)
    {
    case 0:  // round saw bass
        p.osc1(kSaw, k16, 0.7f).osc2(kSquare, k32, 0.5f);
        break;
    case 1:  // squelchy resonant bass
        p.osc1(kSaw, k16, 1.0f).filter(0.35f, 0.5f, 0.85f).vcf(0.0f, 0.32f, 0.1f).drive();
        break;
    case 2:  // sync bass, the filter envelope sweeping the synced oscillator
        p.osc1(kSaw, k16, 0.6f).osc2(kSaw, k16, 0.6f, 7).sync().route(kSrcEgVcf, kDstOsc2Fm, 0.8f);
        break;
    case 3:  // sub bass: triangle and sine-like square an octave down
        p.osc1(kTri, k16, 0.8f).osc2(kSquare, k32, 0.4f).filter(0.35f, 0.0f, 0.5f);
        break;
    case 4:  // gliding bass
        p.osc1(kSaw, k16, 0.7f).osc2(kSaw, k16, 0.5f, 0, 0.54f).glide(0.5f).mono(0, 1);
        break;
    case 5:  // driven bass: waveshaper and soft clipping
        p.osc1(kSaw, k16, 0.9f).osc2(kSquare, k16, 0.8f).drive().filter(0.3f, 0.3f, 0.7f);
        break;
    case 6:  // FM bass: oscillator 3 modulating oscillator 1
        p.osc1(kTri, k16, 0.7f).osc3(kTri, k16_3, 0.0f, 0).crossMod(0.6f).filter(0.4f, 0.1f, 0.6f);
        p.r.ON_OSC3 = 1.0f;
        break;
    case 7:  // unison bass
        p.unison(4, 0.3f).osc1(kSaw, k16, 0.6f).filter(0.3f, 0.2f, 0.75f);
        break;
    case 8:  // plucked pulse bass
        p.osc1(kNarrow, k16, 0.8f).osc2(kWide, k32, 0.5f).vca(0.0f, 0.35f, 0.0f, false);
        break;
    case 9:  // velocity bass
        p.osc1(kSquare, k16, 0.7f).osc2(kSaw, k32, 0.4f).route(kSrcVelocity, kDstCutOff, 0.7f);
        break;
    case 10:  // noisy attack bass
        p.osc1(kSaw, k16, 0.7f).noise(0.35f).filter(0.36f, 0.5f, 0.85f).vcf(0.0f, 0.25f, 0.0f);
        break;
    default:  // wobble bass, the LFO on the cut-off
        p.osc1(kSaw, k16, 0.7f).osc2(kSaw, k16, 0.6f, 0, 0.45f).filter(0.42f, 0.5f, 0.5f)
            .lfo(kLfoSine, 0.45f).route(kSrcLfo, kDstCutOff, 0.9f);
        break;
    }
    return p;
}

// ---- leads: one voice, glide, bright -----------------------------------------------------------
Patch lead(int i)
{
    Patch p;
    p.mono(i % 3, 1 + i % 2).glide(0.35f + 0.03f * float(i % 4)).filter(0.55f + 0.02f * float(i % 5), 0.35f, 0.65f)
        .vcf(0.1f, 0.45f, 0.5f).vca(0.05f, 0.45f, 0.8f);
    switch (i)
    {
    case 0:  // classic saw lead with vibrato
        p.osc1(kSaw, k8, 0.7f).osc2(kSaw, k8, 0.5f, 0, 0.53f).lfo(kLfoSine, 0.55f).route(kSrcLfo, kDstOsc12Fm, 0.15f);
        break;
    case 1:  // sync lead swept by the filter envelope
        p.osc1(kSaw, k8, 0.6f).osc2(kSaw, k8, 0.7f, 5).sync().route(kSrcEgVcf, kDstOsc2Fm, 0.9f);
        break;
    case 2:  // square lead with echo
        p.osc1(kSquare, k8, 0.7f).osc2(kSquare, k4, 0.3f).delay(0.3f, 0.4f, 0.5f, 0.45f);
        break;
    case 3:  // unison supersaw lead
        p.unison(6, 0.4f).osc1(kSaw, k8, 0.6f).filter(0.65f, 0.2f, 0.5f).chorus(0.3f);
        break;
    case 4:  // whistle: triangle, long glide
        p.osc1(kTri, k4, 0.8f).glide(0.6f).filter(0.8f, 0.0f, 0.5f);
        break;
    case 5:  // screaming lead, resonance and drive
        p.osc1(kSaw, k8, 0.9f).osc2(kNarrow, k8, 0.8f, 12).drive().filter(0.5f, 0.75f, 0.7f);
        break;
    case 6:  // vowel lead, the vowel opening with the envelope
        p.osc1(kSaw, k8, 0.7f).osc2(kSquare, k8, 0.5f, -12).vowel(0.2f, 0.2f, 0.9f, 0.7f)
            .route(kSrcEgVca, kDstVowelX, 0.8f);
        break;
    case 7:  // three-oscillator lead, octave stack
        p.osc1(kSaw, k8, 0.6f).osc2(kSquare, k4, 0.4f).osc3(kSaw, k16_3, 0.5f).filter(0.6f, 0.3f, 0.6f);
        break;
    case 8:  // pulse-width lead, PWM from the LFO
        p.osc1(kWide, k8, 0.7f).lfo(kLfoTriangle, 0.45f).route(kSrcLfo, kDstOsc1Pwm, 0.8f).filter(0.7f, 0.2f, 0.5f);
        break;
    case 9:  // cross-modulated lead, oscillator 3 audible and modulating
        p.osc1(kSaw, k8, 0.6f).osc3(kSquare, k8_3, 0.4f, 7).crossMod(0.35f).filter(0.6f, 0.4f, 0.6f);
        break;
    case 10:  // soft flute-like lead with breath noise
        p.osc1(kTri, k8, 0.7f).noise(0.2f, true).filter(0.6f, 0.1f, 0.5f).vca(0.3f, 0.45f, 0.85f);
        break;
    default:  // mod-wheel-free modulation: a motion recorder bends the pitch a little at every note
        p.osc1(kSaw, k8, 0.7f).osc2(kSaw, k8, 0.5f, -5).recorder(0, kDstOsc12Fm, 0.75f, 0.3f, rise, false);
        break;
    }
    return p;
}

// ---- effects: noises, drones, sample and hold, recorders ----------------------------------------
Patch effect(int i)
{
    Patch p;
    p.poly(4).vca(0.3f, 0.6f, 0.8f).filter(0.5f, 0.4f, 0.5f);
    switch (i)
    {
    case 0:  // wind: pink noise swept by a slow LFO
        p.osc1(kSaw, k8, 0.0f).noise(0.8f, true).filter(0.5f, 0.7f, 0.5f, false).lfo(kLfoSine, 0.2f)
            .route(kSrcLfo, kDstCutOff, 0.9f);
        break;
    case 1:  // computer: random steps on the pitch
        p.osc1(kSquare, k8, 0.6f).lfo(kLfoSampleHold, 0.7f).route(kSrcLfo, kDstOsc1Fm, 0.9f).vca(0.0f, 0.6f, 0.9f);
        break;
    case 2:  // siren, oscillator 3 as a slow modulator
        p.osc1(kSaw, k8, 0.6f).osc3(kTri, kLowMono3, 0.0f, 0, 0.5f, false).crossMod(0.8f);
        p.r.ON_OSC3 = 1.0f;
        break;
    case 3:  // rising riser drawn by a recorder
        p.osc1(kSaw, k8, 0.5f).noise(0.4f).recorder(0, kDstOsc12Fm, 0.7f, 1.0f, ramp, false).filter(0.45f, 0.5f, 0.5f)
            .recorder(1, kDstCutOff, 0.7f, 1.0f, ramp, false);
        break;
    case 4:  // laser zap: a fast falling pitch envelope
        p.osc1(kSaw, k4, 0.8f).route(kSrcEgVcf, kDstOsc1Fm, 1.0f).vcf(0.0f, 0.3f, 0.0f).vca(0.0f, 0.45f, 0.0f);
        break;
    case 5:  // drone: oscillators free of the keyboard
        p.osc1(kSaw, k16, 0.5f).osc3(kSaw, k16_3, 0.5f, 0, 0.52f, false).filter(0.5f, 0.6f, 0.5f)
            .lfo(kLfoTriangle, 0.15f).route(kSrcLfo, kDstCutOff, 0.7f).delay(0.3f, 0.6f, 0.75f, 0.6f);
        break;
    case 6:  // talking noise: vowel filter driven by random steps
        p.osc1(kSaw, k8, 0.5f).noise(0.3f).vowel(0.5f, 0.5f, 1.0f, 0.8f).lfo(kLfoSampleHold, 0.55f)
            .route(kSrcLfo, kDstVowelX, 0.9f).route(kSrcLfo, kDstVowelY, -0.7f);
        break;
    case 7:  // metallic ring: two oscillators at an odd interval, amplitude-modulated
        p.osc1(kSquare, k8, 0.6f).osc2(kTri, k4, 0.5f, 6).route(kSrcOsc3, kDstOsc1Am, 0.8f)
            .osc3(kSquare, k4_3, 0.0f, 3);
        p.r.ON_OSC3 = 1.0f;
        break;
    case 8:  // bubbles: resonant sample and hold on the cut-off
        p.osc1(kTri, k8, 0.5f).filter(0.4f, 0.85f, 0.5f).lfo(kLfoSampleHold, 0.75f)
            .route(kSrcLfo, kDstCutOff, 0.9f).delay(0.3f, 0.3f, 0.42f, 0.4f);
        break;
    case 9:  // surf: noise swells from a looping recorder
        p.osc1(kSaw, k8, 0.0f).noise(0.8f).filter(0.6f, 0.2f, 0.5f, false).recorder(0, kDstVcaLevel, 0.6f, 1.0f, swell)
            .chorus(0.5f, 0.2f, 0.8f, 2);
        break;
    case 10:  // alarm: square LFO on the pitch
        p.osc1(kNarrow, k4, 0.6f).lfo(kLfoSquare, 0.6f).route(kSrcLfo, kDstOsc1Fm, 0.5f).vca(0.0f, 0.5f, 1.0f);
        break;
    default:  // echo space: short bleeps into a long feedback delay
        p.osc1(kTri, k4, 0.8f).osc2(kSquare, k2, 0.4f).vca(0.0f, 0.4f, 0.3f).delay(0.5f, 0.7f, 0.55f, 0.7f);
        break;
    }
    return p;
}

// ---- FM: oscillator 3 modulating the others, bells and metals -----------------------------------
Patch fm(int i)
{
    Patch p;
    const int ratios[12] = {7, 12, 5, 0, 3, 9, 12, 7, -5, 4, 10, 2};
    p.poly(8).osc1(i % 2 == 0 ? kTri : kSaw, k8, 0.7f).osc3(kTri, i % 3 == 0 ? k4_3 : k8_3, 0.0f, ratios[i])
        .filter(0.7f + 0.02f * float(i % 4), 0.1f, 0.5f).vca(0.0f, 0.55f + 0.01f * float(i), 0.0f);
    p.r.ON_OSC3 = 1.0f;
    switch (i)
    {
    case 0:  // tubular bell: cross-modulation, long ring
        p.crossMod(0.5f).vca(0.0f, 0.65f, 0.0f);
        break;
    case 1:  // electric-piano tine: modulation fading with the filter envelope
        p.route(kSrcOsc3, kDstOsc1Fm, 0.9f).route(kSrcEgVcf, kDstMixMod, 0.8f).crossMod(0.3f).vcf(0.0f, 0.4f, 0.0f);
        break;
    case 2:  // metallic pluck
        p.crossMod(0.7f).vca(0.0f, 0.4f, 0.0f);
        break;
    case 3:  // unison FM: audio-rate modulation at the same pitch
        p.crossMod(0.4f).vca(0.05f, 0.5f, 0.7f);
        break;
    case 4:  // glassy chime with echo
        p.crossMod(0.45f).delay(0.3f, 0.5f, 0.65f, 0.5f);
        break;
    case 5:  // gong: low, long, slowly evolving modulation from the LFO
        p.osc1(kTri, k16, 0.7f).crossMod(0.6f).lfo(kLfoSine, 0.2f).route(kSrcLfo, kDstMixMod, 0.4f).vca(0.0f, 0.72f, 0.0f);
        break;
    case 6:  // FM brass: modulation swelling with the amplifier envelope
        p.route(kSrcEgVca, kDstMixMod, 0.9f).crossMod(0.2f).vca(0.3f, 0.5f, 0.8f);
        break;
    case 7:  // velocity-bright FM keys
        p.route(kSrcVelocity, kDstMixMod, 0.9f).crossMod(0.2f).vca(0.0f, 0.5f, 0.3f);
        break;
    case 8:  // detuned FM pad with chorus
        p.crossMod(0.3f).vca(0.55f, 0.6f, 0.8f).chorus(0.4f);
        break;
    case 9:  // FM through the filter as well
        p.crossMod(0.5f, true).filter(0.5f, 0.4f, 0.6f).vcf(0.0f, 0.4f, 0.3f);
        break;
    case 10:  // harsh FM with soft clipping
        p.osc1(kSaw, k8, 0.9f).crossMod(0.8f).drive().vca(0.0f, 0.5f, 0.5f);
        break;
    default:  // FM bells in 16 voices, audible modulator
        p.poly(16).osc3(kTri, k4_3, 0.3f, 2).crossMod(0.45f).vca(0.0f, 0.6f, 0.0f);
        break;
    }
    return p;
}

// ---- brass: saws, filter envelopes with attack, velocity ---------------------------------------
Patch brass(int i)
{
    Patch p;
    p.poly(6, 0.1f).osc1(kSaw, k8, 0.7f).osc2(kSaw, k8, 0.55f, 0, 0.52f + 0.005f * float(i % 4))
        .filter(0.35f + 0.015f * float(i % 5), 0.15f, 0.75f).vcf(0.3f, 0.45f, 0.5f).vca(0.2f, 0.45f, 0.85f)
        .route(kSrcVelocity, kDstCutOff, 0.3f);
    switch (i)
    {
    case 0: break;  // brass section
    case 1: p.osc2(kSaw, k8, 0.5f, 7).filter(0.4f, 0.2f, 0.75f); break;  // fifths
    case 2: p.mono(0, 1).glide(0.25f).filter(0.4f, 0.3f, 0.8f); break;  // solo horn
    case 3: p.vcf(0.4f, 0.55f, 0.6f).chorus(0.3f); break;  // soft horns
    case 4: p.osc2(kSquare, k16, 0.5f).vca(0.3f, 0.45f, 0.85f); break;  // tuba-like low brass
    case 5: p.filter(0.5f, 0.35f, 0.8f).vcf(0.2f, 0.35f, 0.4f).lfo(kLfoSine, 0.55f).route(kSrcLfo, kDstOsc12Fm, 0.1f); break;
    case 6: p.unison(4, 0.25f).filter(0.45f, 0.2f, 0.7f); break;  // unison trumpet
    case 7: p.vowel(0.6f, 0.4f, 0.5f, 0.4f); break;  // muted brass: vowel filter
    case 8: p.osc1(kSaw, k8, 0.9f).osc2(kSaw, k8, 0.8f, 0, 0.53f).drive(); break;  // rasping, driven
    case 9: p.osc1(kWide, k8, 0.7f).vcf(0.5f, 0.5f, 0.7f); break;  // reed-like pulse brass
    case 10: p.delay(0.25f, 0.5f, 0.6f, 0.35f).vca(0.15f, 0.5f, 0.8f); break;  // fanfare with echo
    default: p.osc3(kSaw, k16_3, 0.4f).vcf(0.45f, 0.5f, 0.55f); break;  // three-oscillator stack
    }
    return p;
}

// ---- percussion: no sustain, fast decays, noise, pitch sweeps ----------------------------------
Patch percussion(int i)
{
    Patch p;
    p.poly(8).vca(0.0f, 0.3f + 0.012f * float(i), 0.0f, true).vcf(0.0f, 0.28f, 0.0f).filter(0.5f, 0.2f, 0.7f);
    switch (i)
    {
    case 0:  // kick: a falling sine-like triangle
        p.osc1(kTri, k32, 0.9f).route(kSrcEgVcf, kDstOsc1Fm, 0.95f).filter(0.4f, 0.0f, 0.5f).vca(0.0f, 0.4f, 0.0f);
        break;
    case 1:  // snare: noise and tone
        p.osc1(kTri, k8, 0.5f).noise(0.7f).filter(0.7f, 0.1f, 0.6f);
        break;
    case 2:  // closed hat: high-passed bright noise, very short
        p.osc1(kSaw, k8, 0.0f).noise(1.0f).filter(0.8f, 0.3f, 0.5f, false).vca(0.0f, 0.38f, 0.0f).drive();
        break;
    case 3:  // tom with pitch drop
        p.osc1(kTri, k16, 0.8f).route(kSrcEgVcf, kDstOsc1Fm, 0.7f);
        break;
    case 4:  // woodblock
        p.osc1(kSquare, k4, 0.6f).filter(0.6f, 0.8f, 0.5f).vca(0.0f, 0.33f, 0.0f);
        break;
    case 5:  // clap-like noise bursts through echo
        p.osc1(kSaw, k8, 0.0f).noise(1.0f).filter(0.7f, 0.4f, 0.6f, false).vca(0.0f, 0.46f, 0.0f).drive()
            .delay(0.3f, 0.1f, 0.14f, 0.2f);
        break;
    case 6:  // marimba: triangle with a touch of FM
        p.osc1(kTri, k8, 0.8f).osc3(kTri, k4_3, 0.0f, 12).crossMod(0.25f).vca(0.0f, 0.4f, 0.0f);
        p.r.ON_OSC3 = 1.0f;
        break;
    case 7:  // cowbell: two squares at an odd interval
        p.osc1(kSquare, k8, 0.6f).osc2(kSquare, k8, 0.5f, 8).filter(0.6f, 0.5f, 0.5f);
        break;
    case 8:  // steel drum: vowel-coloured pluck
        p.osc1(kTri, k8, 0.7f).osc2(kSquare, k4, 0.3f).vowel(0.6f, 0.6f, 0.7f, 0.6f).vca(0.0f, 0.38f, 0.0f);
        break;
    case 9:  // resonant zap-drum
        p.osc1(kSaw, k16, 0.7f).filter(0.3f, 0.9f, 0.9f).vcf(0.0f, 0.3f, 0.0f);
        break;
    case 10:  // driven noise hit with soft clipping
        p.osc1(kSquare, k32, 0.9f).noise(0.9f).drive().vca(0.0f, 0.32f, 0.0f);
        break;
    default:  // kalimba: synced pluck
        p.osc1(kTri, k8, 0.7f).osc2(kSaw, k8, 0.5f, 12).sync().vca(0.0f, 0.42f, 0.0f);
        break;
    }
    return p;
}

// ---- sequences: the arpeggiator, synced and free ---------------------------------------------
Patch sequence(int i)
{
    Patch p;
    p.poly(8).osc1(i % 2 == 0 ? kSaw : kSquare, k8, 0.7f).filter(0.45f + 0.02f * float(i % 5), 0.45f, 0.7f)
        .vcf(0.0f, 0.3f, 0.35f).vca(0.0f, 0.35f, 0.6f)
        .arpeggio(i % 5, 1 + i % 3, 0.6f + 0.02f * float(i % 6), i % 4 != 3, 1 + (i / 5) % 2);
    switch (i)
    {
    case 0: p.filter(0.55f, 0.45f, 0.7f).vca(0.0f, 0.4f, 0.8f).delay(0.3f, 0.5f, 0.75f, 0.4f, true); break;  // synced echo
    case 1: p.osc2(kSaw, k16, 0.4f); break;
    case 2: p.osc1(kTri, k4, 0.7f).filter(0.7f, 0.2f, 0.5f).chorus(0.4f); break;
    case 3: p.route(kSrcSampleHold1, kDstCutOff, 0.7f); break;  // random filter steps
    case 4: p.osc2(kSaw, k8, 0.5f, 7).sync().route(kSrcEgVcf, kDstOsc2Fm, 0.7f); break;
    case 5: p.vowel(0.4f, 0.6f, 0.9f, 0.7f).lfo(kLfoTriangle, 0.3f).route(kSrcLfo, kDstVowelX, 0.7f); break;
    case 6: p.osc3(kTri, k4_3, 0.0f, 7).crossMod(0.4f).filter(0.7f, 0.1f, 0.5f); p.r.ON_OSC3 = 1.0f; break;
    case 7: p.mono(0).osc1(kSaw, k16, 1.0f).filter(0.6f, 0.4f, 0.85f).vca(0.0f, 0.4f, 0.8f).drive(); break;  // bass run
    case 8: p.recorder(0, kDstCutOff, 0.7f, 1.0f, steps).filter(0.55f, 0.55f, 0.5f).vca(0.0f, 0.4f, 0.8f); break;
    case 9: p.osc1(kNarrow, k8, 0.8f).delay(0.35f, 0.375f, 0.5f, 0.5f, true); break;
    case 10: p.osc1(kSaw, k8, 0.9f).drive().filter(0.4f, 0.5f, 0.6f); break;
    default: p.osc2(kTri, k2, 0.4f).chorus(0.35f).delay(0.25f, 0.6f, 0.45f, 0.45f); break;
    }
    return p;
}

// ---- strings: ensembles of saws, moderate attacks, chorus ---------------------------------------
Patch strings(int i)
{
    Patch p;
    p.poly(8, 0.15f + 0.02f * float(i % 5)).osc1(kSaw, k8, 0.6f).osc2(kSaw, k8, 0.5f, 0, 0.535f)
        .filter(0.55f + 0.015f * float(i % 5), 0.05f, 0.5f).vca(0.45f + 0.015f * float(i % 6), 0.55f, 0.9f)
        .chorus(0.5f, 0.35f, 0.6f, 1);
    switch (i)
    {
    case 0: break;  // string ensemble
    case 1: p.osc1(kSaw, k16, 0.6f).filter(0.45f, 0.05f, 0.5f); break;  // cellos
    case 2: p.osc2(kSaw, k4, 0.4f).filter(0.65f, 0.1f, 0.5f); break;  // violins an octave up
    case 3: p.vca(0.2f, 0.4f, 0.0f); break;  // pizzicato
    case 4: p.lfo(kLfoSine, 0.5f).route(kSrcLfo, kDstOsc12Fm, 0.1f); break;  // vibrato strings
    case 5: p.unison(6, 0.3f).vca(0.5f, 0.55f, 0.9f); break;  // unison solo string
    case 6: p.osc1(kSawTri, k8, 0.6f).osc2(kSawTri, k16, 0.5f, 0, 0.47f).chorus(0.6f, 0.25f, 0.7f, 2); break;
    case 7: p.vcf(0.6f, 0.6f, 0.5f).filter(0.35f, 0.2f, 0.8f); break;  // swelling strings
    case 8: p.delay(0.3f, 0.6f, 0.7f, 0.55f); break;  // strings in a hall of echoes
    case 9: p.osc3(kSaw, k16_3, 0.4f, 0, 0.47f).vca(0.55f, 0.6f, 0.9f); break;  // three-oscillator section
    case 10: p.vowel(0.4f, 0.5f, 0.4f, 0.3f); break;  // vocal strings
    default: p.poly(16, 0.3f).filter(0.6f, 0.0f, 0.5f); break;  // large orchestra
    }
    return p;
}

// ---- guitars: plucks and driven sounds ---------------------------------------------------------
Patch guitar(int i)
{
    Patch p;
    p.poly(6).osc1(kSaw, k8, 0.7f).osc2(kSquare, k8, 0.4f, 0, 0.51f).filter(0.45f + 0.02f * float(i % 4), 0.3f, 0.8f)
        .vcf(0.0f, 0.38f, 0.15f).vca(0.0f, 0.52f + 0.01f * float(i % 5), 0.1f);
    switch (i)
    {
    case 0: break;  // clean pluck
    case 1: p.osc1(kSaw, k8, 1.0f).osc2(kSaw, k8, 0.9f, 0, 0.53f).drive().vca(0.0f, 0.55f, 0.6f); break;  // overdrive
    case 2: p.osc1(kNarrow, k8, 0.7f).vca(0.0f, 0.45f, 0.0f); break;  // nylon-like
    case 3: p.osc1(kSaw, k8, 1.0f).osc2(kSaw, k8, 1.0f, 7).drive().mono(0, 1).vca(0.0f, 0.55f, 0.8f); break;  // power chord lead
    case 4: p.chorus(0.5f, 0.5f, 0.5f, 0).vca(0.0f, 0.5f, 0.3f); break;  // chorused clean
    case 5: p.delay(0.35f, 0.4f, 0.55f, 0.45f); break;  // echo guitar
    case 6: p.osc2(kSaw, k8, 0.5f, 12).sync().route(kSrcEgVcf, kDstOsc2Fm, 0.5f); break;  // synced twang
    case 7: p.vowel(0.3f, 0.3f, 0.8f, 0.7f).route(kSrcEgVcf, kDstVowelX, 0.8f); break;  // wah pluck
    case 8: p.osc1(kTri, k8, 0.7f).osc2(kTri, k4, 0.4f).filter(0.7f, 0.1f, 0.5f); break;  // harp-like
    case 9: p.unison(3, 0.2f).osc1(kSaw, k8, 0.8f).drive(); break;  // thick fuzz
    case 10: p.osc1(kSaw, k8, 0.7f).lfo(kLfoSine, 0.6f).route(kSrcLfo, kDstVcaAm, 0.5f); break;  // tremolo
    default: p.osc1(kSquare, k16, 0.8f).filter(0.35f, 0.5f, 0.8f).vca(0.0f, 0.42f, 0.0f); break;  // muted low
    }
    return p;
}

// ---- keyboards: organs, pianos, clavs -----------------------------------------------------------
Patch keyboard(int i)
{
    Patch p;
    p.poly(8).filter(0.7f, 0.0f, 0.5f).vca(0.0f, 0.5f, 1.0f);
    switch (i)
    {
    case 0:  // organ: footages 8' 4' 2'
        p.osc1(kTri, k8, 0.6f).osc2(kTri, k4, 0.4f).osc3(kTri, k2_3, 0.3f);
        break;
    case 1:  // rock organ with chorus as rotor
        p.osc1(kSquare, k8, 0.6f).osc2(kTri, k4, 0.4f).osc3(kSquare, k16_3, 0.3f).chorus(0.5f, 0.7f, 0.5f, 2).drive();
        break;
    case 2:  // electric piano: decaying triangles
        p.osc1(kTri, k8, 0.7f).osc2(kTri, k4, 0.2f).vca(0.0f, 0.6f, 0.0f).chorus(0.3f);
        break;
    case 3:  // clavinet: narrow pulse, resonant, short
        p.osc1(kNarrow, k8, 0.7f).filter(0.5f, 0.55f, 0.8f).vcf(0.0f, 0.3f, 0.1f).vca(0.0f, 0.45f, 0.0f);
        break;
    case 4:  // harpsichord-like bright pluck
        p.osc1(kSaw, k8, 0.6f).osc2(kSaw, k4, 0.4f).filter(0.75f, 0.1f, 0.5f).vca(0.0f, 0.5f, 0.0f);
        break;
    case 5:  // reed organ with vibrato
        p.osc1(kWide, k8, 0.6f).osc2(kSquare, k16, 0.4f).lfo(kLfoSine, 0.55f).route(kSrcLfo, kDstOsc12Fm, 0.08f);
        break;
    case 6:  // church organ: 16' 8' and a fifth, with echo
        p.osc1(kTri, k16, 0.6f).osc2(kSquare, k8, 0.4f).osc3(kTri, k8_3, 0.3f, 7).delay(0.3f, 0.6f, 0.7f, 0.5f)
            .vca(0.2f, 0.6f, 1.0f);
        break;
    case 7:  // velocity piano: brighter when harder
        p.osc1(kSawTri, k8, 0.7f).filter(0.45f, 0.1f, 0.6f).route(kSrcVelocity, kDstCutOff, 0.9f).vcf(0.0f, 0.45f, 0.2f)
            .vca(0.0f, 0.58f, 0.0f);
        break;
    case 8:  // toy piano with FM
        p.osc1(kTri, k4, 0.7f).osc3(kTri, k2_3, 0.0f, 5).crossMod(0.35f).vca(0.0f, 0.45f, 0.0f);
        p.r.ON_OSC3 = 1.0f;
        break;
    case 9:  // vowel organ: the formant filter on a square organ
        p.osc1(kSquare, k8, 0.6f).osc2(kSquare, k4, 0.3f).vowel(0.2f, 0.7f, 0.7f, 0.5f);
        break;
    case 10:  // percussive organ: a short second harmonic over a held 8'
        p.osc1(kTri, k8, 0.6f).osc2(kTri, k4, 0.5f).route(kSrcEgVcf, kDstOsc2Am, 0.8f).vcf(0.0f, 0.3f, 0.0f);
        break;
    default:  // pulse-width electric keys, recorder moving the width
        p.osc1(kWide, k8, 0.7f).vca(0.0f, 0.55f, 0.3f).recorder(0, kDstOsc1Pwm, 0.8f, 0.6f, wobble);
        break;
    }
    return p;
}
// ---- EFX: the host's input, for the effect build; a note opens it ---------------------------------
Patch inputEffect(int i)
{
    Patch p;
    // One voice: the input passes once however many keys are down (each voice would pass it
    // again), and each new note starts the envelopes again. The input at twice its level into the
    // mixer, as the demo's effect sound has it: the voice path (the amplifier, the voice sum and
    // the pan) takes some 9 dB off it, and the general level makes up no more than 6. The
    // velocity sets how far a note opens it, as a player's touch sets a sound's level.
    p.mono(2).input(1.0f).filter(0.6f, 0.1f, 0.4f).vcf(0.0f, 0.45f, 0.6f).vca(0.0f, 0.45f, 1.0f)
        .route(kSrcVelocity, kDstVcaAm, 1.0f);
    switch (i)
    {
    case 0:  // a resonant low-pass that opens on each note and follows the key
        p.filter(0.5f, 0.45f, 0.55f).vcf(0.05f, 0.45f, 0.35f);
        break;
    case 1:  // the vowels: the formant filter over the input, drifting from vowel to vowel
        p.filter(0.75f, 0.0f, 0.2f).vowel(0.5f, 0.5f, 0.85f, 0.6f, 0.3f);
        break;
    case 2:  // echo: a tempo-synced stereo echo over the input
        p.filter(0.7f, 0.05f, 0.3f).delay(0.4f, 0.5f, 0.625f, 0.5f, true);
        break;
    case 3:  // chorus: the input widened, a slow release
        p.filter(0.7f, 0.05f, 0.2f).vca(0.1f, 0.55f, 1.0f).chorus(0.5f, 0.3f, 0.35f, 1);
        break;
    case 4:  // a rhythmic gate: the arpeggiator repeats the held notes in time, each a short burst
        p.filter(0.65f, 0.0f, 0.4f).vcf(0.0f, 0.35f, 0.2f).vca(0.0f, 0.4f, 0.25f).arpeggio(4, 1, 0.62f, true);
        break;
    default:  // a wah: the filter envelope moves the vowel and the resonant cut-off with each note
        p.filter(0.65f, 0.3f, 0.4f).vcf(0.1f, 0.5f, 0.45f).vowel(0.2f, 0.4f, 0.4f, 0.5f)
            .route(kSrcEgVcf, kDstVowelX, 0.8f);
        break;
    }
    return p;
}
}  // namespace

std::vector<SoundRecipe> designFactorySounds()
{
    std::vector<SoundRecipe> out;
    addBank(out, "Pads", {"Velvet_Fifths", "Pulse_Drift", "Quiet_Choir", "Glass_Halo", "Tide_Swell", "Dusk_Machine",
                          "Breath_Field", "Wide_Horizon", "Hollow_Vowels", "Shimmer_Pan", "Slow_Resonance",
                          "Major_Cloud"}, pad);
    addBank(out, "Basses", {"Round_Floor", "Squelch_Step", "Sync_Growl", "Deep_Sub", "Slide_Saw", "Driven_Low",
                            "Tine_Bass", "Stack_Bass", "Pluck_Pulse", "Touch_Bass", "Noise_Punch", "Wobble_Bass"}, bass);
    addBank(out, "Leads", {"Classic_Line", "Sync_Sweep", "Echo_Square", "Wall_Lead", "Whistler", "Screamer",
                           "Vowel_Talk", "Octave_Stack", "Pulse_Singer", "Cross_Lead", "Breath_Flute", "Bend_Lead"},
            lead);
    addBank(out, "Effects", {"Night_Wind", "Data_Chatter", "Siren_Call", "Riser", "Laser_Zap", "Low_Drone",
                             "Noise_Talk", "Metal_Ring", "Bubbles", "Surf", "Alarm", "Echo_Space"}, effect);
    addBank(out, "FM", {"Tube_Bell", "Tine_Keys", "Metal_Pluck", "Unison_FM", "Ice_Chime", "Gong", "FM_Horn",
                        "Touch_FM", "FM_Pad", "Filter_FM", "Harsh_FM", "Bell_Tree"}, fm);
    addBank(out, "Brass", {"Section", "Fifth_Brass", "Solo_Horn", "Soft_Horns", "Low_Brass", "Bright_Brass",
                           "Unison_Trumpet", "Muted_Brass", "Rasp_Brass", "Reed_Brass", "Fanfare", "Brass_Stack"},
            brass);
    addBank(out, "Percussion", {"Kick", "Snare", "Closed_Hat", "Tom", "Woodblock", "Clap_Echo", "Marimba",
                                "Cowbell", "Steel_Drum", "Zap_Drum", "Crash_Hit", "Kalimba"}, percussion);
    addBank(out, "Sequences", {"Echo_Steps", "Octave_Run", "Glass_Arp", "Random_Filter", "Sync_Arp", "Vowel_Arp",
                               "FM_Arp", "Bass_Run", "Step_Filter", "Dotted_Pulse", "Drive_Arp", "Sparkle_Arp"},
            sequence);
    addBank(out, "Tolvane", {"Ensemble", "Cellos", "Violins", "Pizzicato", "Vibrato_Strings", "Solo_String",
                             "Machine_Strings", "Swell_Strings", "Hall_Strings", "Trio_Section", "Vocal_Strings",
                             "Orchestra"}, strings);
    addBank(out, "Guitars", {"Clean_Pluck", "Overdrive", "Nylon", "Power_Chord", "Chorus_Clean", "Echo_Guitar",
                             "Sync_Twang", "Wah_Pluck", "Harp", "Fuzz", "Tremolo", "Muted_Low"}, guitar);
    addBank(out, "Keyboards", {"Drawbar_Organ", "Rock_Organ", "Electric_Piano", "Clav", "Harpsichord", "Reed_Organ",
                               "Church_Organ", "Touch_Piano", "Toy_Piano", "Vowel_Organ", "Perc_Organ", "Pulse_Keys"},
            keyboard);
    // The effect build's sounds: its input, opened by notes. Named for the build ("Efx") and of the
    // sound map's effects type.
    addBank(out, kInputSubBank, {"Input_Filter", "Input_Vowels", "Input_Echo", "Input_Chorus", "Input_Gate", "Input_Wah"},
            inputEffect);
    return out;
}
}  // namespace kleo::factory
