#pragma once

// Shared by the test and benchmark mains: the programs they start are an
// instance of their own (one identity per test process), so they neither hand
// their start over to a musician's open program nor reach it with theirs.
#include "platform/SingleInstance.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace test_instance
{
inline std::string identity()
{
    return "tests-" + std::to_string (getpid());
}

inline void giveStartedProgramsAnIdentityOfTheirOwn()
{
    setenv (SingleInstanceChannel::identityVariable, identity().c_str(), 1);
}
} // namespace test_instance
