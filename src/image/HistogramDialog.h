#pragma once
// The Intensity Histogram dialog: the graph of the active image and Save into a worksheet
// column.
#include "Histogram.h"

#include <QDialog>
#include <QPointer>

class CImageDoc;
class QLineEdit;
class CHistogramView;

class CHistogramDialog : public QDialog {
    Q_OBJECT
public:
    CHistogramDialog(CImageDoc& doc, QWidget* parent = nullptr);
    // Counts the image; 0 or the message id that closes the dialog before it shows.
    int Prepare();

    QLineEdit* ColumnEdit() const { return m_column; }
    const CHistogram& Histogram() const { return m_histogram; }
    // 0 or the failure (reported).
    int OnSave();

private:
    QPointer<CImageDoc> m_doc;
    CHistogram m_histogram;
    CHistogramView* m_view = nullptr;
    QLineEdit* m_column = nullptr;
};
