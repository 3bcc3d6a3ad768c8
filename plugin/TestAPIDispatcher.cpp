/*
 * Answers the availability question with a constant 1, whatever the state.
 */
#include "TestAPIDispatcher.h"

int TestAPIDispatcher::isTestAPIAvailable()
{
    return 1;
}
