#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "forms/error.h"
#include "forms/values.h"
#include "test_support.h"

using namespace forms;

namespace {

ErrorCode errorOf(const std::function<void()>& f)
{
    return fixtures::errorOf(f).code();
}

}  // namespace

TEST(Int16Arithmetic, StaysExactInsideTheRangeAndRaisesOverflowOutside)
{
    EXPECT_EQ(mul16(4, 8191), 32764);
    EXPECT_EQ(add16(32766, 1), 32767);
    EXPECT_EQ(sub16(-32767, 1), -32768);
    EXPECT_EQ(errorOf([] { mul16(4, 8192); }), ErrorCode::Overflow);
    EXPECT_EQ(errorOf([] { add16(32767, 1); }), ErrorCode::Overflow);
    EXPECT_EQ(errorOf([] { sub16(-32768, 1); }), ErrorCode::Overflow);
}

TEST(Int16Conversion, RoundsHalfToEven)
{
    const struct {
        double in;
        std::int16_t out;
    } rows[] = {{5984.5, 5984}, {5985.5, 5986}, {0.5, 0}, {1.5, 2}, {-2.5, -2}, {5985.4, 5985},
                {32767.4, 32767}};
    for (const auto& row : rows)
        EXPECT_EQ(toInt16(row.in), row.out) << row.in;
    EXPECT_EQ(errorOf([] { toInt16(32767.5); }), ErrorCode::Overflow);
    EXPECT_EQ(errorOf([] { toInt16(std::nan("")); }), ErrorCode::Overflow);
}

TEST(FloatCheck, TurnsEachFloatingPointFaultIntoItsError)
{
    volatile double zero = 0.0;
    volatile double huge = std::numeric_limits<double>::max();
    EXPECT_EQ(errorOf([&] { checkedFloat("q", [&] { return 1.0 / zero; }); }), ErrorCode::DivisionByZero);
    EXPECT_EQ(errorOf([&] { checkedFloat("p", [&] { return huge * 2; }); }), ErrorCode::Overflow);
    EXPECT_EQ(errorOf([&] { checkedFloat("i", [&] { return zero / zero; }); }), ErrorCode::InvalidOperation);
    EXPECT_DOUBLE_EQ(checkedFloat("ok", [&] { return 1.0 / (zero + 4); }), 0.25);
}

TEST(FloatCheck, IgnoresFaultsFromBeforeTheCalculation)
{
    volatile double zero = 0.0;
    volatile double ignored = 1.0 / zero;
    (void)ignored;
    EXPECT_NO_THROW(checkedFloat("fresh", [] { return 2.0; }));
}

TEST(RuntimeErrorMessage, NamesTheReasonAndTheSubject)
{
    const RuntimeError error(ErrorCode::FileNotFound, "x:\\b.bmp (/tmp/b.bmp)");
    EXPECT_STREQ(error.what(), "file not found: x:\\b.bmp (/tmp/b.bmp)");
    EXPECT_EQ(error.subject(), "x:\\b.bmp (/tmp/b.bmp)");
}
