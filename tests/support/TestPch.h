// The precompiled header of the test programs (tests/CMakeLists.txt): what nearly every test
// includes and no engine or game header carries, parsed once for all of them. Only headers from
// outside the tree go here, so that changing an engine header rebuilds only what includes it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
