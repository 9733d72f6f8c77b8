#pragma once

#include "settimer.h"

namespace orv::test {

// A clock that stands where the test puts it.
class TestClock final : public Clock
{
public:
    QDateTime at;
    QDateTime now() const override { return at; }
};

} // namespace orv::test
