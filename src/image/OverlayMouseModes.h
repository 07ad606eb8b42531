#pragma once
// Plugs the overlay tools into every image view: mouse modes 2 (fill measurement),
// 10 (overlay drawing) and 11 (overlay grid).
void InstallOverlayMouseModes();
