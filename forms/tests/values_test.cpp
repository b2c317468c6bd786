/*
 * Checks the runtime's numeric types, the conversion to 16-bit integers and the text of its
 * errors. Failing operations are wrapped in lambdas and run through errorOf, which reduces the
 * raised error to its code for comparison. Result types are checked at compile time by
 * static_assert, values at run time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <optional>

#include "forms/error.h"
#include "forms/numbers.h"
#include "forms/values.h"
#include "test_support.h"

using namespace forms;

namespace {

// Wraps the fixture of the same name, which also records a test failure when nothing is raised.
ErrorCode errorOf(const std::function<void()>& f)
{
    return fixtures::errorOf(f).code();
}

}  // namespace

// Each row: an operation, and the error it raises (or none).
TEST(Numbers, EveryOperationIsCheckedWhereItHappens)
{
    // Being volatile, the zero is read at run time, so the compiler cannot work out the divisions
    // in advance.
    volatile double zero = 0.0;
    const Double huge = std::numeric_limits<double>::max();
    // The first rows sit on either side of the 16-bit limit: 4 x 8191 is 32764 and fits, 4 x 8192
    // is 32768, one too many.
    const struct {
        const char* name;
        std::function<void()> operation;
        std::optional<ErrorCode> error;
    } rows[] = {
        {"4 x 8191", [] { (void)(4 * Integer(8191)); }, std::nullopt},
        {"4 x 8192", [] { (void)(4 * Integer(8192)); }, ErrorCode::Overflow},
        {"32767 + 1", [] { (void)(Integer(32767) + 1); }, ErrorCode::Overflow},
        {"-32768 - 1", [] { (void)(Integer(-32768) - 1); }, ErrorCode::Overflow},
        {"a literal past 16 bits", [] { (void)(Integer(1) + 40000); }, ErrorCode::Overflow},
        {"1 / 0 in Integers", [] { (void)(1 / Integer(0)); }, ErrorCode::DivisionByZero},
        {"1 / 0.0", [&] { (void)(1 / Double(zero)); }, ErrorCode::DivisionByZero},
        {"1 / 0.0f", [&] { (void)(1 / Single(float(zero))); }, ErrorCode::DivisionByZero},
        {"max x 2", [&] { (void)(huge * 2); }, ErrorCode::Overflow},
        {"0 / 0", [&] { (void)(Double(zero) / zero); }, ErrorCode::InvalidOperation},
        {"1e300 to Single", [] { (void)Single(Double(1e300)); }, ErrorCode::Overflow},
        {"Single 3e38 x 10", [] { (void)(Single(3e38f) * 10); }, ErrorCode::Overflow},
        {"Atn of NaN", [&] { (void)Atn(Double(zero) * std::numeric_limits<double>::infinity()); },
         ErrorCode::InvalidOperation},
    };
    for (const auto& row : rows) {
        // An empty error means the operation must complete without throwing.
        if (row.error)
            EXPECT_EQ(errorOf(row.operation), *row.error) << row.name;
        else
            EXPECT_NO_THROW(row.operation()) << row.name;
    }
}

TEST(Numbers, MixedOperationsWorkInTheWiderTypeAndIntegerQuotientsAreDouble)
{
    static_assert(std::same_as<decltype(Integer(1) + 1), Integer>);
    static_assert(std::same_as<decltype(Integer(1) / Integer(3)), Double>);
    static_assert(std::same_as<decltype(Single(1) * 4), Single>);
    static_assert(std::same_as<decltype(Single(1) - 0.25), Double>);
    static_assert(std::same_as<decltype(Single(1) / 2), Single>);
    EXPECT_EQ((1 / Integer(3)).value(), 1.0 / 3);
    EXPECT_EQ((Single(1) / 3).value(), 1.0f / 3);
    // The literal 0.25 is a double, so the subtraction is done in Double and rounded to Single
    // once, at the end; the expected value takes the same steps.
    EXPECT_EQ(Single(Single(0.1f) - 0.25).value(), float(double(0.1f) - 0.25));
    EXPECT_EQ(Atn(1).value(), std::atan(1.0));
    EXPECT_TRUE(Single(500) > 1 && Integer(2) < 50 && Single(1) == 1);
}

TEST(Numbers, AFaultBeforeTheOperationIsNotItsFault)
{
    volatile double zero = 0.0;
    // A plain division by zero throws nothing but can leave the processor's floating-point
    // exception flag set. The checked multiplication that follows must not report that earlier
    // fault as its own.
    volatile double ignored = 1.0 / zero;
    (void)ignored;
    EXPECT_NO_THROW((void)(Double(2) * 3));
}

TEST(Int16Conversion, RoundsHalfToEven)
{
    // Ties go to the even neighbour, so 5984.5 goes down and 5985.5 goes up. The range applies
    // after rounding: 32767.4 still fits.
    const struct {
        double in;
        std::int16_t out;
    } rows[] = {{5984.5, 5984}, {5985.5, 5986}, {0.5, 0}, {1.5, 2}, {-2.5, -2}, {5985.4, 5985},
                {32767.4, 32767}};
    for (const auto& row : rows)
        EXPECT_EQ(toInt16(row.in), row.out) << row.in;
    // This tie rounds to the even 32768, which is past the largest 16-bit value.
    EXPECT_EQ(errorOf([] { toInt16(32767.5); }), ErrorCode::Overflow);
    EXPECT_EQ(errorOf([] { toInt16(std::nan("")); }), ErrorCode::Overflow);
}

TEST(RuntimeErrorMessage, NamesTheReasonAndTheSubject)
{
    const RuntimeError error(ErrorCode::FileNotFound, "x:\\b.bmp (/tmp/b.bmp)");
    // The message is the reason for the code, a colon and the subject, which is kept unchanged,
    // brackets included.
    EXPECT_STREQ(error.what(), "file not found: x:\\b.bmp (/tmp/b.bmp)");
    EXPECT_EQ(error.subject(), "x:\\b.bmp (/tmp/b.bmp)");
}
