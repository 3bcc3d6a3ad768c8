// kleo_artwork <folder>: draws every bitmap of the artwork manifest and writes, into the folder:
//   png/<number>.png      one PNG per bitmap number
//   KleoBitmapData.cpp    the table that links those PNGs into the plug-in (kleo::resources)
//   preview/*.png         each page with its controls at rest, for people to look at
// PNGs whose bytes did not change are not rewritten. Fails (exit 1) when a control that wants a
// label found no room for it.
//
// kleo_artwork --soundmap <folder>: draws the sound map window's pictures and writes
//   png/<Class>_<name>.png  one PNG per picture, for people to look at
//   SoundMapArt.cpp         the PNGs as the statics their classes declare (Class::name_png and
//                           Class::name_pngSize), compiled into the sound map's library

#include "ArtworkPainters.h"
#include "SoundMapPainters.h"
#include "KleoVarnVFrontLayout.h"
#include "KleoVarnVKeyboardLayout.h"
#include "KleoVarnVOpenLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <set>
#include <string>
#include <atomic>
#include <cstdio>
#include <thread>
#include <exception>

namespace
{
using namespace kleo::artwork;

bool writeIfChanged(const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock old;
    if (file.existsAsFile() && file.loadFileAsData(old) && old == bytes)
        return true;
    return file.replaceWithData(bytes.getData(), bytes.getSize());
}

juce::String tableSource(const juce::File& pngFolder, const std::vector<std::pair<int, std::size_t>>& sizes)
{
    juce::String asmText, decls, rows;
    for (const auto& [number, size] : sizes)
    {
        const juce::String sym = "kleo_bitmap_png_" + juce::String(number);
        const juce::String path = pngFolder.getChildFile(juce::String(number) + ".png").getFullPathName();
        asmText << "    \".hidden " << sym << "\\n\"\n"
                << "    \".balign 16\\n\"\n"
                << "    \"" << sym << ":\\n\"\n"
                << "    \".incbin \\\"" << path.replace("\\", "\\\\").replace("\"", "\\\"") << "\\\"\\n\"\n";
        decls << "extern \"C\" const unsigned char " << sym << "[];\n";
        rows << "    {" << number << ", " << sym << ", " << juce::String(static_cast<juce::int64>(size)) << "u},\n";
    }
    juce::String out;
    out << "// Made by kleo_artwork from the artwork manifest; do not edit.\n"
        << "#include \"KleoBitmapResources.h\"\n\n"
        << "__asm__(\".pushsection .rodata.kleo_bitmaps,\\\"a\\\",@progbits\\n\"\n"
        << asmText << "    \".popsection\\n\");\n\n"
        << decls << "\nnamespace kleo::resources\n{\nnamespace\n{\n"
        << "const BitmapResource kBitmaps[] = {\n"
        << rows << "};\n}  // namespace\n\n"
        << "std::span<const BitmapResource> compiledBitmaps()\n{\n    return kBitmaps;\n}\n"
        << "}  // namespace kleo::resources\n";
    return out;
}

int run(const juce::File& outFolder)
{
    const juce::File pngFolder = outFolder.getChildFile("png");
    if (!pngFolder.createDirectory())
    {
        std::fprintf(stderr, "kleo_artwork: cannot create %s\n", pngFolder.getFullPathName().toRawUTF8());
        return 1;
    }

    ArtworkContext context;
    bool unlabelled = false;
    for (const auto* panel :
         {&kleo::editor::kFrontPanelLayout, &kleo::editor::kOpenPanelLayout, &kleo::editor::kKeyboardPanelLayout})
    {
        const auto& labels = context.labels(*panel);
        for (int i : labels.unplaced)
        {
            std::fprintf(stderr, "kleo_artwork: no room for the label of control %d of the %s panel\n",
                         panel->controls[static_cast<std::size_t>(i)].number, panel->name);
            unlabelled = true;
        }
    }

    // Looks without text are drawn on a few threads, each with a context of its own; the rest
    // (texts, pages, transitions, which reuse the strips) on this one.
    const auto& manifest = artworkManifest();
    std::vector<juce::Image> images(manifest.size());
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 3u);
    auto inParallel = [&](auto&& job) {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < workers; ++t)
            threads.emplace_back([&] { job(next); });
        for (auto& t : threads)
            t.join();
    };
    inParallel([&](std::atomic<std::size_t>& next) {
        ArtworkContext local;
        for (std::size_t i; (i = next++) < manifest.size();)
            if (!drawsText(manifest[i].look))
                images[i] = renderArtwork(manifest[i], local);
    });
    for (std::size_t i = 0; i < manifest.size(); ++i)
        if (images[i].isValid())
            context.adoptArtwork(manifest[i].number, images[i]);
    for (std::size_t i = 0; i < manifest.size(); ++i)
        if (!images[i].isValid())
            images[i] = renderArtwork(manifest[i], context);

    std::vector<juce::MemoryBlock> pngs(manifest.size());
    inParallel([&](std::atomic<std::size_t>& next) {
        for (std::size_t i; (i = next++) < manifest.size();)
            pngs[i] = encodePng(images[i]);
    });

    std::vector<std::pair<int, std::size_t>> sizes;
    for (std::size_t i = 0; i < manifest.size(); ++i)
    {
        const ArtworkEntry& entry = manifest[i];
        if (images[i].getWidth() != entry.width() || images[i].getHeight() != entry.height())
        {
            std::fprintf(stderr, "kleo_artwork: bitmap %d drawn at the wrong size\n", entry.number);
            return 1;
        }
        if (!writeIfChanged(pngFolder.getChildFile(juce::String(entry.number) + ".png"), pngs[i]))
        {
            std::fprintf(stderr, "kleo_artwork: cannot write bitmap %d\n", entry.number);
            return 1;
        }
        sizes.emplace_back(entry.number, pngs[i].getSize());
    }

    // For people: each page with its controls at rest, as the editor would show it.
    const juce::File previews = outFolder.getChildFile("preview");
    previews.createDirectory();
    for (int skin : kSkins)
        for (int page : {0, 1})
            writeIfChanged(previews.getChildFile(juce::String(page == 0 ? "front-" : "open-") + juce::String(skin) + ".png"),
                           encodePng(pagePreview(skin, page, context)));

    const juce::String source = tableSource(pngFolder, sizes);
    if (!outFolder.getChildFile("KleoBitmapData.cpp").replaceWithText(source, false, false, "\n"))
    {
        std::fprintf(stderr, "kleo_artwork: cannot write the bitmap table\n");
        return 1;
    }
    return unlabelled ? 1 : 0;
}

