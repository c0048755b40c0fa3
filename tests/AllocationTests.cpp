// Counts heap allocations around processBlock: the audio thread must make none.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "TestHelpers.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define ORVO_SANITIZED 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define ORVO_SANITIZED 1
 #endif
#endif

namespace
{
// Only the thread that calls processBlock counts: the framework's own threads (its
// timer thread, for one) may allocate at any time, and that is no fault of the audio path.
thread_local bool countingHere = false;
std::atomic<int> allocations { 0 };

void noteAllocation()
{
    if (countingHere)
        allocations.fetch_add (1);
}
} // namespace

#if ORVO_SANITIZED
// The sanitizers own operator new; they report every allocation through a hook instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));
namespace
{
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks ([] (const volatile void*, size_t) { noteAllocation(); },
                                                                       [] (const volatile void*) {}) != 0;
}
#else
namespace
{
void* allocate (std::size_t size)
{
    noteAllocation();
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)                  { return allocate (size); }
void* operator new[] (std::size_t size)                { return allocate (size); }
void operator delete (void* p) noexcept                { std::free (p); }
void operator delete[] (void* p) noexcept              { std::free (p); }
void operator delete (void* p, std::size_t) noexcept   { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif

orvo::test::CountAllocations::CountAllocations()
{
   #if ORVO_SANITIZED
    EXPECT_TRUE (hooksInstalled);
   #endif
    allocations = 0;
    countingHere = true;
}

orvo::test::CountAllocations::~CountAllocations()  { countingHere = false; }
int orvo::test::CountAllocations::count() const    { return allocations.load(); }

namespace
{
using namespace orvo::test;

// The counter must see this thread's allocations and only those.
TEST (Allocation, CounterSeesTheCallingThreadOnly)
{
    std::atomic<bool> go { false }, done { false };
    std::thread other ([&]
    {
        while (! go.load()) std::this_thread::yield();
        ::operator delete (::operator new (400));
        done = true;
    });

    CountAllocations counter;
    go = true;
    while (! done.load()) std::this_thread::yield();
    const int afterOtherThread = counter.count();

    // A direct call, which the compiler may not leave out as it may a new-expression.
    ::operator delete (::operator new (400));
    EXPECT_EQ (afterOtherThread, 0);
    EXPECT_EQ (counter.count(), 1);
    other.join();
}

TEST (Allocation, ProcessBlockAllocatesNothingInAnySetting)
{
    struct Setting { float mode, range, tubePath, filterPath, cross; bool cv; };
    const Setting settings[] = {
        { 0, 0, 0, 0, 0, false }, { 0, 1, 1, 1, 1, false }, { 1, 0, 2, 2, 0, false },
        { 1, 1, 0, 1, 1, true }, { 2, 0, 0, 0, 0, false }, { 2, 1, 1, 2, 1, true },
    };

    for (const auto& s : settings)
    {
        OrvoAudioProcessor p;
        FixedTempo head;
        head.bpm = 133.0;
        p.setPlayHead (&head);
        if (s.cv)
        {
            ASSERT_TRUE (p.getBus (true, 1)->enable());
        }
        setPlain (p, "effectMode", s.mode);
        setPlain (p, "range", s.range);
        setPlain (p, "tubePath", s.tubePath);
        setPlain (p, "filterPath", s.filterPath);
        setPlain (p, "cross", s.cross);
        setPlain (p, "sync", 3.0f);
        p.prepareToPlay (48000.0, 512);

        auto b = makeBuffer (s.cv ? 3 : 2, 4096, [] (int ch, int i) { return 0.7f * std::sin (0.01f * (float) (i + 50 * ch)); });
        juce::MidiBuffer midi;

        CountAllocations counter;
        for (int start = 0; start < b.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block (b.getArrayOfWritePointers(), b.getNumChannels(), start, 512);
            p.processBlock (block, midi);
        }
        EXPECT_EQ (counter.count(), 0) << "mode " << s.mode << " range " << s.range << " cv " << s.cv;
        p.setPlayHead (nullptr);
    }
}
} // namespace
