// Packs the factory library's text files into one bank exchange file marked as a factory bank,
// the file the plug-in's auto-load imports.
//
//   kleo_factory_pack FACTORY_FOLDER OUT.kleobank
//
// The files are laid out as a factory bank of a scratch data folder and exported by the preset
// library's own code, so the exchange file holds exactly what exporting that bank from the plug-in
// would, the factory mark included.
//
// Exit status: 0 written, 1 bad arguments, 3 the library could not be read, 4 the file could not
// be written.
#include "CBank.h"
#include "CCPFileIO.h"
#include "FactoryLibrary.h"
#include "PluginSpecific.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace
{
void writeText(const fs::path& file, const std::string& text)
{
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << text;
    if (!f)
        throw std::runtime_error("cannot write " + file.string());
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: kleo_factory_pack FACTORY_FOLDER OUT.kleobank\n");
        return 1;
    }
    const fs::path source = fs::absolute(argv[1]);
    const fs::path target = fs::absolute(argv[2]);

    // A scratch home of our own: the preset library finds its data folder below KLEO_HOME.
    char pattern[] = "/tmp/kleo-factory-pack-XXXXXX";
    const char* scratch = mkdtemp(pattern);
    if (scratch == nullptr)
    {
        std::fprintf(stderr, "cannot make a scratch folder\n");
        return 4;
    }
    setenv("KLEO_HOME", scratch, 1);
    struct Cleanup
    {
        fs::path folder;
        ~Cleanup()
        {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
    } cleanup{scratch};

    PluginSpecific product = PluginSpecific::makeProductRecord();
    int status = 0;
    try
    {
        const std::vector<kleo::factory::FactorySound> sounds = kleo::factory::readFactoryLibrary(source);
        if (sounds.empty())
            throw std::runtime_error("no sounds in " + source.string());
        // save/P0/B<j>/I<k>, as the preset tree keeps a bank.
        const fs::path bank = fs::path(scratch) / "data" / product.productFolder / product.presetRoot / "P0";
        fs::create_directories(bank);
        writeText(bank / "NomPreset", std::string(kleo::factory::kBankName) + " " + CBank::kFactoryMark);
        int j = -1, k = 0;
        std::string current;
        for (const auto& s : sounds)
        {
            if (s.subBank != current || j < 0)
            {
                current = s.subBank;
                ++j;
                k = 0;
                fs::create_directories(bank / ("B" + std::to_string(j)));
                writeText(bank / ("B" + std::to_string(j)) / "NomBanque", s.subBank);
            }
            const fs::path preset = bank / ("B" + std::to_string(j)) / ("I" + std::to_string(k++));
            fs::create_directories(preset);
            writeText(preset / "NomInstrument", s.name);
            fs::copy_file(s.file, preset / "Parametres", fs::copy_options::overwrite_existing);
        }

        fs::create_directories(target.parent_path());
        const fs::path partial = target.string() + ".part";
        std::unique_ptr<CCPFileIO> io(CCPFileIO::GetFileIO(&product));
        if (io == nullptr || io->OpenAbsolute(partial.c_str(), "wb") != 0)
            throw std::runtime_error("cannot open " + partial.string());
        CBank exported(&product);
        const int written = exported.ExportBank(io.get(), 0, product.presetRoot, 0, -1, -1);
        status = io->Close();
        if (written != 0 || status != 0)
            throw std::runtime_error("cannot write " + partial.string());
        fs::rename(partial, target);
        std::printf("packed %zu sounds in %d sub-banks into %s\n", sounds.size(), j + 1, target.c_str());
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "kleo_factory_pack: %s\n", e.what());
        return 3;
    }
    return 0;
}
