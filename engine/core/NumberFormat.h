#pragma once
// Locale-aware number text: the "{0:N0}" pattern of the game's labels (grouped thousands, no
// decimals) in the number format of a locale, through ICU. The device's locale is
// Application::localeTag(); tests and tools may pass any BCP 47 tag ("de-DE") or POSIX name
// ("de_DE.UTF-8").

#include <string>
#include <string_view>

namespace tumblet {

class NumberFormat {
public:
    /// `value` rounded to a whole number (halves away from zero) with the locale's grouping
    /// separators and digits: 1234.5 -> "1,235" (en-US), "1.235" (de-DE), "1 235" (fr-FR, with a
    /// narrow no-break space). Infinities and NaN come out as the locale's symbols.
    static std::string n0(double value, std::string_view localeTag);
    /// The same in the device's locale (Application::localeTag()).
    static std::string n0(double value);
};

}  // namespace tumblet
