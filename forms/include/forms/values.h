// Values of the runtime: variant values, checked 16-bit integer arithmetic
// and the floating-point status test that turns a fault into the runtime error.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace forms {

// The runtime's truth value: -1 for true, 0 for false.
enum class Boolean : std::int16_t { False = 0, True = -1 };
constexpr Boolean toBoolean(bool b) { return b ? Boolean::True : Boolean::False; }
constexpr bool isTrue(Boolean b) { return b != Boolean::False; }

struct Empty {
    friend bool operator==(Empty, Empty) = default;
};

// A value that carries its own subtype. Text is UTF-8.
using Variant = std::variant<Empty, std::int16_t, float, double, std::string, Boolean>;

std::string describe(const Variant& value);  // for messages and test output

// 16-bit signed arithmetic that raises the overflow error instead of wrapping.
std::int16_t add16(std::int16_t a, std::int16_t b);
std::int16_t sub16(std::int16_t a, std::int16_t b);
std::int16_t mul16(std::int16_t a, std::int16_t b);

// Conversion of a number to a 16-bit integer, rounding half to even;
// raises the overflow error when it does not fit.
std::int16_t toInt16(double value);

// Clears the floating-point status on construction; check() raises the
// runtime error for an invalid operation, a division by zero or an overflow
// that happened since. Use one per floating-point calculation.
class FloatCheck {
public:
    FloatCheck();
    void check(const char* what);
};

// The compiler does not treat the floating-point status as state: it may
// move arithmetic across the calls that clear and test it, or drop a result
// nobody reads. A call it cannot inline, and a result it must assume is
// read, keep the calculation between them.
template <typename F>
[[gnu::noinline]] auto evaluateApart(F& f)
{
    auto result = f();
    asm volatile("" : "+m"(result));
    return result;
}

// Evaluates f() as one checked floating-point calculation.
template <typename F>
auto checkedFloat(const char* what, F&& f)
{
    FloatCheck status;
    auto result = evaluateApart(f);
    status.check(what);
    return result;
}

}  // namespace forms
