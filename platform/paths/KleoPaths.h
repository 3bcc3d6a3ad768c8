#pragma once

#include <filesystem>

// The one place that decides where the product keeps its files on this machine.
//
//   data root         $XDG_DATA_HOME, else ~/.local/share     (the machine-wide data folder's parent)
//   preferences root  $XDG_CONFIG_HOME, else ~/.config        (the per-user preferences folder's parent)
//   plug-in folder    ~/.vst                                  (where the bridges look for VST bundles)
//
// Setting KLEO_HOME moves all three below one folder ($KLEO_HOME/data, $KLEO_HOME/config,
// $KLEO_HOME/vst), which is how tests keep every file inside a temporary folder.
namespace kleo::paths
{
std::filesystem::path dataRoot();
std::filesystem::path preferencesRoot();
std::filesystem::path vstRoot();
} // namespace kleo::paths
