#pragma once

#include "RenderOptions.h"

namespace orvoRender
{
// Renders every IN with the same settings into --out-dir, in -j workers that each own a
// processor. A file that fails is reported with its name and the others go on; the
// failure is then an I/O failure (exit 1). What would be written over an input, or two
// inputs that would be written to one file, stop the batch before anything runs.
Failure runBatch (const RenderOptions&);
} // namespace orvoRender
