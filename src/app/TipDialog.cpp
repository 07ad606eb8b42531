/*
 * Shows tips from a text file one at a time, with a check box for showing them at startup. The
 * constructor builds the widgets, restores the read position and reads the first tip; NextTip then
 * takes a tip from m_file, and showTip turns the result into text, a warning or a disabled button.
 * The "Tip" settings section carries the state between runs: the destructor writes the position,
 * accept the check box.
 */
#include "TipDialog.h"

#include "core/Paths.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "core/StringTable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kCaption = 42560;
constexpr int kTextStartUp = 42561;
constexpr int kTextNext = 42562;
constexpr int kTextClose = 42563;
constexpr int kTextDidYouKnow = 163;
constexpr int kTextNoTipsFile = 164;
constexpr int kTextUnreadable = 165;
constexpr int kHeaderHeight = 48;
constexpr int kBulbSize = 32;
const QString kSection = QStringLiteral("Tip");

void troubleReading()
{
    Prompter().MessageBox(StringTable::Get(kTextUnreadable), StringTable::Get(kCaption), CPrompter::Buttons::Ok,
                          CPrompter::Icon::Warning, false);
}
} // namespace

// Hands out a reference to a static, so assigning through it changes the path for dialogs built
// afterwards. The default is computed at the first call.
QString& CTipDialog::TipsPath()
{
    static QString path = Paths::ProgramDataDir() + QStringLiteral("tips.txt");
    return path;
}

CTipDialog::CTipDialog(QWidget* parent)
    : QDialog(parent), m_tip(new QLabel), m_startUp(new QCheckBox(StringTable::Get(kTextStartUp))),
      m_next(new QPushButton(StringTable::Get(kTextNext))), m_header(new QWidget)
{
    setWindowTitle(StringTable::Get(kCaption));
    m_header->setFixedHeight(kHeaderHeight);
    m_tip->setObjectName("tip");
    m_tip->setWordWrap(true);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tip->setMargin(12);
    m_tip->setMinimumSize(380, 120);
    // Without this the label would not paint the white Window colour set below.
    m_tip->setAutoFillBackground(true);
    QPalette white = m_tip->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    m_tip->setPalette(white);
    auto* frame = new QVBoxLayout;
    frame->setSpacing(0);
    frame->addWidget(m_header);
    frame->addWidget(m_tip, 1);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(m_next, QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(StringTable::Get(kTextClose), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_next, &QPushButton::clicked, this, &CTipDialog::NextTip);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_startUp);
    bottom->addStretch();
    bottom->addWidget(buttons);
    // Installing this layout makes the dialog the owner of the widgets created above without a
    // parent, directly or through the button box, so Qt deletes them with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frame, 1);
    layout->addLayout(bottom);

    m_startUp->setChecked(ShowAtStartup());
    const QString path = TipsPath();
    if (!m_file.Open(path)) {
        m_tip->setText(StringTable::Get(kTextNoTipsFile));
        m_next->setEnabled(false);
        return;
    }
    qint64 position = CSettings::GetInt(kSection, QStringLiteral("FilePos"), 0);
    const QString stamp = CTipsFile::TimeStamp(path);
    // A differing stamp means that the stored offset belongs to another state of the file, so
    // reading starts again at 0. The stamp is stored at once, the new position only by the
    // destructor.
    if (stamp != CSettings::GetString(kSection, QStringLiteral("TimeStamp"), QString())) {
        CSettings::WriteString(kSection, QStringLiteral("TimeStamp"), stamp);
        position = 0;
    }
    // After a failed seek the label stays empty, but Next stays enabled for another attempt.
    if (!m_file.Seek(position)) {
        troubleReading();
        return;
    }
    NextTip();
}

CTipDialog::~CTipDialog()
{
    // A dialog that could not open the file must leave the stored position as it was.
    if (m_file.IsOpen())
        CSettings::WriteInt(kSection, QStringLiteral("FilePos"), int(m_file.Position()));
}

bool CTipDialog::ShowAtStartup() const { return CSettings::GetInt(kSection, QStringLiteral("StartUp"), 0) == 0; }

QString CTipDialog::TipText() const { return m_tip->text(); }

void CTipDialog::NextTip()
{
    QString tip;
    const CTipsFile::Result result = m_file.NextTip(&tip);
    showTip(result, tip);
}

void CTipDialog::showTip(CTipsFile::Result result, const QString& tip)
{
    switch (result) {
    case CTipsFile::Result::Tip:
        m_tip->setText(tip);
        break;
    // The previous tip stays on screen, and Next can be tried again.
    case CTipsFile::Result::RewindFailed:
        troubleReading();
        break;
    case CTipsFile::Result::NoTip:
        // A file without a single tip: nothing to show and nothing to go on to.
        m_tip->clear();
        m_next->setEnabled(false);
        break;
    }
}

void CTipDialog::accept()
{
    QDialog::accept();
    // Stored inverted to match ShowAtStartup: a checked box gives 0, which is also the default for
    // a missing entry.
    CSettings::WriteInt(kSection, QStringLiteral("StartUp"), m_startUp->isChecked() ? 0 : 1);
}

void CTipDialog::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    // m_header only reserves space in the layout; the strip is painted here on the dialog itself,
    // beneath that empty widget.
    const QRect header = m_header->geometry();
    p.fillRect(header, Qt::white);
    const QIcon bulb = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    // With a header of 48 and an icon of 32 pixels the top margin is (48 - 32) / 2 = 8, the same
    // as the left one.
    const QRect icon(header.left() + 8, header.top() + (header.height() - kBulbSize) / 2, kBulbSize, kBulbSize);
    bulb.paint(&p, icon);
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.5);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(icon.right() + 12, icon.top(), header.width(), icon.height()), Qt::AlignVCenter | Qt::AlignLeft,
               StringTable::Get(kTextDidYouKnow));
}
