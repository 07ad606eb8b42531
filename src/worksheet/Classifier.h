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

    // The dialog's values as the options hold them.
    static ClassifierRequest FromOptions();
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

// The worksheet's ClassifyObjects: builds the request and runs the classifier.
int ClassifyObjects(CWorksheetCells& sheet, const ClassifierRequest& request);
