#pragma once
// Makes allocations fail on purpose. The test program that uses it links FailingAllocation.cpp
// once, which replaces the program's operator new. Only C++ allocations fail; zlib and the
// system allocate on their own.

#include <atomic>
#include <cstdlib>
#include <new>

namespace FailingAllocation
{
// Allocations still allowed before the failures start; negative: none fail.
inline std::atomic<long> g_nAllowed{-1};
// After the first failure: true, every later one fails too; false, only that one.
inline std::atomic<bool> g_bRepeat{false};
inline std::atomic<long> g_nFailed{0};

inline bool ShouldFail()
{
    long nAllowed = g_nAllowed.load();
    while (nAllowed > 0 && !g_nAllowed.compare_exchange_weak(nAllowed, nAllowed - 1))
    {
    }
    if (nAllowed != 0)
        return false;
    if (!g_bRepeat.load())
        g_nAllowed.store(-1);
    ++g_nFailed;
    return true;
}

// After nAllowed more allocations, the next one fails (with bRepeat, every one from then on).
inline void Arm(long nAllowed, bool bRepeat = false)
{
    g_nFailed.store(0);
    g_bRepeat.store(bRepeat);
    g_nAllowed.store(nAllowed);
}

inline void Disarm()
{
    g_nAllowed.store(-1);
}

// Arms the failure for its scope.
class CScope
{
public:
    explicit CScope(long nAllowed, bool bRepeat = false) { Arm(nAllowed, bRepeat); }
    ~CScope() { Disarm(); }
    CScope(const CScope&) = delete;
    CScope& operator=(const CScope&) = delete;

    long Failed() const { return g_nFailed.load(); }
};

inline void* Allocate(std::size_t nSize)
{
    return ShouldFail() ? nullptr : std::malloc(nSize != 0 ? nSize : 1);
}

// Out of line, so the compiler does not pair an inlined operator new with free.
__attribute__((noinline)) inline void Release(void* p)
{
    std::free(p);
}
}
