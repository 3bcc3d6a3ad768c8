// Plays the built-in demo phrase through chosen factory sounds, one WAV file each, the sound
// sent to the plug-in as a host chunk; a sound that takes the input gets the effect demo's drum
// loop and drone on the inputs.
//
//   kleo_factory_demo PLUGIN.so FACTORY_FOLDER OUT_FOLDER SUB-BANK/NAME...
//
// writes OUT_FOLDER/factory-<NAME>.wav (32-bit float) for each sound.
// Exit status: 0 written, 1 bad arguments, 2 the plug-in did not load, 3 a sound is not in the
// library, 4 a file could not be written, 5 a render was silent.
#include "FactoryAudition.h"
#include "FactoryLibrary.h"
#include "KleoOfflineHost.h"
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: kleo_factory_demo PLUGIN.so FACTORY_FOLDER OUT_FOLDER SUB-BANK/NAME...\n");
        return 1;
    }
    std::vector<kleo::factory::FactorySound> sounds;
    try
    {
        sounds = kleo::factory::readFactoryLibrary(argv[2]);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    // Holds the preset library open for the instance each sound gets.
    kleo::host::KleoOfflineHost host;
    if (!host.load(argv[1]))
    {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], host.error().c_str());
        return 2;
    }
    const std::filesystem::path out = argv[3];
    std::filesystem::create_directories(out);
    for (int i = 4; i < argc; ++i)
    {
        const std::string wanted = argv[i];
        const auto it = std::find_if(sounds.begin(), sounds.end(), [&](const auto& s) {
            return s.subBank + "/" + s.name == wanted;
        });
        if (it == sounds.end())
        {
            std::fprintf(stderr, "no sound %s in the library\n", wanted.c_str());
            return 3;
        }
        std::vector<std::uint8_t> chunk(sizeof it->record);
        std::memcpy(chunk.data(), &it->record, sizeof it->record);
        // Played as the factory check plays it: by a new instance, so the file does not hang on
        // the sounds played before it.
        kleo::host::KleoOfflineHost fresh;
        if (!fresh.load(argv[1]))
        {
            std::fprintf(stderr, "cannot load %s: %s\n", argv[1], fresh.error().c_str());
            return 2;
        }
        kleo::host::RenderedAudio audio;
        // A sound that takes the input hears the demo's drum loop and drone, as the effect's demo does.
        kleo::factory::Playing playing;
        playing.input = kleo::factory::takesInput(it->record);
        kleo::factory::audition(fresh, chunk, kleo::factory::Phrase::kDemo, &audio, playing);
        float peak = 0.0f;
        for (std::size_t n = 0; n < audio.left.size(); ++n)
            peak = std::max({peak, std::fabs(audio.left[n]), std::fabs(audio.right[n])});
        const auto file = out / ("factory-" + it->name + ".wav");
        std::string error;
        if (!kleo::host::WavFile::write(file.string(), audio, kleo::host::WavFormat::Float32, error))
        {
            std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), error.c_str());
            return 4;
        }
        if (!(peak > 1e-4f))
        {
            std::fprintf(stderr, "%s played silence\n", wanted.c_str());
            return 5;
        }
        std::printf("  %s -> %s\n", wanted.c_str(), file.c_str());
    }
    return 0;
}
