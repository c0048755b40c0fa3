#pragma once

#include "RenderOptions.h"

namespace orvoRender
{
// Runs one command line on a fresh processor, in this order: checks every
// setting and opens every input (failing before anything is written), applies
// --state, --preset, --preset-file and --set, prints the lists, renders, writes
// the outputs and only then moves them into place.
Failure runCommand (const RenderOptions&);
} // namespace orvoRender
