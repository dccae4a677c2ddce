#pragma once
// Named calls after a delay of scaled time, owned by a component (cancelled with it).
#include <string_view>

#include "platform/registry/Object.h"
#include "platform/util/SmallFunction.h"

namespace eng {

class DelayedCalls {
public:
    static void Add(ObjectId owner, std::string_view name, float delay, SmallFunction<void()> fn);
    static void Cancel(ObjectId owner, std::string_view name);
    static void CancelAll(ObjectId owner);
    static bool IsPending(ObjectId owner, std::string_view name);
    // The frame's step: runs the calls that are due.
    static void Advance(float scaledDelta);
    static void Clear();
};

}  // namespace eng
