#include "Routing.h"

#include "Step.h"
#include "Tanh.h"

#include <algorithm>
#include <cmath>

namespace orvo
{

float paths (BbdLine& line, float wet, float drive, float colour,
             const Controls& snap, const Controls& smoothed, float sampleRate) noexcept
{
    // Both valves take the line output, not each other's; a valve off the path stands still.
    const float r = returnValveRuns (snap) ? line.returnValve.run (wet, drive, smoothed, sampleRate) : wet;
    const float o = outputValveRuns (snap) ? line.outputValve.run (wet, drive, smoothed, sampleRate) : wet;
    return tonePaths (line, r, o, colour, snap, sampleRate);
}

} // namespace orvo
