#pragma once

#include "CReferenceCounter.h"
#include "VSTGUIDefs.h"

#include <string>

// A font by name, size (pixels of the em square) and style bits (kBoldFace, kItalicFace,
// kUnderlineFace). The name "Default" (and an empty name) is the layer's own face, DejaVu Sans;
// any other name is looked up among the installed fonts and falls back to the default face.
class CFontDesc : public CReferenceCounter
{
public:
    explicit CFontDesc(const char* name = nullptr, const CCoord& size = 0, const long style = 0);

    const char* getName() const { return name.c_str(); }
    CCoord getSize() const { return size; }
    long getStyle() const { return style; }
    void setName(const char* newName) { name = newName ? newName : ""; }
    void setSize(CCoord newSize) { size = newSize; }
    void setStyle(long newStyle) { style = newStyle; }

    // The shared fonts below are never deleted: forget on them only drops the count.
    void forget() override;

    // The face the name "Default" stands for.
    static constexpr const char* kDefaultFaceName = "DejaVu Sans";

private:
    friend struct CFontDescStatic;
    std::string name;
    CCoord size = 0;
    long style = 0;
    bool shared = false;
};

using CFontRef = CFontDesc*;

// The layer's shared fonts, all of the "Default" face; a caller usually gives its own size and
// style with CDrawContext::setFont.
extern const CFontRef kSystemFont;          // 12
extern const CFontRef kNormalFontVeryBig;   // 18
extern const CFontRef kNormalFontBig;       // 14
extern const CFontRef kNormalFont;          // 12
extern const CFontRef kNormalFontSmall;     // 11
extern const CFontRef kNormalFontSmaller;   // 10
extern const CFontRef kNormalFontVerySmall; // 9
