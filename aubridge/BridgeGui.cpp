/*
 * Runs the GUI message thread while the bridge has at least one unit or view. Both kinds of
 * registration go through the same add and remove, which hold one lock while they test both lists
 * and start or stop KleoMessageThread. The result is kept in running, which is guarded by that
 * lock. The list of units that have had a view takes no lock and decides nothing about start or
 * stop.
 */
#include "BridgeGui.h"

#include "KleoMessageThread.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
// One lock over both lists and the start and stop they decide, so that a unit created while the
// last view goes never finds the library half stopped.
std::mutex& lifecycleLock()
{
    static std::mutex lock;
    return lock;
}
std::vector<const void*>& liveUnits()
{
    static std::vector<const void*> units;
    return units;
}
std::vector<const void*>& liveViews()
{
    static std::vector<const void*> views;
    return views;
}
bool running = false;

void add(std::vector<const void*>& list, const void* item)
{
    std::lock_guard<std::mutex> lock(lifecycleLock());
    // Tested before the item goes in, so only an arrival that finds both lists empty starts the
    // library.
    if (!running && liveUnits().empty() && liveViews().empty())
    {
        KleoMessageThread::start([] {});
        running = true;
    }
    list.push_back(item);
}

void remove(std::vector<const void*>& list, const void* item)
{
    std::lock_guard<std::mutex> lock(lifecycleLock());
    // Takes out one entry, so an item added twice needs two removals. An unknown item returns
    // early and cannot cause a stop.
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return;
    list.erase(it);
    if (running && liveUnits().empty() && liveViews().empty())
    {
        KleoMessageThread::stop([] {});
        running = false;
    }
}
} // namespace

namespace kleo::aubridge
{
void registerUnit(VstAU* unit)
{
    add(liveUnits(), unit);
}

void unregisterUnit(VstAU* unit)
{
    remove(liveUnits(), unit);
}

bool isRegisteredUnit(const VstAU* unit)
{
    // Only compares addresses, so a unit that is already destroyed may be asked about.
    std::lock_guard<std::mutex> lock(lifecycleLock());
    return std::find(liveUnits().begin(), liveUnits().end(), unit) != liveUnits().end();
}

void registerView(const void* view)
{
    add(liveViews(), view);
}

void unregisterView(const void* view)
{
    remove(liveViews(), view);
}

namespace
{
std::vector<const VstAU*>& viewUnits()
{
    static std::vector<const VstAU*> units;
    return units;
}
} // namespace

void addViewUnit(const VstAU* unit)
{
    // A unit that opens a second view stays listed once.
    if (!hasViewUnit(unit))
        viewUnits().push_back(unit);
}

void forgetViewUnit(const VstAU* unit)
{
    auto& units = viewUnits();
    units.erase(std::remove(units.begin(), units.end(), unit), units.end());
}

bool hasViewUnit(const VstAU* unit)
{
    return std::find(viewUnits().begin(), viewUnits().end(), unit) != viewUnits().end();
}

bool isGuiRunning()
{
    std::lock_guard<std::mutex> lock(lifecycleLock());
    return running;
}
} // namespace kleo::aubridge
