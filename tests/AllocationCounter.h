#pragma once

// Counts heap allocations made through operator new on the thread that created the
// instance, while it lives (the test binary replaces the global operator new).
namespace orvo::test
{
struct CountAllocations
{
    CountAllocations();
    ~CountAllocations();
    int count() const;
};
}
