#pragma once
// The one background of the wizard's pages and of the dialogs they open: the theme's light
// colour and a brush of it, made on first use and kept while the program runs.

#include <windows.h>

HBRUSH GetWizardBackgroundBrush();
// For a dialog or a label: sets the text background and gives the brush; null for other kinds.
HBRUSH GetWizardCtlColor(HDC hdc, UINT nCtlColor);
