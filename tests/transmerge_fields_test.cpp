// The shared reading and writing of the numeric fields that transmerge's
// files hold, against references computed another way: the C library's
// correctly rounded reading and digits.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/text.h"
#include "number_reference.h"
#include "transmerge/fields.h"

namespace {

using common::RealClass;

// Twenty-five significant digits tell neighbouring values apart even where long double has a
// 64-bit mantissa, for which 21 are enough, so a failure by one last bit shows in the message.
std::string describe(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.25Lg", value);
  return text;
}

// A text that reads: the value strtold gives, the sign of zero included.
void expectReadAsStrtold(const std::string& text) {
  // Starts at a value that few of the texts hold, so a reader that reports success without storing
  // anything is caught.
  long double value = 1;
  // A failed ASSERT leaves just this helper, not the test that called it, so a caller's loop goes
  // on with its next text.
  ASSERT_TRUE(transmerge::readReal(text, value)) << "«" << text << "»";
  const long double expected = std::strtold(text.c_str(), nullptr);
  // Zero and minus zero compare equal with ==, so the sign bits are compared as well.
  ASSERT_TRUE(value == expected && std::signbit(value) == std::signbit(expected))
      << "«" << text << "» " << describe(value) << " against " << describe(expected);
}

// Leading zeros can occur, and a count of 0 gives an empty text.
std::string digits(std::mt19937_64& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
  return text;
}

// Well-formed texts in the forms the fields hold and around them: blanks in
// front, signs, up to 22 digits with or without a point, now and then an
// exponent.
std::string randomNumberText(std::mt19937_64& random) {
  std::string text(random() % 3, ' ');
  // Of the four outcomes 0 and 3 add no sign, so about half of the texts are unsigned.
  const int sign = static_cast<int>(random() % 4);
  if (sign == 1) text += '-';
  if (sign == 2) text += '+';
  const int whole = 1 + static_cast<int>(random() % 11);
  text += digits(random, whole);
  if (random() % 4 != 0) {
    text += '.';
    // The fraction takes what the whole part leaves of 22 digits: after 11 whole digits it has 0
    // to 11. With 0 the text ends in its point, as "12." does, and must still read.
    text += digits(random, static_cast<int>(random() % (23 - whole)));
  }
  // The exponents run from -40 to 39. A positive one is written without a sign, as "E5".
  if (random() % 8 == 0) text += "E" + std::to_string(static_cast<int>(random() % 80) - 40);
  return text;
}

TEST(TransmergeFields, RealsReadAsCorrectlyRoundedValues) {
  // Nineteen nines still fit an unsigned 64-bit integer and twenty do not. 18446744073709551615 is
  // the largest that fits, and 1844674407370955161.5 has the same digits with a point among them.
  // The last text is long through its leading zeros alone. The two values near 3.4E38 lie on
  // either side of the float limit, which must not matter to a long double.
  for (const char* text : {"0", "-0", "-0.000", "   .000", "0.5", ".5", "12.5", "1e3", "9999999999999999999",
                           "99999999999999999999", "0.0000000000000000001", "1844674407370955161.5",
                           "18446744073709551615", "3.4028235E38", "3.4028236e38", "00000000000000000000012.5"}) {
    expectReadAsStrtold(text);
  }
  // The seed is fixed and the generator's sequence is set by the standard, so a failing text comes
  // back on the next run. An added or removed draw changes the texts after it.
  std::mt19937_64 random(11);
  for (int i = 0; i < 400000; ++i) expectReadAsStrtold(randomNumberText(random));
  // Nineteen-digit mantissas, where the division rounds in most cases.
  for (int i = 0; i < 200000; ++i) {
    // The sum lies from 10^18 to 10^19 - 1, so it has exactly nineteen digits and stays below
    // 2^64.
    const std::string mantissa = std::to_string(1000000000000000000ull + random() % 9000000000000000000ull);
    // Position 0 puts the point before the first digit and 19 puts it after the last, where
    // substr(19) is valid and empty.
    const std::size_t point = random() % 20;
    expectReadAsStrtold(mantissa.substr(0, point) + "." + mantissa.substr(point));
  }
}

TEST(TransmergeFields, RealsThatDoNotReadAndTheirSpecialForms) {
  // A lone point reads as zero, with its sign kept, while a lone sign or a blank does not read.
  // Blanks may stand in front but a tab may not, and nothing may follow the number. The exponent
  // may be hexadecimal: in "1E$1F" it is 31. "1e4999" is refused because it passes the range of an
  // 80-bit long double. Where `ok` is false, `value` is not looked at.
  const struct {
    const char* text;
    bool ok;
    long double value;
  } cases[] = {{"", false, 0},      {" ", false, 0},        {".", true, 0},         {"-.", true, -0.0L},
               {"+.", true, 0},     {"-", false, 0},        {"+", false, 0},        {"12.5 ", false, 0},
               {"1,5", false, 0},   {"1.5D+03", false, 0},  {"\t1", false, 0},      {"1E$1F", true, 1e31L},
               {"1.2.3", false, 0}, {"1e", false, 0},       {"1e4999", false, 0},   {"12x", false, 0}};
  for (const auto& c : cases) {
    long double value = 7;
    EXPECT_EQ(transmerge::readReal(c.text, value), c.ok) << "«" << c.text << "»";
    if (c.ok) {
      EXPECT_TRUE(value == c.value && std::signbit(value) == std::signbit(c.value)) << "«" << c.text << "»";
    }
  }
}

// A 32-bit field read from a text: what storing the real's reading gives,
// bit for bit, and whether the text reads.
void expectStoredAsRealReading(const std::string& text) {
  long double real = 0;
  const bool realOk = transmerge::readReal(text, real);
  // The expected float is rounded twice, from the text to long double and from there to float. A
  // reading rounded straight from decimal to float could differ in the last bit on rare texts and
  // would fail here.
  const float expected = static_cast<float>(real);
  float stored = 7;
  ASSERT_EQ(transmerge::readStoredReal(text, stored), realOk) << "«" << text << "»";
  // The bytes are compared for refused texts too: `stored` must then hold the float of whatever
  // readReal left in `real`, which began as 0, and not its own starting 7. Comparing bytes also
  // tells -0 from 0.
  ASSERT_EQ(std::memcmp(&stored, &expected, sizeof stored), 0) << "«" << text << "» " << stored << " against " << expected;
}

TEST(TransmergeFields, StoredRealsReadPlainIntegersExactly) {
  // Above 2^24 floats are two apart, so odd integers are ties that go to the even mantissa:
  // 16777217 becomes 16777216 and -16777219 becomes -16777220. 2147483648 is one more than a
  // 32-bit signed integer holds.
  for (const char* text : {"0", "-0", "+0", "-000", "007", "+7", "-7", "123", "999999999", "-999999999",
                           "16777217", "-16777219", "1000000000", "2147483648", "12.", "12.0", "-0.0", ".5", "",
                           "-", "+", "12 ", " 12", "1e3", "$1F", "1,5", "--1", "99999999999999999999"}) {
    expectStoredAsRealReading(text);
  }
  std::mt19937_64 random(15);
  for (int i = 0; i < 200000; ++i) {
    const int sign = static_cast<int>(random() % 4);
    std::string text = sign == 1 ? "-" : sign == 2 ? "+" : "";
    // Up to eleven digits, so that some integers pass the 32-bit range and the nine digits that
    // are sure to fit it.
    text += digits(random, 1 + static_cast<int>(random() % 11));
    expectStoredAsRealReading(text);
    expectStoredAsRealReading(randomNumberText(random));
  }
}

// A classification value column read at once: the float that the reading
// of its text gives, and the test of its first character, or no answer.
void expectThreeDecimalColumnAsItsReading(const std::string& columns) {
  float stored = 7;
  bool leadingDigit = false;
  // A refusal ends the check without a failure. A caller that needs the column to be accepted has
  // to assert that itself.
  if (!transmerge::readStoredThreeDecimalColumn(columns, stored, leadingDigit)) return;
  std::string text(common::trimLeadingBlanksView(columns));
  // With the zero put in front, the character test below treats ".500" like "0.500".
  if (text[0] == '.') text.insert(0, "0");
  long double real = 0;
  ASSERT_TRUE(transmerge::readReal(text, real)) << "«" << columns << "»";
  const float expected = static_cast<float>(real);
  ASSERT_EQ(std::memcmp(&stored, &expected, sizeof stored), 0) << "«" << columns << "» " << stored << " against " << expected;
  // The flag is about the first character, not the size of the value: "00001.999" gives false
  // although it is above 1, and "9.999" gives true.
  ASSERT_EQ(leadingDigit, text[0] != '0') << "«" << columns << "»";
}

TEST(TransmergeFields, ThreeDecimalColumnsReadAsTheirTexts) {
  // Ties of two floats (exact at 2^21 and above), the ends of the range,
  // leading zeros.
  for (const char* columns : {"        .000", "        .001", "       0.000", "    0000.500", "99999999.999",
                              "       1.000", "   16777.217", "16777217.000", "16777219.000", " 8388608.500",
                              " 4194304.250", " 4194304.750", " 2097152.125", " 2097152.375", "33554434.000",
                              "   00001.999", "       9.999"}) {
    float stored = 7;
    bool leadingDigit = false;
    // Acceptance is asserted here because the helper would let a refusal pass. Among the ties,
    // 2097152.375 lies midway between the floats ending in .25 and .5 and goes to .5, whose
    // mantissa is even.
    ASSERT_TRUE(transmerge::readStoredThreeDecimalColumn(columns, stored, leadingDigit)) << "«" << columns << "»";
    expectThreeDecimalColumnAsItsReading(columns);
  }
  // Other texts are left to the general reading.
  for (const char* columns : {"", "   12.345", "    12.345  ", "  -12345.678", "  +12345.678", "  12 45.678",
                              "12345678.12 ", "123456789.12", "   12345,678", "   12345.6x8", "   1e345.678",
                              "            ", "   12345.678 "}) {
    float stored = 7;
    bool leadingDigit = false;
    // The accepted form is twelve characters with the point in the ninth place, digits right up to
    // it and three after it. These texts break it by their length, a sign, a blank inside or
    // behind, a shifted point or a foreign character.
    ASSERT_FALSE(transmerge::readStoredThreeDecimalColumn(columns, stored, leadingDigit)) << "«" << columns << "»";
  }
  std::mt19937_64 random(18);
  for (int i = 0; i < 300000; ++i) {
    const int whole = static_cast<int>(random() % 9);
    // Eight places before the point, blanks first, keep the column twelve wide for any count of
    // whole digits. With none the point follows eight blanks.
    std::string columns = std::string(8 - whole, ' ') + digits(random, whole) + "." + digits(random, 3);
    expectThreeDecimalColumnAsItsReading(columns);
  }
}

TEST(TransmergeFields, WholeFormIsTheFixedFormWithoutDecimals) {
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.5f, 999999.0f, 1999999872.0f, 2.0e9f,
                               -2.1e9f, 3e10f, 16777217.0f, FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, INFINITY, -INFINITY, NAN};
  std::mt19937_64 random(16);
  for (int i = 0; i < 200000; ++i) {
    // Integers from -2000000000 to 1999999999, rounded to the nearest float.
    values.push_back(static_cast<float>(static_cast<int64_t>(random() % 4000000000ull) - 2000000000LL));
    const uint32_t bits = static_cast<uint32_t>(random());
    float value;
    // Copying the bytes turns any bit pattern into a float, so subnormals, infinities and NaNs
    // come up as well.
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
  }
  for (const float value : values) {
    for (const int width : {0, 6, 13}) {
      char expected[common::fieldRoom(64)];
      // The two calls differ in the type of the value alone, long double here and float below, and
      // must write the same characters. Both return the end of the text, and the strings are built
      // from that range without counting on a terminator.
      char* expectedEnd = common::putFixed(expected, static_cast<long double>(value), width, 0, RealClass::Extended);
      char written[common::fieldRoom(64)];
      char* end = common::putFixed(written, value, width, 0, RealClass::Extended);
      ASSERT_EQ(std::string(written, end), std::string(expected, expectedEnd)) << describe(value) << " width " << width;
    }
  }
}

