// The annotation properties dialog, answered through the runner.
#include "DialogTestUtil.h"

#include "kit/KitDlgAnnProperties.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QPushButton>
#include <gtest/gtest.h>

using dialogtest::ScopedRunner;

namespace {

// The font dialog opened and left with OK keeps the text's face as it was.
TEST(DialogAnnProperties, TheFontDialogStartsOnTheTextsOwnFace)
{
    const QString family = QStringLiteral("DejaVu Sans");
    if (!QFontDatabase::families().contains(family))
        GTEST_SKIP() << "no " << family.toStdString();
    for (const int style : {0, kit::AnnTextBold, kit::AnnTextItalic, kit::AnnTextBold | kit::AnnTextItalic}) {
        SCOPED_TRACE(style);
        KitAnnProps props = KitAnnDefaultProps(kit::AnnNote);
        props.text2 = family;
        props.textInt1 = 10;
        // The opaque bit is set in every case to show that a trip through the font dialog changes
        // neither it nor the bold and italic bits.
        props.textInt2 = style | kit::AnnTextOpaque;
        QString face;
        // The runner answers both dialogs. The properties dialog comes first, and its font button
        // opens the font dialog inside click(), so this callback is entered again and the font is
        // settled before Accept() runs. That makes the two calls counted below.
        ScopedRunner runner([&](QDialog& d) {
            if (auto* fonts = qobject_cast<QFontDialog*>(&d)) {
                face = fonts->currentFont().styleName();
                d.accept();
                return;
            }
            auto* dialog = dynamic_cast<CKitAnnPropertiesDialog*>(&d);
            ASSERT_TRUE(dialog);
            dialog->FontButton()->click();
            dialog->Accept();
        });
        ASSERT_EQ(KitDlgAnnProperties(nullptr, &props, kit::AnnNote), kit::Ok);
        EXPECT_EQ(runner.calls, 2);
        EXPECT_EQ(props.text2, family);
        EXPECT_EQ(props.textInt1, 10);
        EXPECT_EQ(props.textInt2, style | kit::AnnTextOpaque) << face.toStdString();
        // A condensed face can share the family name and style bits, so the checks above would
        // miss it; the style name shows it.
        EXPECT_FALSE(face.contains("Condensed")) << face.toStdString();
    }
}

} // namespace
