#pragma once
// The kit's colour-resolution dialog: the depth to change to and, for paletted colour, how
// the palette is chosen and whether to dither; the picture before and after.
#include "KitDlg.h"

#include <QDialog>
#include <vector>

class CKitPreview;
class QComboBox;

class CKitColorResolutionDialog : public QDialog {
public:
    // One depth the dialog offers.
    struct Target {
        const char* name;
        int bitsPerPixel;
        int flags;        // kit::ResColor, kit::ResGray, or 0 for paletted colour
        bool color;       // offered only with kit::ColorResOfferColor
    };
    static const std::vector<Target>& Targets();

    CKitColorResolutionDialog(QWidget* parent, const KitBitmap* bitmap, int options, const KitHelpCallback& help);

    QComboBox* DepthBox() const { return m_depth; }
    QComboBox* PaletteBox() const { return m_palette; }
    QComboBox* DitherBox() const { return m_dither; }
    CKitPreview* Preview() const { return m_preview; }
    int ChosenBitsPerPixel() const;
    int ChosenFlags() const;

private:
    const Target& Chosen() const;
    void Follow();

    QComboBox* m_depth = nullptr;
    QComboBox* m_palette = nullptr;
    QComboBox* m_dither = nullptr;
    CKitPreview* m_preview = nullptr;
    std::vector<int> m_offered; // indexes into Targets()
};
