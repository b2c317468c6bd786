/*
 * Feeds byte strings to ItemReader through an in-memory stream and compares the items that come
 * out, by value and by count. One parameterised test covers the syntax, one checks that the line
 * layout does not change the items, and one checks the size bounds on both sides. They all go
 * through readAll, which drains the reader, so an error on a late item surfaces there as an
 * exception.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "forms/error.h"
#include "forms/textinput.h"

using namespace forms;

namespace {

// The loop ends when next() gives nothing. An empty item between commas still counts as an item:
// "1,,2" has to yield three.
std::vector<Variant> readAll(const std::string& bytes)
{
    std::istringstream in(bytes);
    ItemReader reader(in);
    std::vector<Variant> items;
    while (auto item = reader.next())
        items.push_back(*item);
    return items;
}

using V = std::vector<Variant>;
using S = std::string;
using I = std::int16_t;

struct Case {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string input;
    std::vector<Variant> items;
};

}  // namespace

class ItemSyntax : public ::testing::TestWithParam<Case> {};

TEST_P(ItemSyntax, ReadsTheItems)
{
    const auto items = readAll(GetParam().input);
    // Stops here on a differing count, since the loop below indexes both lists by the same i.
    ASSERT_EQ(items.size(), GetParam().items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i], GetParam().items[i]) << "item " << i << ": " << describe(items[i]);
}

// Two commas in a row make an Empty item, but a line break after a comma does not: "1,\n2" is two
// items. Whole numbers up to 32767 are expected as 16-bit integers, while 32768 becomes a double.
// Quoted digits stay text, and Cyrillic must come out as UTF-8 from either encoding.
INSTANTIATE_TEST_SUITE_P(
    Items, ItemSyntax,
    ::testing::Values(
        Case{"commas_and_lines", "1,2\n3,4\n", V{I(1), I(2), I(3), I(4)}},
        Case{"crlf", "1,2\r\n3\r\n", V{I(1), I(2), I(3)}},
        Case{"bare_cr", "1,2\r3,4\r5\r", V{I(1), I(2), I(3), I(4), I(5)}},
        Case{"mixed_line_ends", "1\r2\n3\r\n4\n\r5", V{I(1), I(2), I(3), I(4), I(5)}},
        Case{"quoted_then_cr", "\"a\"\r\"b\"\r7", V{S("a"), S("b"), I(7)}},
        Case{"blanks_before_items", "  1,\t 2 ,  3", V{I(1), I(2), I(3)}},
        Case{"blank_lines_skipped", "\n\n1\n\n\n2\n", V{I(1), I(2)}},
        Case{"comma_then_line_break", "1,\n2", V{I(1), I(2)}},
        Case{"empty_between_commas", "1,,2", V{I(1), Empty{}, I(2)}},
        Case{"numbers", "-7, 32767, 32768, 2.5, -1e3, .5, +4",
             V{I(-7), I(32767), 32768.0, 2.5, -1000.0, 0.5, I(4)}},
        Case{"text", "abc, a b c ,7x", V{S("abc"), S("a b c"), S("7x")}},
        Case{"quoted_text_with_commas", "\"a, b\",2\n\"12\"", V{S("a, b"), I(2), S("12")}},
        Case{"not_numbers", "inf, nan, -, 1-2", V{S("inf"), S("nan"), S("-"), S("1-2")}},
        Case{"utf8_with_bom", "\xef\xbb\xbf" "озеро,5", V{S("озеро"), I(5)}},
        Case{"windows_1251", "\xee\xe7\xe5\xf0\xee,\xa8", V{S("озеро"), S("Ё")}},
        Case{"no_final_line_break", "1\n2", V{I(1), I(2)}},
        Case{"empty_input", "", V{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItemSpread, SameItemsWhateverTheirSpreadOverLines)
{
    std::string rows, column, line, rowsCr;
    for (int i = 0; i < 1600; ++i) {
        // Every 40th item ends a line, giving 40 lines of 40 items.
        rows += std::to_string(i % 97) + (i % 40 == 39 ? "\n" : ",");
        rowsCr += std::to_string(i % 97) + (i % 40 == 39 ? "\r" : ",");
        column += std::to_string(i % 97) + "\n";
        // The last item gets no comma, so the text ends with the item itself.
        line += std::to_string(i % 97) + (i < 1599 ? "," : "");
    }
    const auto expected = readAll(rows);
    ASSERT_EQ(expected.size(), 1600u);
    EXPECT_EQ(readAll(column), expected);
    EXPECT_EQ(readAll(line), expected);
    EXPECT_EQ(readAll(rowsCr), expected);
}

TEST(ItemBounds, AnItemOrAStretchOfPaddingPastOneMebibyteIsAnError)
{
    const std::size_t limit = ItemReader::maxItemBytes;
    // At the bound, items still read: the bound is on what no real file holds.
    EXPECT_EQ(readAll("1," + std::string(limit - 1, 'a')).size(), 2u);
    EXPECT_EQ(readAll(std::string(limit, '\n') + "1").size(), 1u);

    // Padding counts as one stretch whatever it is made of: in "blanks", neither the spaces nor
    // the carriage returns pass the limit alone, but together they exceed it by two bytes.
    const struct {
        const char* name;
        std::string input;
        const char* message;
    } cases[] = {
        {"long_item", "1,2," + std::string(limit + 1, 'a'), "item 3 is longer than 1 MiB"},
        {"nul_bytes", std::string(limit + 1, '\0'), "item 1 is longer than 1 MiB"},
        {"long_quoted", "\"" + std::string(limit + 1, 'a') + "\"", "item 1 is longer than 1 MiB"},
        {"junk_after_quote", "\"a\"" + std::string(limit + 1, 'b'), "item 1 is longer than 1 MiB"},
        {"newlines", "1\n" + std::string(limit + 1, '\n') + "2", "before item 2"},
        {"blanks", std::string(limit / 2 + 1, ' ') + std::string(limit / 2 + 1, '\r'), "before item 1"},
        // Every item under the bound, all of them together far past it.
        {"many_long_items", [&] {
             std::string all;
             // Each round adds exactly the limit, comma included, so 70 rounds make 70 MiB against
             // the total of 64 MiB.
             for (int i = 0; i < 70; ++i)
                 all += std::string(limit - 1, 'a') + ",";
             return all;
         }(), "take more than 64 MiB"},
    };
    for (const auto& c : cases) {
        try {
            readAll(c.input);
            ADD_FAILURE() << c.name << " was read";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), ErrorCode::ItemTooLong) << c.name;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}
