/*
 * Looks bitmaps up by resource number, creating and storing them on a miss, and releases them all
 * when the last registration is withdrawn.
 */
#include "BitmapManager.h"

#include "CBitmap.h"
#include "WidgetUtilities.h"

std::map<int, CBitmap*> BitmapManager::map;
std::atomic<int> BitmapManager::register_count{0};

CBitmap* BitmapManager::getBitmap(int id)
{
    auto it = map.find(id);
    if (it != map.end())
        return it->second;
    auto* bitmap = new CBitmap(CResourceDescription(id));
    map.emplace(id, bitmap);
    return bitmap;
}

CBitmap* BitmapManager::getTransparentBitmap(int id)
{
    auto it = map.find(id);
    if (it != map.end())
        return it->second;
    auto* bitmap = new CBitmap(CResourceDescription(id));
    bitmap->setTransparentColor(MakeCColor(255, 0, 255, 0));
    map.emplace(id, bitmap);
    return bitmap;
}

void BitmapManager::regist()
{
    ++register_count;
}

// A count already at 0 stays there. The exchange leaves the old value in count, so exactly one
// caller sees 1, the step from 1 to 0, and empties the cache; a failed exchange reloads count and
// tries again.
void BitmapManager::unregist()
{
    int count = register_count.load();
    while (count > 0 && !register_count.compare_exchange_weak(count, count - 1))
    {
    }
    if (count == 1)
        forgetAll();
}

void BitmapManager::forgetAll()
{
    // The cache gives up its reference through forget instead of deleting, because bitmaps are
    // reference counted.
    for (auto& [id, bitmap] : map)
        bitmap->forget();
    map.clear();
}
