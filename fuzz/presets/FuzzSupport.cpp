#include "ImportFailedAlert.h"

// The fuzz targets have no dialogs: the import's warning is a no-op here.
void ShowImportFailedAlert() {}
