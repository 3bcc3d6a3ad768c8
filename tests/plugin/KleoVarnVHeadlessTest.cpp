// The built instrument loaded, played and closed by a host that has no display (a render server,
// a batch export from a terminal): it must not reach for an X server. With no display named, the
// GUI library falls back to ":0", whatever server runs there; a host connected to it that way ends
// when that server goes away, in the middle of its render.
//
// This process answers every connection to an X server's socket itself, refusing it, and notes it:
// the X client library inside the plug-in's GUI library calls `connect` like any other, and the
// definition here (exported from the test program) comes first in the process's lookup order.
#include "KleoOfflineHost.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
std::atomic<int> xConnections{0};

bool isXSocket(const sockaddr* address, socklen_t length)
{
    if (address == nullptr || address->sa_family != AF_UNIX || length <= sizeof(sa_family_t))
        return false;
    const auto* unixAddress = reinterpret_cast<const sockaddr_un*>(address);
    const std::size_t size = length - sizeof(sa_family_t);
    // A path, or an abstract name (a leading NUL) as the X client library tries first on Linux.
    const std::string path(unixAddress->sun_path, std::min(size, sizeof unixAddress->sun_path));
    return path.find(".X11-unix/X") != std::string::npos;
}
} // namespace

extern "C" int connect(int fd, const sockaddr* address, socklen_t length)
{
    if (isXSocket(address, length))
    {
        ++xConnections;
        errno = ECONNREFUSED;
        return -1;
    }
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const auto next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    return next != nullptr ? next(fd, address, length) : (errno = ENOSYS, -1);
}

namespace
{
using namespace kleo::host;
using namespace kleo::test;

class KleoVarnVHeadless : public TempDataFolderTest
{
};

TEST_F(KleoVarnVHeadless, AHostWithoutADisplayLoadsPlaysAndClosesWithoutAnXConnection)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    {
        KleoOfflineHost host{HostOptions{}};
        ASSERT_TRUE(host.load(KLEO_PLUGIN_PATH)) << host.error();
        const RenderedAudio a = host.render({{0, 0x90, 60, 100}, {11025, 0x80, 60, 0}}, 22050);
        float peak = 0.0f;
        for (float v : a.left)
            peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 0.01f) << "it plays";
        host.unload();
    }
    EXPECT_EQ(xConnections.load(), 0) << "connections tried to an X server";
}
} // namespace
