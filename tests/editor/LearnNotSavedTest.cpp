// A learn the disk refuses (full) stays in use, and the editor's idle tells the user once, with
// what could not be written and why; further refused learns say nothing more until a write
// succeeds again.
#include "ControlFolder.h"
#include "ControlMapClient.h"
#include "EditorTestSupport.h"
#include "FileSizeLimit.h"
#include "ParamRegistry.h"
#include "ToolbarDialogs.h"

#include <gmock/gmock.h>

using namespace kleo::test;
using ::testing::ElementsAre;
using T = ControlMapInterface;

TEST_F(EditorTest, ALearnTheDiskRefusesIsToldAtTheIdleOnce)
{
    makePlugin();
    ToolbarDialogs dialogs;
    ControlMapClient& client = plugin->getControlMapClient();
    client.create("Live");
    ASSERT_TRUE(edit()->openOffscreen());
    idle(3); // past the preset tree's first refresh, which writes files of its own
    client.setLearntParameter(kParamCutOff);
    {
        FileSizeLimit limit(16);
        ASSERT_TRUE(limit.set());
        // As the learn window assigns a controller, then another.
        client.assign(T::kCC, 74, kParamCutOff);
        idle();
        client.assign(T::kCC, 75, kParamCutOff);
        idle();
    }
    EXPECT_THAT(dialogs.shown,
                ElementsAre("warning|MIDI configuration not saved|could not save configuration, Live.xml: File too "
                            "large\n\nThe assignment is in use, but it is not on disk yet. It is written again with "
                            "the next change of this configuration, and when the host closes."));
    EXPECT_EQ(client.getControlId(kParamCutOff), 75);
    dialogs.shown.clear();
    client.assign(T::kCC, 76, kParamCutOff);
    idle();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(kleo::controlmap::getControlFolder().getChildFile("Live.xml").loadFileAsString().contains("id=\"76\""));
    dispatch(effEditClose);
}
