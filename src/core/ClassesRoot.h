#pragma once
#include <QString>

// Where programs are registered by their ProgID, the way the sibling programs are found.
// A key is "ProgID\subkey" ("Pellor.ZKV.Page\CurVer", "...\shell\open\command").
class CClassesRoot {
public:
    virtual ~CClassesRoot() = default;
    // The key's value; false when the key is not there (any failure counts as that).
    virtual bool QueryValue(const QString& key, QString* value) const = 0;
};

// The registrations as this system keeps them: "classes.ini" in the maker's folder, one
// section per ProgID and the rest of the key as its entry:
//   [Pellor.ZKV.Page]
//   CurVer=Pellor.ZKV.Page.1
//   [Pellor.ZKV.Page.1]
//   shell\open\command="/opt/corvane/bin/crv32" "%1"
class CIniClassesRoot : public CClassesRoot {
public:
    // The file to read; empty: the maker's "classes.ini".
    explicit CIniClassesRoot(QString path = QString());
    bool QueryValue(const QString& key, QString* value) const override;

private:
    QString m_path;
};
