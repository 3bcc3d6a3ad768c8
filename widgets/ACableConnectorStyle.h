#pragma once

class CBitmap;

// The look of a cable connector: a bitmap (green is its transparent colour), a size, and three
// settings that no widget of the toolkit reads yet, kept for the panels that fill the GUI
// facade's connector list. Owns nothing.
class ACableConnectorStyle
{
public:
    ACableConnectorStyle(CBitmap* bitmap, int width, int height, bool flag, int value);
    ACableConnectorStyle(CBitmap* bitmap, int width, int height, bool flag);

    CBitmap* bitmap = nullptr;
    CBitmap* secondBitmap = nullptr;
    int width = 0;
    int height = 0;
    bool flag = false;
    int value = 0;
    bool secondFlag = false;
};
