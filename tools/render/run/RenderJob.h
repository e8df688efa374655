#pragma once

#include "command/RenderOptions.h"

#include <ostream>

// Does what the options ask: check the options and the single input (if one), load one
// plug-in instance per worker and apply state and settings, then render every input on
// the workers, each output moved into place only when complete. Reports each file
// written on `report`, each file that failed on stderr, and goes on after a failure.
// Returns the exit status: 0 when everything was written, 1 when anything failed.
// Throws RenderError for a failure before any render started.
int runRenderJob (const RenderOptions& options, std::ostream& report);