TEST(TransmergeFields, IntegersRead) {
  // The range is not symmetric: -2147483648 reads and 2147483648 does not. "$" starts hexadecimal
  // digits and the sign stands before it, so "-$10" is -16. A point is refused even when the value
  // is whole, as in "4.0".
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"", false, 0},           {"-", false, 0},         {"+", false, 0},
               {"0", true, 0},           {"-0", true, 0},         {"+7", true, 7},
               {"42 ", false, 0},        {" 42", true, 42},       {"$1F", true, 31},
               {"-$10", true, -16},      {"4.0", false, 0},       {"999999999", true, 999999999},
               {"1000000000", true, 1000000000}, {"2147483647", true, INT32_MAX}, {"2147483648", false, 0},
               {"-2147483648", true, INT32_MIN}, {"-2147483649", false, 0}, {"0000000001", true, 1},
               {"12a", false, 0},        {"\t3", false, 0},       {"--1", false, 0}};
  for (const auto& c : cases) {
    int32_t value = 7;
    EXPECT_EQ(transmerge::readInteger(c.text, value), c.ok) << "«" << c.text << "»";
    if (c.ok) {
      EXPECT_EQ(value, c.value) << "«" << c.text << "»";
    }
  }
  std::mt19937_64 random(12);
  for (int i = 0; i < 200000; ++i) {
    // The numbers stay within the 32-bit range, so each text must read.
    const long long number = static_cast<long long>(random() % 4000000000ull) - 2000000000LL;
    // The plus is kept from negative numbers, whose text already has a sign.
    const std::string text = (random() % 4 == 0 && number >= 0 ? "+" : "") + std::to_string(number);
    int32_t value = 0;
    ASSERT_TRUE(transmerge::readInteger(text, value)) << text;
    ASSERT_EQ(value, number) << text;
  }
}

