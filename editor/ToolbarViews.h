#pragma once

class CView;

// The toolbar's tooltips: the text a tooltip support shows for a view.
void setViewTooltip(CView* view, const char* text);
