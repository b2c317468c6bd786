// Variant values and the rounding of a number to a 16-bit integer.
#include "forms/values.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/translation.h"
#include "forms/error.h"

namespace forms {

// std::visit picks the overload for the type the variant holds now. A String goes between quotes
// as it is, so a quote inside it is not escaped.
std::string describe(const Variant& value)
{
    struct Describer {
        std::string operator()(Empty) const { return "Empty"; }
        std::string operator()(std::int16_t v) const { return "Integer " + std::to_string(v); }
        std::string operator()(float v) const { return "Single " + std::to_string(v); }
        std::string operator()(double v) const { return "Double " + std::to_string(v); }
        std::string operator()(const std::string& v) const { return "String \"" + v + "\""; }
        std::string operator()(Boolean v) const { return isTrue(v) ? "True" : "False"; }
    };
    return std::visit(Describer{}, value);
}

std::int16_t toInt16(double value)
{
    const char* const conversion = QT_TRANSLATE_NOOP("forms", "conversion to a 16-bit integer");
    // NaN has to be caught here: it compares false with both limits below, so it would pass the
    // range check and reach a cast whose result is undefined.
    if (!std::isfinite(value))
        raise(ErrorCode::Overflow, translatedText(conversion));
    // nearbyint rounds half to even in the default rounding mode.
    const double rounded = std::nearbyint(value);
    if (rounded < std::numeric_limits<std::int16_t>::min()
        || rounded > std::numeric_limits<std::int16_t>::max())
        raise(ErrorCode::Overflow, translatedText(conversion));
    return static_cast<std::int16_t>(rounded);
}

}  // namespace forms
