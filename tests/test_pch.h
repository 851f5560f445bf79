// The headers nearly every test program reads before a line of its own:
// GoogleTest and the standard library. The build compiles them once and
// every test program starts from that (see project_tests in
// cmake/ProjectTargets.cmake); each test still includes what it uses, so it
// also builds without this file.
//
// Only headers that do not change with the project belong here: a project
// header in this list would rebuild every test program whenever it changes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
