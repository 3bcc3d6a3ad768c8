// Draws the factory library's sound map, headless: the bank is imported by an instance of the
// instrument in a scratch data folder (as the auto-load of a fresh install does), the map builder
// places every sound and draws its background picture, and the map view paints its markers over
// it. The view's own painting, with no window.
//
//   kleo_factory_map BANK.kleobank OUT.png
//
// Exit status: 0 written, 1 bad arguments, 3 the map could not be built, 4 the picture could not
// be written.
#include "CPresetMapComponent.h"
#include "KleoVarnV.h"
#include "MapBuildJob.h"
#include "PluginDataDirectory.h"
#include "PluginSpecific.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace
{
VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    if (opcode == audioMasterVersion)
        return kVstVersion;
    if (opcode == audioMasterGetVendorString && ptr != nullptr)
    {
        std::strcpy(static_cast<char*>(ptr), "Kleo Tools");
        return 1;
    }
    return 0;
}

class Quiet : public MapBuildJob::Progress
{
public:
    bool shouldStop() override { return false; }
    void showStep(double, const std::string&) override {}
};
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: kleo_factory_map BANK.kleobank OUT.png\n");
        return 1;
    }
    const fs::path bank = fs::absolute(argv[1]);
    const fs::path out = fs::absolute(argv[2]);
    char pattern[] = "/tmp/kleo-factory-map-XXXXXX";
    const char* scratch = mkdtemp(pattern);
    if (scratch == nullptr)
        return 4;
    setenv("KLEO_HOME", scratch, 1);
    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        const PluginSpecific product = PluginSpecific::makeProductRecord();
        const juce::File autoload = PluginDataDirectory::getAutoLoadFolder(product);
        std::error_code ec;
        fs::create_directories(autoload.getFullPathName().toStdString(), ec);
        fs::copy_file(bank, fs::path(autoload.getFullPathName().toStdString()) / bank.filename(), ec);
        if (ec)
        {
            std::fprintf(stderr, "cannot copy %s: %s\n", bank.c_str(), ec.message().c_str());
            status = 3;
        }
        std::unique_ptr<KleoVarnV> plugin(static_cast<KleoVarnV*>(createEffectInstance(quietHost)));
        if (status == 0 && plugin != nullptr)
        {
            Quiet quiet;
            MapBuildJob job(plugin.get(), quiet);
            const MapBuildOutcome& outcome = job.run();
            if (!outcome.bothFilesWritten())
            {
                std::fprintf(stderr, "the map could not be made: %s\n", outcome.error.c_str());
                status = 3;
            }
            else
            {
                CPresetMapComponent view(plugin.get());
                const juce::Image image = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
                fs::create_directories(out.parent_path(), ec);
                const juce::File file(out.string());
                file.deleteFile();
                juce::FileOutputStream stream(file);
                if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream))
                    status = 4;
                else
                    std::printf("sound map of %d sounds in %s\n", outcome.presets, out.c_str());
            }
        }
        else if (status == 0)
            status = 3;
    }
    fs::remove_all(scratch);
    return status;
}
