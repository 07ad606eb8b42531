#pragma once
// Collecting a splice's two registration points by mouse: a click in the top image, then
// one in the bottom image (mouse mode 6), then the bottom image's Splice. One collection
// at a time, program-wide; it holds the menu lock while it lasts and ends by itself when
// either image closes.
class CImageDoc;
class SplicePromptDialog;

constexpr int kMouseModeSplice = 6;

// 0, or kMsgNoMemory (reported) when the prompt cannot be made.
int StartSplicePointCollection(CImageDoc& top, CImageDoc& bottom);
// A left-button release at image point (x, y) of `doc` in mode 6: 0, or
// kMsgSpliceWrongWindow (reported) for a click in an image other than the one expected.
int SpliceClick(CImageDoc& doc, int x, int y);
// Closes the prompt, restores the mouse mode and releases the lock; nothing when idle.
void EndSplicePointCollection();

bool IsCollectingSplicePoints();
// The open prompt, or nullptr.
SplicePromptDialog* SplicePrompt();

// Makes every image view hand its mode-6 clicks to SpliceClick.
void InstallSpliceMode();
