#pragma once

// Milliseconds of a steady clock, for the layer's delays (tooltips). A test installs its own
// clock to step time without waiting; null puts the real one back.
long long vstguiMillis();
void setVstguiClock(long long (*clock)());
