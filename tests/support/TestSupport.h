#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {
// The per-run temporary folder that holds settings, data and the error log.
QString tempRoot();
// A fresh empty folder below tempRoot(), unique per call.
QString freshDir(const QString& name);
// Writes `bytes` to the file at `path`, replacing it; returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);
// A python3 that has numpy, or an empty string when there is none.
QString numpyPython();
// The lines `script` prints when python runs it on `input` (its argv[1]); a failure of the
// script fails the test and gives no lines.
QStringList runPythonScript(const QString& python, const char* script, const QString& input);
// Removes every stored setting so that a test starts as on a first run.
void clearSettings();
}
