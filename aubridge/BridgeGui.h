#pragma once

// When the bridge's GUI library runs: it is started when a unit or a view comes into being while
// there is neither, and stopped when the last unit or view goes. The library runs its message loop
// on a thread of the bridge's own (KleoMessageThread), whatever thread the host creates units and
// views on; these calls are made on the host's threads, never on that message thread.

class VstAU;

namespace kleo::aubridge
{
void registerUnit(VstAU* unit);
void unregisterUnit(VstAU* unit);
bool isRegisteredUnit(const VstAU* unit);

void registerView(const void* view);
void unregisterView(const void* view);

// Units that have had a view, kept on the message thread only: a size request the plug-in made on
// another thread reaches its unit's view only while the unit is listed, and a unit leaves the list
// on the message thread before it goes.
void addViewUnit(const VstAU* unit);
void forgetViewUnit(const VstAU* unit);
bool hasViewUnit(const VstAU* unit);

// Whether the GUI library is running for the bridge (for tests).
bool isGuiRunning();
} // namespace kleo::aubridge
