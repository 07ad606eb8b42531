#pragma once
// The Image Math dialog: a source, a destination and an operation; Apply combines the
// source into the destination through the Application object, so that the work is
// recorded, and the dialog stays open.
#include "ApplyDialog.h"

#include <QStringList>
#include <functional>

class QButtonGroup;
class QComboBox;

class CCombineDialog : public CApplyDialog {
    Q_OBJECT
public:
    // What the dialog needs of the application.
    struct Hooks {
        std::function<QStringList()> imageNames;                    // every open image
        std::function<CImageDoc*(const QString& name)> findImage;   // nullptr: none of that name
        std::function<int(CImageDoc* source, CImageDoc* destination, int code)> combine;
    };
    // Kept for the program run.
    struct Memory {
        QString source, destination;
        int operation = 0; // Add
    };
    static Memory& Remembered();

    CCombineDialog(Hooks hooks, QWidget* parent = nullptr);

    QComboBox* SourceList() const { return m_source; }
    QComboBox* DestinationList() const { return m_destination; }
    QButtonGroup* Operations() const { return m_operations; }
    // Close and Esc keep the choice for the next opening.
    void reject() override;

protected:
    void OnInitDialog() override;
    bool Apply(CImageDoc& active) override;

private:
    void FillLists(const QString& source, const QString& destination);
    void RefillKeepingPositions();

    Hooks m_hooks;
    QComboBox* m_source = nullptr;
    QComboBox* m_destination = nullptr;
    QButtonGroup* m_operations = nullptr;
};
