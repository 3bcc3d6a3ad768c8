#include "CCPFileIO.h"

// The file interface is the core's (core/CCPFileIO.h); storage makes the file objects
// (CCPFileIO::GetFileIO), so the check that needs a second one lives here.
bool CCPFileIO::FileExists(const char* relativePath)
{
    auto* probe = GetFileIO(product_);
    const bool ok = probe->Open(relativePath, "r") == 0;
    delete probe;
    return ok;
}
