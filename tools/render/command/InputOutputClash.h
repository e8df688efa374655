#pragma once

#include "command/RenderOptions.h"

#include <string>
#include <vector>

// Keeps a run from writing over its own inputs, whatever the names: `take.wav -o take.wav`,
// `./a.wav -o ../dir/a.wav`, an output that is a symbolic or hard link to an input, or, in
// a batch, the input `x-plinker.wav` beside the input `x.wav`.
namespace InputOutputClash
{
// Throws RenderError naming both when an output of the run (an audio output, the plot,
// the saved state) is the same file, by device and inode, as one of its inputs (an audio
// input, the loaded state). Saving the loaded state over itself is allowed: it is read
// whole first. An existing output that is no regular file (a device, a named pipe) is
// written through, never replaced, and is not compared. Standard input and output (`-`,
// `-o -`) are compared by what they are open on. The outputs are compared with each
// other too (the plot or the saved state over the render, or over each other), by the
// file they replace or the folder and name they are made under.
void refuse (const RenderOptions& options);

// One note for each input named like an output of this program (NAME-plinker.EXT), as a
// second run over `dir/*.wav` would give it: it is rendered all the same.
std::vector<std::string> notes (const RenderOptions& options);
} // namespace InputOutputClash
