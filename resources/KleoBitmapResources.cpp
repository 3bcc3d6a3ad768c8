/*
 * Finds a compiled bitmap by binary search, which needs the table in ascending id order and gives
 * null for an absent number, and hands the same table to BitmapResources.
 */
#include "KleoBitmapResources.h"

#include <algorithm>

namespace kleo::resources
{
const BitmapResource* findCompiledBitmap(long number)
{
    const auto all = compiledBitmaps();
    const auto it = std::lower_bound(all.begin(), all.end(), number,
                                     [](const BitmapResource& r, long n) { return r.id < n; });
    return it != all.end() && it->id == number ? &*it : nullptr;
}

void installCompiledBitmaps()
{
    const auto all = compiledBitmaps();
    BitmapResources::setTable(all.data(), all.size());
}
}  // namespace kleo::resources
