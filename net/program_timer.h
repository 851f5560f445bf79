// The timer of the platform connections' io threads (heartbeats, the
// telemetry tick): Boost.Asio's waitable timer on the program's clock, so
// that a clock that runs fast (platform/base/clock.h) moves these duties
// with every other timer of the program.
#pragma once

#include <boost/asio/basic_waitable_timer.hpp>

#include "platform/base/clock.h"

namespace net {

using ProgramTimer = boost::asio::basic_waitable_timer<platform::Clock, platform::ClockWaitTraits>;

}  // namespace net
