#include "engine/core/NumberFormat.h"

#include "engine/core/Application.h"

namespace tumblet {

// n0(value, tag) has one form per platform: NumberFormatNative.cpp (ICU) and NumberFormatWeb.cpp
// (the browser's Intl.NumberFormat).

std::string NumberFormat::n0(double value) { return n0(value, Application::localeTag()); }

}  // namespace tumblet
