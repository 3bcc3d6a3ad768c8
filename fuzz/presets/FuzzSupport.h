#pragma once

// How many times an import has shown its "no bank at all" warning in this process (the fuzz
// targets have no dialogs: the warning is only counted).
int ImportAlertsShown();
