// Values of the runtime: variant values, the truth value, and the rounding
// of a number to a 16-bit integer. Checked arithmetic is in numbers.h.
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

// Conversion of a number to a 16-bit integer, rounding half to even;
// raises the overflow error when it does not fit.
std::int16_t toInt16(double value);

}  // namespace forms