// The sound map's pictures as the C++ statics their classes declare. The bytes are written out
// in the source, not included from the PNG files, so that a compiler cache sees every change.
std::string soundMapSource(std::span<const SoundMapPicture> pictures, const std::vector<juce::MemoryBlock>& pngs)
{
    std::string out = "// Made by kleo_artwork --soundmap (tools/artwork/SoundMapPainters.cpp); do not edit.\n\n";
    std::set<std::string> owners;
    for (const auto& picture : pictures)
        owners.insert(picture.owner);
    for (const auto& owner : owners)
        out += "#include \"" + owner + ".h\"\n";
    for (std::size_t i = 0; i < pictures.size(); ++i)
    {
        const auto& picture = pictures[i];
        const std::string owner = picture.owner, name = picture.name, stem = owner + "_" + name;
        const auto* bytes = static_cast<const unsigned char*>(pngs[i].getData());
        const std::size_t size = pngs[i].getSize();
        out += "\nstatic const unsigned char " + stem + "_data[] = {";
        for (std::size_t b = 0; b < size; ++b)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", bytes[b]);
            out += b % 12 == 0 ? "\n  " : " ";
            out += hex;
            if (b + 1 < size)
                out += ',';
        }
        out += "\n};\n";
        out += "const char* const " + owner + "::" + name + "_png = reinterpret_cast<const char*>(" + stem + "_data);\n";
        out += "const int " + owner + "::" + name + "_pngSize = " + std::to_string(size) + ";\n";
    }
    return out;
}

int runSoundMap(const juce::File& outFolder)
{
    const juce::File pngFolder = outFolder.getChildFile("png");
    if (!pngFolder.createDirectory())
    {
        std::fprintf(stderr, "kleo_artwork: cannot create %s\n", pngFolder.getFullPathName().toRawUTF8());
        return 1;
    }
    const auto pictures = soundMapPictures();
    std::vector<juce::MemoryBlock> pngs;
    for (const auto& picture : pictures)
    {
        // With their alpha: the buttons' corners and the cursor show what is behind them.
        juce::MemoryBlock bytes;
        {
            juce::MemoryOutputStream stream(bytes, false);
            juce::PNGImageFormat().writeImageToStream(renderSoundMapPicture(picture), stream);
        }
        pngs.push_back(std::move(bytes));
        const juce::String file = juce::String(picture.owner) + "_" + picture.name + ".png";
        if (!writeIfChanged(pngFolder.getChildFile(file), pngs.back()))
        {
            std::fprintf(stderr, "kleo_artwork: cannot write %s\n", file.toRawUTF8());
            return 1;
        }
    }
    // Left alone when unchanged: the generator is relinked whenever the plug-in library changes,
    // and the sound map's library need not be rebuilt then.
    const std::string source = soundMapSource(pictures, pngs);
    if (!writeIfChanged(outFolder.getChildFile("SoundMapArt.cpp"), juce::MemoryBlock(source.data(), source.size())))
    {
        std::fprintf(stderr, "kleo_artwork: cannot write the sound map's pictures\n");
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    const bool soundMap = argc == 3 && juce::String(argv[1]) == "--soundmap";
    if (argc != 2 && !soundMap)
    {
        std::fprintf(stderr, "usage: kleo_artwork <output folder>\n"
                             "       kleo_artwork --soundmap <output folder>\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    try
    {
        const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[argc - 1]);
        return soundMap ? runSoundMap(folder) : run(folder);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "kleo_artwork: %s\n", e.what());
        return 1;
    }
}
