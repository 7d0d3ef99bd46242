#pragma once

#include "model_run_fixture.h"

namespace quilvan::testing {

// The exit status of a sweep that ran every row but saw a run fail.
inline constexpr int kRunsFailed = 1;

// Eight runs; row 3 sets a conductivity the engine refuses.
inline const QByteArray kPlan = "Slope, SatConductivity[2],LeafLength\r\n"
                                "5,30,2\r\n10,40,3\r\n15,-5,4\r\n20,50,5\r\n25,20,2.5\r\n30,35,\"3.5\"\r\n"
                                "35,45,4.5\r\n40,25,1.5\r\n";

inline BatchRun Sweep(const QString& plan, const QString& out, const QStringList& options = {})
{
    return RunBatch(QStringList{"sweep", DefaultDataFile(), plan, out} + options);
}

} // namespace quilvan::testing
