#pragma once

// The engine's per-sample stages as plain scalar code with library math, kept as
// the reference the fast engine is held to. Audio only: no meters, no scopes.

#include "engine/Controls.h"

namespace reference
{

struct Block
{
    const float* inL = nullptr;
    const float* inR = nullptr;
    const float* cv = nullptr;   // null: no CV channel
    float* outL = nullptr;
    float* outR = nullptr;
    int numSamples = 0;
};

class Engine
{
public:
    Engine();
    ~Engine();
    Engine (const Engine&) = delete;
    Engine& operator= (const Engine&) = delete;

    void prepare (float sampleRate);
    void process (const orvo::Controls& snap, float tempo, const Block& block) noexcept;

private:
    struct State;
    State* state;
};

} // namespace reference
