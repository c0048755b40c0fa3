#pragma once

#include "Failure.h"

namespace orvoRender
{
// SIGINT, SIGTERM and SIGHUP only raise a flag; the render loop and every step that
// writes poll it, unwind, and so remove their staged files on the way out.
void watchForInterruption();

// An interrupted failure once one of those signals has arrived, else none.
Failure interruption();
} // namespace orvoRender
