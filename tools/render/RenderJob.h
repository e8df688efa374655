#pragma once

#include "RenderOptions.h"

#include <ostream>

// Does what the options ask, in an order that checks every input before any file is
// finished: read the input, load the plug-in, apply state and settings, render, and only
// then move the output files into place. Reports each file written on `report`.
void runRenderJob (const RenderOptions& options, std::ostream& report);
