// Variant values, checked 16-bit arithmetic and the floating-point status test.
#include "forms/values.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>

#include "forms/error.h"

namespace forms {

// Turns Variant values into text, does 16-bit arithmetic that raises an error instead of wrapping,
// and turns floating-point status flags into runtime errors. The three arithmetic functions
// compute in int and share one range check, while toInt16 makes its own on the rounded double. A
// FloatCheck clears the flags when built, so it must exist before the calculation that check() is
// to judge.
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

namespace {

// The int result is exact: even -32768 * -32768 = 1073741824 fits. 32767 + 1 gives 32768 and
// raises Overflow.
std::int16_t narrow(int value, const char* operation)
{
    if (value < std::numeric_limits<std::int16_t>::min()
        || value > std::numeric_limits<std::int16_t>::max())
        raise(ErrorCode::Overflow, std::string("16-bit integer ") + operation);
    return static_cast<std::int16_t>(value);
}

}  // namespace

std::int16_t add16(std::int16_t a, std::int16_t b) { return narrow(int(a) + int(b), "addition"); }
std::int16_t sub16(std::int16_t a, std::int16_t b) { return narrow(int(a) - int(b), "subtraction"); }
std::int16_t mul16(std::int16_t a, std::int16_t b) { return narrow(int(a) * int(b), "multiplication"); }

std::int16_t toInt16(double value)
{
    // NaN compares false with both limits, so the range test below would let it through to the
    // cast.
    if (!std::isfinite(value))
        raise(ErrorCode::Overflow, "conversion to a 16-bit integer");
    // nearbyint rounds half to even in the default rounding mode.
    const double rounded = std::nearbyint(value);
    // Tested after rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768 and
    // overflows, -32768.5 becomes -32768 and passes.
    if (rounded < std::numeric_limits<std::int16_t>::min()
        || rounded > std::numeric_limits<std::int16_t>::max())
        raise(ErrorCode::Overflow, "conversion to a 16-bit integer");
    return static_cast<std::int16_t>(rounded);
}

FloatCheck::FloatCheck()
{
    std::feclearexcept(FE_ALL_EXCEPT);
}

void FloatCheck::check(const char* what)
{
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    // Cleared before any raise, so the next check starts afresh even after an error.
    std::feclearexcept(FE_ALL_EXCEPT);
    // The first match wins when several flags are set. 1.0 / 0.0 sets the division flag, 0.0 / 0.0
    // the invalid one.
    if (raised & FE_DIVBYZERO)
        raise(ErrorCode::DivisionByZero, what);
    if (raised & FE_OVERFLOW)
        raise(ErrorCode::Overflow, what);
    if (raised & FE_INVALID)
        raise(ErrorCode::InvalidOperation, what);
}

}  // namespace forms
