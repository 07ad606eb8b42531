#pragma once
// Worksheets whose classes were worked out by hand, with the Classify Objects entries that
// sort them: each class's mean and sample standard deviation (1 for a single example or
// examples that agree), then per row the sum of squared standardised distances; the smallest
// wins, the lower class on a tie.
#include "worksheet/ClassifyDialog.h"
#include "worksheet/WorksheetCells.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

struct ClassifierCase {
    const char* name;
    std::vector<std::array<double, 3>> rows; // columns D, E and F from row 1
    // The dialog's entries: an empty column or a class whose first row is 0 has its box off.
    std::array<const char*, 3> columns;
    std::array<int, 4> first, last;
    int firstRow, lastRow;
    const char* results;
    std::vector<int> expected; // the classes of rows firstRow..lastRow
    const char* statement;     // as the recorder writes it
};

inline const std::vector<ClassifierCase>& ClassifierCases()
{
    static const std::vector<ClassifierCase> cases = {
        // The dialog as it first opens: class 1 is row 1, class 2 row 2, one example each
        // (sd 1). Row 1: 0 against 16 -> 1; row 2: 16 against 0 -> 2.
        {"defaults", {{5, 0, 0}, {9, 0, 0}}, {"D", "", ""}, {1, 2, 0, 0}, {1, 2, 0, 0}, 1, 2, "AA", {1, 2},
         "ClassifyObjects(\"D\", \"\", \"\", 1, 1, 2, 2, 0, 0, 0, 0, 1, 2, \"AA\")"},
        // Class 1: 10, 12 (mean 11, sd sqrt 2); class 2: 20, 22 (mean 21, sd sqrt 2).
        // 15: 16/2 = 8 against 36/2 = 18 -> 1; 17: 18 against 8 -> 2; 16: 12.5 both -> 1.
        {"one column, two classes",
         {{10, 0, 0}, {12, 0, 0}, {20, 0, 0}, {22, 0, 0}, {15, 0, 0}, {17, 0, 0}, {16, 0, 0}},
         {"D", "", ""}, {1, 3, 0, 0}, {2, 4, 0, 0}, 5, 7, "AA", {1, 2, 1},
         "ClassifyObjects(\"D\", \"\", \"\", 1, 2, 3, 4, 0, 0, 0, 0, 5, 7, \"AA\")"},
        // Class 1: D 10, 14 (mean 12, sd sqrt 8), E 100, 100 (sd 0 -> 1); class 2: D 30, 34
        // (mean 32, sd sqrt 8), E 50, 54 (mean 52, sd sqrt 8); class 3: (20, 80), sd 1.
        // (10, 100): 4/8 = 0.5, 484/8 + 2304/8 = 348.5, 100 + 400 -> 1
        // (14, 100): 0.5, 324/8 + 2304/8, 36 + 400 -> 1
        // (30, 50): 324/8 + 2500, 4/8 + 4/8 = 1, 100 + 900 -> 2
        // (34, 54): 484/8 + 2116, 1, 196 + 676 -> 2
        // (20, 80): 64/8 + 400, 144/8 + 784/8, 0 -> 3
        // (13, 90): 1/8 + 100 = 100.125, 361/8 + 1444/8 = 225.625, 49 + 100 = 149 -> 1
        // (22, 75): 100/8 + 625, 100/8 + 529/8 = 78.625, 4 + 25 = 29 -> 3
        // (31, 60): 361/8 + 1600, 1/8 + 64/8 = 8.125, 121 + 400 -> 2
        {"two columns, three classes",
         {{10, 100, 0}, {14, 100, 0}, {30, 50, 0}, {34, 54, 0}, {20, 80, 0}, {13, 90, 0}, {22, 75, 0}, {31, 60, 0}},
         {"D", "E", ""}, {1, 3, 5, 0}, {2, 4, 5, 0}, 1, 8, "G", {1, 1, 2, 2, 3, 1, 3, 2},
         "ClassifyObjects(\"D\", \"E\", \"\", 1, 2, 3, 4, 5, 5, 0, 0, 1, 8, \"G\")"},
        // One example each (sd 1): squared distances to (0,0,0), (10,0,0), (0,10,0), (0,0,10).
        // (1,1,1): 3, 83, 83, 83 -> 1; (6,1,1): 38, 18, 118, 118 -> 2;
        // (5,5,0): 50, 50, 50, 150 -> 1; (0,4,6): 52, 152, 72, 32 -> 4;
        // (2,8,1): 69, 129, 9, 149 -> 3.
        {"three columns, four classes",
         {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {1, 1, 1}, {6, 1, 1}, {5, 5, 0}, {0, 4, 6}, {2, 8, 1}},
         {"d", "e", "f"}, {1, 2, 3, 4}, {1, 2, 3, 4}, 1, 9, "H", {1, 2, 3, 4, 1, 2, 1, 4, 3},
         "ClassifyObjects(\"d\", \"e\", \"f\", 1, 1, 2, 2, 3, 3, 4, 4, 1, 9, \"H\")"},
    };
    return cases;
}

