#pragma once
// The cursor readout in pane 0 of the main frame's status bar, on every mouse move over an
// image window.
#include <QPoint>
#include <QString>

class CImageDoc;

// The readout's text at an image point, as the status bar shows it.
QString CursorReadoutText(CImageDoc& doc, const QPoint& image);
void ShowCursorReadout(CImageDoc& doc, const QPoint& image);
// Makes every image view show the readout as the mouse moves.
void InstallCursorReadout();
