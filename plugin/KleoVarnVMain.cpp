// The shared object's exported entry points. Hosts look the plug-in up by "VSTPluginMain"; older
// hosts by "main", and the maker's own bridge by "main_macho". All three are the same function.
// This file is compiled into the shared object only, never into the plug-in library.
#include "JucePluginGui.h"
#include "KleoVarnV.h"
#include "KleoVarnVEdit.h"
#include "PluginGuiLibrary.h"
#include "VstPluginEntry.h"

KLEO_VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    // The shared object is where the plug-in core meets its editor and the GUI library.
    PluginGuiLibrary::hand(&jucePluginGui());
    KleoVarnV::setEditorFactory(&createKleoVarnVEdit);
    return kleo::vst::pluginEntry(audioMaster, createEffectInstance);
}

KLEO_VST_EXPORT AEffect* main_macho(audioMasterCallback audioMaster)
{
    return VSTPluginMain(audioMaster);
}

KLEO_VST_EXPORT AEffect* kleovarnLegacyMain(audioMasterCallback audioMaster) KLEO_VST_SYMBOL("main");
AEffect* kleovarnLegacyMain(audioMasterCallback audioMaster)
{
    return VSTPluginMain(audioMaster);
}
