#pragma once
// The fill measurement: the region of similar intensity around a clicked pixel is found,
// measured as one object into the worksheet and added to an overlay plane. Only one fill
// runs at a time in the program.
class CImageDoc;
class CTeskOverlay;

// The automation method Fill: overlay 1..5; a manual level or an automatic one from the
// "% Range"; the last argument is accepted and has no effect. Recorded only after a fill
// that succeeded. 0 or a message id.
int Fill(CImageDoc& doc, int x, int y, int overlay, bool dark, bool absolute, int manualLevel, int percentRange,
         bool unused);
// The left click of the Fill Measurement Mode, with the options of the Fill page.
int FillFromOptions(CImageDoc& doc, int x, int y);
// The pixels a fill of this document has found so far, for the view to show while it runs;
// nullptr when none runs.
const CTeskOverlay* FillInProgress(const CImageDoc& doc);
