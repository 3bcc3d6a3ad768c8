// Prints the folder the plug-in installs into (the user's VST folder, moved below KLEO_HOME when
// that is set). `cmake --install` runs it, so the folder is decided where the product decides
// every other path, at install time and in the installing user's environment.
#include "KleoPaths.h"

#include <cstdio>

int main()
{
    const std::string folder = kleo::paths::vstRoot().string();
    if (folder.empty())
        return 1;
    std::printf("%s\n", folder.c_str());
    return 0;
}
