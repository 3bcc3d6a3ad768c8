#include "KleoVarnVGuiInterface.h"

void KleoVarnVGuiInterface::forgetWidgets()
{
    removeAllParameterListeners();
}
