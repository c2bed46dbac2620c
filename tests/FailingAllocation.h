// Out-of-memory for tests: the programs that link FailingAllocation.cpp replace the
// global allocation functions, and a FailingAllocation scope makes allocations on
// its thread fail from the n-th one on, as when memory runs out and stays out.
#pragma once

#include <cstddef>

namespace kivtest {

class FailingAllocation {
public:
    explicit FailingAllocation(long allowed);  // allocations that still succeed
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    // Whether an allocation was refused in this scope.
    bool Refused() const;
};

// For n = 0, 1, 2 ...: prepare(), then call() with allocations failing from the
// n-th on, then check(refused) outside the failing scope; stops after the first run
// that needed no refusal.
template <class Prepare, class Call, class Check>
void ForEachAllocationFailure(Prepare&& prepare, Call&& call, Check&& check) {
    for (long n = 0;; ++n) {
        prepare();
        bool refused;
        {
            FailingAllocation fail(n);
            call();
            refused = fail.Refused();
        }
        check(refused);
        if (!refused) return;
    }
}

}  // namespace kivtest
