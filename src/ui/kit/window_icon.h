#pragma once

#include <QIcon>

namespace quilvan {

// The program's icon: a water drop over a green hill, drawn in code.
QIcon QuilvanIcon();

} // namespace quilvan
