#pragma once

#include <atomic>
#include <map>

class CBitmap;

// The process-wide bitmap cache: one bitmap per resource number, loaded at its first request and
// shared by every editor of the process. Each editor registers itself at construction and
// unregisters at destruction; the last one to go empties the cache, so the next editor loads the
// bitmaps again.
//
// The first request of a number decides whether its bitmap carries the transparent colour
// (magenta): a later request through the other getter returns that same bitmap unchanged.
// A number without artwork is cached like any other; it draws nothing.
//
// Thread: the map lives on the GUI library's message thread (every editor runs there); no lock.
// The count is atomic: editors are made on the host's thread, which need not be that one.
class BitmapManager
{
public:
    static CBitmap* getBitmap(int id);
    static CBitmap* getTransparentBitmap(int id);
    static void regist();
    static void unregist();
    static void forgetAll();

    // For tests: how many bitmaps are cached, and how many editors are registered.
    static std::size_t cachedCount() { return map.size(); }
    static bool isCached(int id) { return map.count(id) != 0; }
    static int registeredCount() { return register_count.load(); }

private:
    static std::map<int, CBitmap*> map;
    static std::atomic<int> register_count;
};