constexpr int kClassifierFirstColumn = 3; // D

inline void PutClassifierCase(CWorksheetCells& cells, const ClassifierCase& c)
{
    for (size_t r = 0; r < c.rows.size(); ++r)
        for (int f = 0; f < 3; ++f)
            cells.PutCellNumber(kClassifierFirstColumn + f, int(r), c.rows[r][size_t(f)]);
}

// The case's rows as a tab-separated text file.
inline bool WriteClassifierCase(const QString& path, const ClassifierCase& c)
{
    QByteArray text;
    for (const auto& row : c.rows)
        text += "\t\t\t" + QByteArray::number(row[0]) + '\t' + QByteArray::number(row[1]) + '\t' +
                QByteArray::number(row[2]) + "\r\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// The numbers in the results column for the rows classified; 0 where there is none.
inline std::vector<int> ClassifierResults(const CWorksheetCells& cells, const ClassifierCase& c)
{
    const int column = ParseColumnName(c.results, nullptr);
    std::vector<int> out;
    for (int row = c.firstRow - 1; row < c.lastRow; ++row)
        out.push_back(cells.IsCellNumber(column, row) ? int(cells.GetCellNumber(column, row)) : 0);
    return out;
}

inline void FillClassifyDialog(CClassifyDialog& d, const ClassifierCase& c)
{
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            d.ColumnBox(i)->setChecked(*c.columns[size_t(i)] != '\0');
        if (*c.columns[size_t(i)])
            d.ColumnEdit(i)->setText(c.columns[size_t(i)]);
    }
    for (int k = 0; k < 4; ++k) {
        if (k >= 2)
            d.ClassBox(k)->setChecked(c.first[size_t(k)] != 0);
        if (c.first[size_t(k)] != 0) {
            d.ClassFirst(k)->setValue(c.first[size_t(k)]);
            d.ClassLast(k)->setValue(c.last[size_t(k)]);
        }
    }
    d.FirstRow()->setValue(c.firstRow);
    d.LastRow()->setValue(c.lastRow);
    d.ResultsEdit()->setText(c.results);
}

// When the Classify Objects dialog next opens (modally, through its command), `answer` gets
// it; a dialog still open afterwards is cancelled, so that the command always returns.
inline void AnswerClassifyDialog(std::function<void(CClassifyDialog&)> answer)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer] {
        auto* d = qobject_cast<CClassifyDialog*>(QApplication::activeModalWidget());
        if (!d && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (!d)
            return;
        answer(*d);
        if (d->isVisible())
            d->reject();
    });
    timer->start();
}

// Fills the dialog with the case and presses OK.
inline void AnswerClassifyDialog(const ClassifierCase& c)
{
    AnswerClassifyDialog([&c](CClassifyDialog& d) {
        FillClassifyDialog(d, c);
        d.OkButton()->click();
    });
}
