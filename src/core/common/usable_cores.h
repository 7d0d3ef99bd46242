#pragma once

namespace quilvan {

// The cores this process may run on: its affinity mask where the system has
// one (so `taskset` and a cluster's CPU allocation are honoured), else the
// machine's count; at least 1.
int UsableCores();

} // namespace quilvan
