/*
 * Shows the histogram of one image and writes it to a worksheet column on request. The constructor
 * only builds the widgets; Prepare has to succeed before the dialog is shown, because it fills
 * m_histogram and hands its address to the view, which paints nothing until then. OnSave later
 * writes from that same m_histogram. The document is held through a QPointer, so both methods test
 * that it still exists before they use it.
 */
#include "HistogramDialog.h"

#include "HistogramView.h"
#include "ImageDoc.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "framework/FrameworkHost.h"
#include "worksheet/WorksheetDoc.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kDialogHelp = 0x20000 + 507;
}

CHistogramDialog::CHistogramDialog(CImageDoc& doc, QWidget* parent) : QDialog(parent), m_doc(&doc)
{
    setWindowTitle(QStringLiteral("Intensity Histogram"));
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_view = new CHistogramView(frame);
    auto* caption = new QLabel(QStringLiteral("Intensity"), frame);
    caption->setAlignment(Qt::AlignHCenter);
    auto* inFrame = new QVBoxLayout(frame);
    inFrame->addWidget(m_view);
    inFrame->addWidget(caption);

    auto* columnLabel = new QLabel(QStringLiteral("&To Column:"), this);
    m_column = new QLineEdit(QStringLiteral("A"), this);
    m_column->setMaxLength(2);
    // Three wide letters plus 12 pixels leave room around the two characters the field accepts.
    m_column->setFixedWidth(m_column->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 12);
    columnLabel->setBuddy(m_column);
    auto* save = new QPushButton(QStringLiteral("&Save"), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    // With Close as the default button, Enter in the column field closes the dialog without
    // saving.
    close->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kDialogHelp); });

    auto* row = new QHBoxLayout;
    row->addWidget(columnLabel);
    row->addWidget(m_column);
    row->addWidget(save);
    row->addStretch();
    row->addWidget(close);
    row->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(row);
}

int CHistogramDialog::Prepare()
{
    if (!m_doc || !m_doc->GetBitmap())
        return kMsgCancelled;
    // GraphFrame is in the view's own coordinates, so what is computed here fits where the view
    // draws.
    if (const int r = m_histogram.Compute(*m_doc->GetBitmap(), CHistogramView::GraphFrame(), 2, true, true, true))
        return r;
    m_view->SetHistogram(&m_histogram);
    return 0;
}

int CHistogramDialog::OnSave()
{
    if (!m_doc)
        return kMsgCancelled;
    const QString name = m_column->text().toUpper();
    // A name past IV is refused too, not written into the last column.
    int error = 0;
    const int column = ParseColumnName(name, &error);
    // Column numbers start at 0, so 0 is right only for "A"; a 0 for other text counts as a bad
    // name even when error is unset.
    if (error || (column == 0 && name != QLatin1String("A")))
        return ReportErrorWithText(kMsgBadColumnName, name);
    CFrameworkHost* host = FrameworkHost();
    // The cast gives nullptr when the host's object is not a worksheet document, so one test below
    // covers that and a missing host.
    auto* sheet = host ? qobject_cast<CWorksheetDoc*>(host->GetWorksheetDoc()) : nullptr;
    if (!sheet)
        return ReportError(kMsgWorksheetNotCreated);
    if (const int r = m_histogram.SaveToWorksheet(*m_doc->GetBitmap(), *sheet, column))
        return r;
    // Recorded only after a successful save, and in capitals: typing "b" records "B".
    RecordCallStr(m_doc->GetAutomationName(), QStringLiteral("SaveHistogram"), name);
    return 0;
}
