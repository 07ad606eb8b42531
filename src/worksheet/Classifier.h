#pragma once
#include <QString>
#include <array>

class CWorksheetCells;

// What Classify Objects is asked to do. Columns are names ("D"); an empty name for column 2
// or 3 leaves it out. Rows are 1-based; a first row of 0 leaves class 3 or 4 out.
struct ClassifierRequest {
    std::array<QString, 3> columns;
    std::array<int, 4> classFirst{}, classLast{};
    int firstRow = 0, lastRow = 0;
    QString resultsColumn;
};

// The entry a refused request is refused for, so that the dialog can go to it.
enum class ClassifierEntry { None, Column1, Column2, Column3, Results, Class1, Class2, Class3, Class4, Rows };

struct ClassifierRefusal {
    int id = 0; // 0 when the request is sound
    ClassifierEntry entry = ClassifierEntry::None;
    QString name; // the column name a 2037 is about
};

// The checks that come before any cell is read, in their order: the column names, the row
// ranges, the results column against the data columns. Nothing is reported. Columns 2 and 3
// take part when they are named, or, from the dialog, when their boxes are ticked (a ticked
// box without a name is then a bad name).
ClassifierRefusal CheckClassifierRequest(const ClassifierRequest& request);
ClassifierRefusal CheckClassifierRequest(const ClassifierRequest& request, const std::array<bool, 3>& columnUsed);
// Reports a refusal as the classifier does and returns its id (0 for none).
int ReportClassifierRefusal(const ClassifierRefusal& refusal);

// The Classify Objects dialog's entries as the options keep them: every column and row
// range, used or not, so that a box ticked again brings back its last values. Columns are
// indices; rows are 1-based.
struct ClassifierSettings {
    std::array<int, 3> columns{};
    std::array<bool, 3> columnUsed{true, false, false};
    std::array<int, 4> classFirst{}, classLast{};
    std::array<bool, 4> classUsed{true, true, false, false};
    int firstRow = 1, lastRow = 1;
    int resultsColumn = 0;

    static ClassifierSettings FromOptions();
    void StoreInOptions() const;
};

// Sorts rows of the Data sheet into the classes whose example rows they resemble most: per
// class and feature the examples' mean and standard deviation; a row goes to the class with
// the smallest sum of squared standardised distances (the lower class on a tie), and its class
// number is written into the results column. Features and classes that are left out are
// skipped, so a column 3 without a column 2, or a class 4 without a class 3, still count, and
// class 4 keeps its number.
class CClassifier {
public:
    CClassifier(CWorksheetCells& sheet, const ClassifierRequest& request);

    // 0, or the id of the first failure, which has been reported. Rows classified before a
    // failing row keep their results.
    int Run();

private:
    int validate();
    int train();
    int classify();
    int notNumeric(int column, int row) const;

    CWorksheetCells& m_sheet;
    ClassifierRequest m_request;
    std::array<int, 3> m_features{};
    int m_featureCount = 0;
    std::array<int, 4> m_classes{}; // indices 0..3 of the classes in use
    int m_classCount = 0;
    int m_results = 0;
    std::array<std::array<double, 3>, 4> m_mean{}, m_sd{};
};

// The worksheet's ClassifyObjects: runs the classifier on the request.
int ClassifyObjects(CWorksheetCells& sheet, const ClassifierRequest& request);
