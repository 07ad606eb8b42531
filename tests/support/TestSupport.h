#pragma once
#include <QString>

namespace testsupport {
// The per-run temporary folder that holds settings, data and the error log.
QString tempRoot();
// A fresh empty folder below tempRoot(), unique per call.
QString freshDir(const QString& name);
// Removes every stored setting so that a test starts as on a first run.
void clearSettings();
}