// Columns read at once by the shared right-aligned digits reader give what
// trimming the blanks and reading the rest gives; the reader takes exactly
// the texts of at most 8 characters that are blanks and then digits.
TEST(TransmergeFields, IntegerColumnsReadAsTheirTrimmedTexts) {
  // The blank is listed twice to come up more often. "/" and ":" are the neighbours of the digits
  // in ASCII, and '\xb0' is "0" with the high bit set, which a digit test that drops that bit
  // would take. The array has no added terminator, so sizeof counts just the listed bytes.
  const char kBytes[] = {' ', ' ', '0', '1', '5', '9', '+', '-', '/', ':', '.', '$', 'F', '\0', '\x7f', '\xb0', '\xf9', '\xfa', '\xff'};
  std::mt19937_64 random(31);
  for (int i = 0; i < 400000; ++i) {
    std::string line;
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) {
      // About a third each of listed bytes, blanks and digits, so that plain columns and spoiled
      // ones both come up often.
      line += random() % 3 == 0 ? kBytes[random() % sizeof kBytes] : random() % 2 ? ' ' : static_cast<char>('0' + random() % 10);
    }
    const int first = 1 + static_cast<int>(random() % 3);
    // Fields are 1 to 9 columns wide, one more than the digits reader takes, and may reach past
    // the end of the line: a line of 2 characters can be asked for columns 3 to 5.
    const int last = first + static_cast<int>(random() % 9);
    const std::string_view field = transmerge::columnView(line, first, last);
    const std::string_view trimmed = transmerge::fieldView(line, first, last);

    int32_t expected = 7;
    // The reading of the trimmed text is the reference. The field reader must agree on refusal
    // too, but its value is compared just when the text reads.
    const bool expectedOk = transmerge::readInteger(trimmed, expected);
    int32_t value = 7;
    ASSERT_EQ(transmerge::readIntegerField(line, first, last, value), expectedOk) << "«" << line << "»";
    if (expectedOk) {
      ASSERT_EQ(value, expected) << "«" << line << "»";
    }

    float expectedStored = 7;
    const bool storedOk = transmerge::readStoredReal(trimmed, expectedStored);
    float stored = 7;
    ASSERT_EQ(transmerge::readStoredRealField(line, first, last, stored), storedOk) << "«" << line << "»";
    // Unlike the integer, the stored real is compared after a refusal as well, so both readers
    // must leave the same bits.
    ASSERT_EQ(std::memcmp(&stored, &expectedStored, sizeof stored), 0) << "«" << line << "»";

    // The length is that of the untrimmed field, as the padding counts towards the 8 characters.
    // Eight digits give at most 99999999, which fits 32 bits, so `expected` holds a real reading
    // whenever `plain` is true.
    const bool plain = field.size() <= 8 && !trimmed.empty() &&
                       trimmed.find_first_not_of("0123456789") == std::string_view::npos;
    int32_t digitsValue = 7;
    ASSERT_EQ(common::parseBlankPaddedDigits(field, digitsValue), plain) << "«" << field << "»";
    if (plain) {
      ASSERT_EQ(digitsValue, expected) << "«" << field << "»";
    }
  }
  for (const char* text : {"0", "       0", "99999999", "12345678", " 1234567", "00000001", "1"}) {
    int32_t value = 7;
    ASSERT_TRUE(common::parseBlankPaddedDigits(text, value)) << text;
    ASSERT_EQ(value, std::stoi(text)) << text;
  }
  // Blanks alone, nine digits, signs, and a blank behind or between digits are all refused, as is
  // '\xb1', the digit "1" with its high bit set.
  for (const char* text : {"", " ", "        ", "123456789", "  -1", "+1", "1 ", "1 2", "12a", "\xb1"}) {
    int32_t value = 7;
    EXPECT_FALSE(common::parseBlankPaddedDigits(text, value)) << "«" << text << "»";
  }
}

