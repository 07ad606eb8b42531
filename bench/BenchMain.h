#pragma once
// The main of benchmarks that need widgets: an offscreen application with the options
// defined, then every benchmark; `tearDown` lets windows go while the application lives.
#include "core/OptionTable.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>

inline int RunWidgetBenchmarks(int argc, char** argv, const std::function<void()>& tearDown = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OptionTable::DefineOptions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (tearDown)
        tearDown();
    benchmark::Shutdown();
    return 0;
}
