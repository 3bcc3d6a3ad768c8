#include "CFontDesc.h"

CFontDesc::CFontDesc(const char* name, const CCoord& size, const long style)
    : name(name ? name : "Default"), size(size), style(style)
{
}

void CFontDesc::forget()
{
    if (shared)
        return;
    CReferenceCounter::forget();
}

// Plain objects with static storage: no code of the GUI library runs to build them, so they are
// ready before anything draws and need no clean-up.
struct CFontDescStatic : CFontDesc
{
    CFontDescStatic(CCoord size) : CFontDesc("Default", size, kNormalFace) { shared = true; }
};

namespace
{
CFontDescStatic systemFont(12);
CFontDescStatic veryBigFont(18);
CFontDescStatic bigFont(14);
CFontDescStatic normalFont(12);
CFontDescStatic smallFont(11);
CFontDescStatic smallerFont(10);
CFontDescStatic verySmallFont(9);
} // namespace

const CFontRef kSystemFont = &systemFont;
const CFontRef kNormalFontVeryBig = &veryBigFont;
const CFontRef kNormalFontBig = &bigFont;
const CFontRef kNormalFont = &normalFont;
const CFontRef kNormalFontSmall = &smallFont;
const CFontRef kNormalFontSmaller = &smallerFont;
const CFontRef kNormalFontVerySmall = &verySmallFont;