// The fixed form of a value below 10^36 (larger ones take the scientific
// form), padded to `width`.
std::string expectedFixed(long double value, int width, int decimals) {
  const std::string text = test::fixedFromPrintf(value, decimals);
  // A text wider than `width` is kept whole. The size is cast to int so that the comparison is not
  // made unsigned.
  return width > static_cast<int>(text.size()) ? std::string(width - text.size(), ' ') + text : text;
}

// appendFixed and putFixed, each behind a character that must stay.
void expectFixed(long double value, int width, int decimals, const std::string& expected) {
  std::string appended = "$";
  common::appendFixed(appended, value, width, decimals, RealClass::Extended);
  ASSERT_EQ(appended, "$" + expected) << describe(value) << " width " << width << " decimals " << decimals;
  // One character more than the field's room, for the "$" in front.
  char buffer[common::fieldRoom(64) + 1];
  buffer[0] = '$';
  char* end = common::putFixed(buffer + 1, value, width, decimals, RealClass::Extended);
  ASSERT_EQ(std::string(buffer, end), "$" + expected) << describe(value);
}

TEST(TransmergeFields, FixedFormOfFloatsAndHalves) {
  // 0.0005f lies just above half a thousandth and 0.00049999997f just below it, so at three
  // decimals they round apart. 0.9995f and 9.9995f are near a carry into the whole digits.
  const float specials[] = {0.0f, -0.0f, 0.5f, 2.5f, -2.5f, 0.0625f, 0.0005f, 0.00049999997f, 0.9995f, 9.9995f,
                            1234.5f, 0.25f, 0.125f, 1e14f, 9.99999e14f, 1e15f, 3e16f, 1e30f, -9.9e35f,
                            FLT_MIN, FLT_TRUE_MIN, 16777216.0f, 131071.9921875f};
  for (const float value : specials) {
    for (int decimals = 0; decimals <= 3; ++decimals) expectFixed(value, 12, decimals, expectedFixed(value, 12, decimals));
  }
  const struct {
    long double value;
    int width;
    const char* expected;
  } beyond[] = {{INFINITY, 6, "   INF"}, {-INFINITY, 6, "  -INF"}, {NAN, 4, " NAN"},
                {FLT_MAX, 12, " 3.40282346638528860E+0038"}, {-FLT_MAX, 0, "-3.40282346638528860E+0038"}};
  // The scientific form shows 17 decimals although 3 are asked for, and is not cut to the width of
  // 12. The blank before the positive value stands in the place of the sign, not as padding.
  for (const auto& c : beyond) expectFixed(c.value, c.width, 3, c.expected);

  std::mt19937_64 random(13);
  for (int i = 0; i < 300000; ++i) {
    // Every bit pattern below 10^36: all exponents and the subnormals.
    const uint32_t bits = static_cast<uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    // Infinities, NaNs and values from 10^36 up do not take the fixed form that expectedFixed
    // builds.
    if (!std::isfinite(value) || std::fabs(value) >= 1e36f) continue;
    const int width = static_cast<int>(random() % 14);
    const int decimals = static_cast<int>(random() % 4);
    expectFixed(value, width, decimals, expectedFixed(value, width, decimals));
  }
  for (int i = 0; i < 300000; ++i) {
    // Values as the fields hold them, on and around the rounding ties.
    const long long thousandths = static_cast<long long>(random() % 200000000) - 100000000;
    // Half a thousandth past a whole count, then the nearest float. Some ties stay exact: 62 gives
    // 62.5 / 1000 = 0.0625, midway between 0.062 and 0.063.
    const float near = static_cast<float>((thousandths + 0.5L) / 1000.0L);
    // Both arguments are floats, so the step is one float. With a double among them the step would
    // be far smaller and lost in the conversion back.
    const float stepped = std::nextafter(near, (random() % 2) ? INFINITY : -INFINITY);
    expectFixed(near, 12, 3, expectedFixed(near, 12, 3));
    expectFixed(stepped, 12, 3, expectedFixed(stepped, 12, 3));
    // J from 2J+1 - 1, and strengths of whole halves.
    const long double halves = static_cast<long double>(static_cast<long long>(random() >> (random() % 64)) / 2) / 2;
    // The first division by 2 is between integers and the second is not, so the value is a whole
    // or a half: 7 gives 3 and then 1.5. One decimal shows it without rounding.
    expectFixed(halves, 4, 1, expectedFixed(halves, 4, 1));
    // Adding 0.5 makes a tie at zero decimals while the sum is below 2^23. Beyond that floats have
    // no halves and the sum is whole.
    expectFixed(static_cast<float>(thousandths / 2) + 0.5f, 6, 0, expectedFixed(static_cast<float>(thousandths / 2) + 0.5f, 6, 0));
  }
}

