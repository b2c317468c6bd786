// The runtime's numbers: Integer (16-bit signed), Single and Double. Every
// operation on them is checked where it happens: a 16-bit result that does
// not fit is the overflow error, and each floating-point operation clears
// the status, computes and tests it, so an overflow, a division by zero or
// an invalid operation is the runtime error, never a silent infinity.
//
// A mixed operation works in the wider type (Integer < Single < Double), and
// the quotient of two Integers is a Double. Plain numbers take part as their
// kind: 4 as an Integer, 0.25 as a Double.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <type_traits>
#include <utility>

namespace forms {

namespace checked {
enum class Op : char { Add = '+', Subtract = '-', Multiply = '*', Divide = '/' };
// Out of line, so that nothing moves the arithmetic across the status test.
std::int16_t integer(Op op, std::int16_t a, std::int16_t b);
std::int16_t integer(int value);  // a plain number as an Integer
float single(Op op, float a, float b);
double real(Op op, double a, double b);
float round(double value);  // to single precision
double atn(double value);
}  // namespace checked

class Integer {
public:
    constexpr Integer(std::int16_t value = 0) : value_(value) {}
    constexpr std::int16_t value() const { return value_; }
    constexpr operator std::int16_t() const { return value_; }

private:
    std::int16_t value_;
};

class Double;

class Single {
public:
    constexpr Single(float value = 0) : value_(value) {}
    constexpr Single(Integer value) : value_(value.value()) {}
    // Rounds to single precision; past its range that is the overflow error.
    Single(const Double& value);
    constexpr float value() const { return value_; }
    constexpr operator float() const { return value_; }
    operator std::int16_t() const = delete;  // narrowing needs a rule

private:
    float value_;
};

class Double {
public:
    constexpr Double(double value = 0) : value_(value) {}
    constexpr Double(Integer value) : value_(value.value()) {}
    constexpr Double(Single value) : value_(value.value()) {}
    constexpr double value() const { return value_; }
    constexpr operator double() const { return value_; }
    // Narrowing goes through Single, which checks it.
    operator float() const = delete;
    operator std::int16_t() const = delete;

private:
    double value_;
};

inline Single::Single(const Double& value) : value_(checked::round(value.value())) {}

// The arctangent in radians, in double precision.
inline Double Atn(Double value) { return checked::atn(value.value()); }

std::ostream& operator<<(std::ostream& out, Integer value);
std::ostream& operator<<(std::ostream& out, Single value);
std::ostream& operator<<(std::ostream& out, Double value);

namespace detail {

template <typename T>
concept Number = std::same_as<T, Integer> || std::same_as<T, Single> || std::same_as<T, Double>;

inline Integer lift(Integer v) { return v; }
inline Single lift(Single v) { return v; }
inline Double lift(Double v) { return v; }
inline Integer lift(std::int16_t v) { return v; }
inline Integer lift(int v) { return checked::integer(v); }
inline Single lift(float v) { return v; }
inline Double lift(double v) { return v; }

template <typename T>
concept Operand = requires(T v) { lift(v); };

// One of the two is the runtime's number; the other may be a plain one.
template <typename A, typename B>
concept Operands = Operand<A> && Operand<B> && (Number<A> || Number<B>);

template <typename T>
constexpr int rank = std::same_as<T, Integer> ? 0 : std::same_as<T, Single> ? 1 : 2;

// The type both operands are taken to.
template <typename T>
using Lifted = decltype(lift(std::declval<T>()));

template <typename A, typename B>
using Wider = std::conditional_t<(rank<Lifted<A>> >= rank<Lifted<B>>), Lifted<A>, Lifted<B>>;

inline Integer apply(checked::Op op, Integer a, Integer b) { return checked::integer(op, a, b); }
inline Single apply(checked::Op op, Single a, Single b) { return checked::single(op, a, b); }
inline Double apply(checked::Op op, Double a, Double b) { return checked::real(op, a, b); }

template <typename W, typename A, typename B>
W apply(checked::Op op, A a, B b)
{
    return apply(op, W(lift(a)), W(lift(b)));
}

}  // namespace detail

template <typename A, typename B>
    requires detail::Operands<A, B>
auto operator+(A a, B b)
{
    return detail::apply<detail::Wider<A, B>>(checked::Op::Add, a, b);
}

template <typename A, typename B>
    requires detail::Operands<A, B>
auto operator-(A a, B b)
{
    return detail::apply<detail::Wider<A, B>>(checked::Op::Subtract, a, b);
}

template <typename A, typename B>
    requires detail::Operands<A, B>
auto operator*(A a, B b)
{
    return detail::apply<detail::Wider<A, B>>(checked::Op::Multiply, a, b);
}

// Division is never an integer division: two Integers give a Double.
template <typename A, typename B>
    requires detail::Operands<A, B>
auto operator/(A a, B b)
{
    using W = detail::Wider<A, B>;
    using Q = std::conditional_t<std::same_as<W, Integer>, Double, W>;
    return detail::apply<Q>(checked::Op::Divide, a, b);
}

template <typename A, typename B>
    requires detail::Operands<A, B>
auto operator<=>(A a, B b)
{
    using W = detail::Wider<A, B>;
    return W(detail::lift(a)).value() <=> W(detail::lift(b)).value();
}

template <typename A, typename B>
    requires detail::Operands<A, B>
bool operator==(A a, B b)
{
    using W = detail::Wider<A, B>;
    return W(detail::lift(a)).value() == W(detail::lift(b)).value();
}

}  // namespace forms
