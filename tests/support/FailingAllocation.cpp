// The program's operator new and delete, through the failures that FailingAllocation.h arms.
#include "tests/support/FailingAllocation.h"

// Draws on the armed countdown in Allocate and turns its null into bad_alloc, so a planned failure
// looks like real memory shortage.
void* operator new(std::size_t nSize)
{
    void* p = FailingAllocation::Allocate(nSize);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t nSize)
{
    // Goes through the single-object form, so an array uses up one allowed allocation, not two.
    return operator new(nSize);
}
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept
{
    // Reports failure as null, since this form must not throw.
    return FailingAllocation::Allocate(nSize);
}
void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept
{
    return FailingAllocation::Allocate(nSize);
}
void operator delete(void* p) noexcept
{
    FailingAllocation::Release(p);
}
void operator delete[](void* p) noexcept
{
    FailingAllocation::Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    FailingAllocation::Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    FailingAllocation::Release(p);
}
