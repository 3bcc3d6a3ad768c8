/*
 * Hands one fixed warning to UserDialogs instead of opening a window itself.
 */
#include "ImportFailedAlert.h"

#include "UserDialogs.h"

void ShowImportFailedAlert()
{
    UserDialogs::get().showWarning("Import failed", "Your file seems to be corrupted !");
}
