// The gallery's editor in a real X server, hosted by the editor host tool as a Linux host does: a
// knob dragged upward with xdotool reaches the host as one gesture (begin edit, rising automation
// values, end edit), all on the host's GUI thread.
//
// The test runs its own X server (PrivateXServer), so tests running at the same time never share a
// screen.
#include "EditorHostProcess.h"
#include "KleoGalleryProtocol.h"
#include "PrivateXServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace kleo::test;
using namespace kleo::gallery;

TEST(GalleryUnderX, AKnobDraggedWithTheMouseIsOneGesture)
{
    KLEO_PRIVATE_X_SERVER(xserver);
    EditorHost host({KLEO_GALLERY_PLUGIN});
    ASSERT_TRUE(host.running());
    const std::string window = host.waitFor("window 0 ");
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(host.waitFor("open 0"), "open 0 1");
    host.send("sync");
    ASSERT_FALSE(host.waitFor("synced").empty());
    const std::string id = windowId(window);

    // Up 32 pixels in four moves from the centre of the plain knob: a quarter of the range.
    const int x = kKnobX[0] + kKnobSize / 2;
    const int y = kKnobY + kKnobSize / 2;
    auto at = [&](int py) { return " mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(py); };
    // The final query is a round trip on xdotool's own connection: when it answers, the server has
    // handled the release and queued its event for the editor.
    std::string drag = "xdotool" + at(y) + " mousedown 1";
    for (int step = 1; step <= 4; ++step)
        drag += at(y - 8 * step);
    drag += " mouseup 1 getmouselocation >/dev/null";
    ASSERT_EQ(std::system(drag.c_str()), 0);

    // Each record in turn, however long a loaded machine takes to idle the editor; the limits only
    // end a hung run.
    auto everything = [&] {
        std::string all;
        for (const auto& l : host.lines)
            all += l + "\n";
        return all;
    };
    ASSERT_FALSE(host.waitFor("record 0 beginEdit").empty()) << everything();
    ASSERT_FALSE(host.waitFor("record 0 automate").empty()) << everything();
    ASSERT_FALSE(host.waitFor("record 0 endEdit").empty()) << everything();

    const std::vector<std::string> records = host.linesStarting("record 0 ");
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records.front().rfind("record 0 beginEdit index=0 ", 0), 0u) << records.front();
    EXPECT_EQ(records.back().rfind("record 0 endEdit index=0 ", 0), 0u) << records.back();
    float last = -1.0f;
    for (std::size_t i = 1; i + 1 < records.size(); ++i)
    {
        const std::string& r = records[i];
        ASSERT_EQ(r.rfind("record 0 automate index=0 value=", 0), 0u) << r;
        EXPECT_NE(r.find("thread=gui"), std::string::npos) << r;
        const float value = std::stof(r.substr(r.find("value=") + 6));
        EXPECT_GT(value, last) << "an upward drag raises the value at every step";
        last = value;
    }
    EXPECT_NEAR(last, 0.25f, 0.02f) << "32 pixels of a 128-pixel travel";
    EXPECT_EQ(host.finish(), 0);
}
