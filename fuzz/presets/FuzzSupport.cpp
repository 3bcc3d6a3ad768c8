/*
 * Counts calls in one process-wide counter and hands back the total.
 */
#include "FuzzSupport.h"

#include "ImportFailedAlert.h"

namespace
{
int shown = 0;
} // namespace

void ShowImportFailedAlert()
{
    ++shown;
}

int ImportAlertsShown()
{
    return shown;
}
