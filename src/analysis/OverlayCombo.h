#pragma once
// The drop-down lists that choose an overlay: "Overlay 1 (Red)" to "Overlay 5 (Aqua)",
// the list index being the plane index.
class QComboBox;

// Fills the list and selects plane `selected`.
void FillOverlayCombo(QComboBox* combo, int selected = 0);
