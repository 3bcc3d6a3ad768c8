// The process-wide bitmap cache: one bitmap per number, the first request deciding its transparent
// colour, emptied when the last editor goes.

#include "BitmapManager.h"
#include "CBitmap.h"
#include "VSTGUIJuce.h"
#include "WidgetTestSupport.h"

using namespace kleo::test;

namespace
{
// Runs the cache against two in-memory images, numbers 1000 and 1001, with one editor already
// registered when a test body starts. The tests request bitmaps in different orders and compare
// pointers, transparency and counts. The resource table and the cache outlive a single test, so
// the destructor resets both.
class BitmapCache : public JuceGuiTest
{
protected:
    BitmapCache()
    {
        juce::Image image(juce::Image::ARGB, 8, 4, true);
        image.clear(image.getBounds(), juce::Colours::magenta);
        png = vstgui_juce::encodePNG(image);
        // Both entries point into the bytes that png owns, so png has to stay unchanged while the
        // table is installed.
        table[0] = {1000, static_cast<const unsigned char*>(png.getData()), png.getSize()};
        table[1] = {1001, static_cast<const unsigned char*>(png.getData()), png.getSize()};
        BitmapResources::setTable(table, 2);
        BitmapManager::regist();
    }
    ~BitmapCache() override
    {
        // Tests end with differing numbers of registrations, so this loops down to zero instead of
        // undoing just the constructor's one.
        while (BitmapManager::registeredCount() > 0)
            BitmapManager::unregist();
        BitmapResources::setTable(nullptr, 0);
    }

    juce::MemoryBlock png;
    BitmapResource table[2];
};
} // namespace

TEST_F(BitmapCache, TheFirstRequestOfANumberDecidesItsTransparentColour)
{
    CBitmap* opaque = BitmapManager::getBitmap(1000);
    EXPECT_EQ(BitmapManager::getTransparentBitmap(1000), opaque);
    EXPECT_FALSE(opaque->hasTransparentColor());

    CBitmap* keyed = BitmapManager::getTransparentBitmap(1001);
    EXPECT_EQ(BitmapManager::getBitmap(1001), keyed);
    ASSERT_TRUE(keyed->hasTransparentColor());
    EXPECT_EQ(keyed->getTransparentColor(), MakeCColor(255, 0, 255, 0));
    EXPECT_EQ(keyed->getWidth(), 8);
    // Four requests for two numbers leave two entries.
    EXPECT_EQ(BitmapManager::cachedCount(), 2u);
}

TEST_F(BitmapCache, AMissingNumberIsCachedAndDrawsNothing)
{
    // 4321 is not in the table, yet the result is an object that can be queried, not null.
    CBitmap* missing = BitmapManager::getBitmap(4321);
    EXPECT_EQ(BitmapManager::getBitmap(4321), missing);
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_EQ(missing->getWidth(), 0);
}

TEST_F(BitmapCache, TheLastEditorToGoEmptiesTheCacheAndTheNextLoadsAgain)
{
    // The count goes from 1 to 2 here, then back through 1, which keeps the bitmap, to 0, which
    // drops it.
    BitmapManager::regist();  // a second editor
    BitmapManager::getBitmap(1000);
    BitmapManager::unregist();
    EXPECT_EQ(BitmapManager::cachedCount(), 1u) << "one editor is left";
    BitmapManager::unregist();
    EXPECT_EQ(BitmapManager::cachedCount(), 0u);

    BitmapManager::regist();
    // 1000 was first requested without transparency above, so a transparent result shows that
    // choice went with the emptied cache.
    CBitmap* again = BitmapManager::getTransparentBitmap(1000);
    EXPECT_TRUE(again->hasTransparentColor()) << "a fresh first request";
    EXPECT_TRUE(again->isLoaded());
}