TEST(TransmergeFields, IntegersWritten) {
  // LLONG_MIN has no positive counterpart, so a writer that simply negates would overflow on it.
  // 99999 and 100000 sit on either side of the width of 5.
  std::vector<long long> values = {0, 1, -1, 9, 10, -10, 99999, 100000, INT_MAX, INT_MIN, LLONG_MAX, LLONG_MIN};
  std::mt19937_64 random(14);
  // The conversion to signed comes before the shift, so negative numbers stay negative, and the
  // random shift spreads the values over all lengths.
  for (int i = 0; i < 100000; ++i) values.push_back(static_cast<long long>(random()) >> (random() % 64));
  for (const long long value : values) {
    for (const int width : {0, 1, 4, 5, 6, 25}) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%*lld", width, value);
      ASSERT_EQ(common::formatInteger(value, width), expected);
      // The room is for 25, the largest width in the loop above, and has to grow with it.
      char buffer[common::fieldRoom(25)];
      // The string is built after both arguments are evaluated, so putInteger has filled the
      // buffer by the time it is copied.
      ASSERT_EQ(std::string(buffer, common::putInteger(buffer, value, width)), expected);
    }
  }
}

TEST(TransmergeFields, TextsPaddedInFront) {
  // A width below the length pads nothing and cuts nothing, and an empty text gives blanks alone.
  const struct {
    const char* text;
    int width;
    const char* expected;
  } cases[] = {{"-1 (AB) CDE", 13, "  -1 (AB) CDE"}, {"abc", 0, "abc"}, {"abcdef", 4, "abcdef"}, {"", 2, "  "}};
  for (const auto& c : cases) {
    // No text or width in the cases passes 13, and a longer case needs more room here.
    char buffer[common::fieldRoom(13)];
    EXPECT_EQ(std::string(buffer, common::putText(buffer, c.text, c.width)), c.expected);
  }
}

}  // namespace
