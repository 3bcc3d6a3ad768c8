/*
 * Keeps one pointer to the caller's table, shared by the whole process, and answers lookups with a
 * linear scan under the lock that installation also takes.
 */
#include "BitmapResources.h"

#include <mutex>

namespace
{
std::mutex tableLock;
const BitmapResource* table = nullptr;
std::size_t tableSize = 0;
} // namespace

void BitmapResources::setTable(const BitmapResource* entries, std::size_t count)
{
    std::lock_guard<std::mutex> lock(tableLock);
    table = count > 0 ? entries : nullptr;
    // Zero when there is no table, so find never dereferences null.
    tableSize = table ? count : 0;
}

const BitmapResource* BitmapResources::find(long id)
{
    std::lock_guard<std::mutex> lock(tableLock);
    for (std::size_t i = 0; i < tableSize; ++i)
        if (table[i].id == id)
            return &table[i];
    return nullptr;
}
