/*
 * Each root is the first match of the KLEO_HOME override, an absolute XDG variable (data and
 * preferences only) and a folder under HOME. The environment is read on every call, and nothing is
 * created on disk.
 */
#include "KleoPaths.h"

#include <cstdlib>

namespace kleo::paths
{
namespace
{
std::filesystem::path fromEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0')
        return {};
    return std::filesystem::path(v);
}

std::filesystem::path home()
{
    auto h = fromEnv("HOME");
    return h.empty() ? std::filesystem::path("/tmp") : h;
}

std::filesystem::path overridden(const char* sub)
{
    auto root = fromEnv("KLEO_HOME");
    // An empty root stays empty: joined, it would become the relative path "data" and pass for an
    // override.
    return root.empty() ? root : root / sub;
}
} // namespace

std::filesystem::path dataRoot()
{
    if (auto p = overridden("data"); !p.empty())
        return p;
    if (auto p = fromEnv("XDG_DATA_HOME"); !p.empty() && p.is_absolute())
        return p;
    return home() / ".local" / "share";
}

std::filesystem::path preferencesRoot()
{
    if (auto p = overridden("config"); !p.empty())
        return p;
    if (auto p = fromEnv("XDG_CONFIG_HOME"); !p.empty() && p.is_absolute())
        return p;
    return home() / ".config";
}

std::filesystem::path vstRoot()
{
    if (auto p = overridden("vst"); !p.empty())
        return p;
    return home() / ".vst";
}
} // namespace kleo::paths
