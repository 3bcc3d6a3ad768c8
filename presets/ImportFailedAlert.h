#pragma once

// The modal warning of a bank import whose file is not a bank exchange file: the title
// "Import failed", the text "Your file seems to be corrupted !" and a single button.
void ShowImportFailedAlert();
