// Each floating-point operation is one calculation between a cleared and a
// tested status. The operands are read and the result written through
// volatile objects, so the compiler keeps the arithmetic between the two.
#include "forms/numbers.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>

#include "core/translation.h"
#include "forms/error.h"

namespace forms::checked {

namespace {

// max_digits10 tells neighbouring values apart in the message: 9 digits for a float, 17 for a
// double. For int it is 0, which does no harm, as precision does not affect integers.
template <typename T>
std::string describe(Op op, T a, T b)
{
    std::ostringstream text;
    text.precision(std::numeric_limits<T>::max_digits10);
    text << a << ' ' << char(op) << ' ' << b;
    return text.str();
}

std::string sixteenBits(const std::string& calculation)
{
    return translatedText(QT_TRANSLATE_NOOP("forms", "16-bit integer %1"), calculation);
}

void clearStatus() { std::feclearexcept(FE_ALL_EXCEPT); }

// The faults raised since the status was cleared; the status is cleared.
int takeStatus()
{
    // Inexact and underflow are left out on purpose: 1/3 is rounded and a tiny result may become
    // zero without an error.
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    std::feclearexcept(FE_ALL_EXCEPT);
    return raised;
}

// The message is built only for a fault: the operations are on every frame.
template <typename Describe>
void testStatus(Describe&& describeOperation)
{
    // The status is taken before the message is built, so formatting cannot disturb it. A nonzero
    // value holds one of the three flags below, so a fault always throws. 1.0/0.0 is a division by
    // zero, but 0.0/0.0 sets only FE_INVALID and is an invalid operation.
    const int raised = takeStatus();
    if (!raised)
        return;
    const std::string what = describeOperation();
    if (raised & FE_DIVBYZERO)
        raise(ErrorCode::DivisionByZero, what);
    if (raised & FE_OVERFLOW)
        raise(ErrorCode::Overflow, what);
    if (raised & FE_INVALID)
        raise(ErrorCode::InvalidOperation, what);
}

// Only faults of this one operation count: a quiet NaN passed in sets no flag and comes out as
// NaN.
template <typename T>
T calculate(Op op, T a, T b)
{
    clearStatus();
    const volatile T x = a, y = b;
    volatile T result;
    switch (op) {
    case Op::Add: result = x + y; break;
    case Op::Subtract: result = x - y; break;
    case Op::Multiply: result = x * y; break;
    case Op::Divide: result = x / y; break;
    }
    testStatus([&] { return describe(op, a, b); });
    return result;
}

}  // namespace

// Works in int, where even -32768 * -32768 = 1073741824 fits, and checks the range afterwards.
// Division drops the fraction, so -7 / 2 gives -3; -32768 / -1 gives 32768 and raises Overflow.
std::int16_t integer(Op op, std::int16_t a, std::int16_t b)
{
    int result = 0;
    switch (op) {
    case Op::Add: result = a + b; break;
    case Op::Subtract: result = a - b; break;
    case Op::Multiply: result = a * b; break;
    case Op::Divide:
        // Tested first, because dividing an integer by zero is undefined and sets no status to
        // look at later.
        if (b == 0)
            raise(ErrorCode::DivisionByZero, describe(op, int(a), int(b)));
        result = a / b;
        break;
    }
    if (result < std::numeric_limits<std::int16_t>::min() || result > std::numeric_limits<std::int16_t>::max())
        raise(ErrorCode::Overflow, sixteenBits(describe(op, int(a), int(b))));
    return std::int16_t(result);
}

std::int16_t integer(int value)
{
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        raise(ErrorCode::Overflow, sixteenBits(std::to_string(value)));
    return std::int16_t(value);
}

float single(Op op, float a, float b) { return calculate(op, a, b); }
double real(Op op, double a, double b) { return calculate(op, a, b); }

// Narrowing 1e39 overflows and raises; 0.1 merely loses digits and passes.
float round(double value)
{
    clearStatus();
    const volatile double x = value;
    const volatile float result = float(x);
    testStatus(
        [&] { return translatedText(QT_TRANSLATE_NOOP("forms", "single precision of %1"), std::to_string(value)); });
    return result;
}

// An infinite argument is no fault: it gives half of pi.
double atn(double value)
{
    clearStatus();
    const volatile double x = value;
    const volatile double result = std::atan(x);
    testStatus([&] { return translatedText(QT_TRANSLATE_NOOP("forms", "arctangent of %1"), std::to_string(value)); });
    return result;
}

}  // namespace forms::checked

namespace forms {

// These print with the stream's own precision, unlike describe, which sets one.
std::ostream& operator<<(std::ostream& out, Integer value) { return out << value.value(); }
std::ostream& operator<<(std::ostream& out, Single value) { return out << value.value(); }
std::ostream& operator<<(std::ostream& out, Double value) { return out << value.value(); }

}  // namespace forms
