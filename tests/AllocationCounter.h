#pragma once

// Counts heap allocations made through operator new while an instance lives
// (the test binary replaces the global operator new).
namespace orvo::test
{
struct CountAllocations
{
    CountAllocations();
    ~CountAllocations();
    int count() const;
};
}
