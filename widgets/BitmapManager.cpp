#include "BitmapManager.h"

#include "CBitmap.h"
#include "WidgetUtilities.h"

std::map<int, CBitmap*> BitmapManager::map;
int BitmapManager::register_count = 0;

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

void BitmapManager::unregist()
{
    if (register_count <= 0)
        return;
    if (--register_count == 0)
        forgetAll();
}

void BitmapManager::forgetAll()
{
    for (auto& [id, bitmap] : map)
        bitmap->forget();
    map.clear();
}
