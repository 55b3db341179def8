// The walk over a record's fields in both layouts: where each field and its
// PARVALS value lie, when a record goes on to its next line, its count and
// names, and how its values read.
#include "common/fieldwalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_lines.h"

namespace {

using namespace common::deck;

constexpr double kUnread = -999;

// The same line with another character in column 71.
std::string withMarker(std::string line, char marker) {
  line[70] = marker;
  return line;
}

// Lines of today's decks, as RCN2 writes them.
const std::string kTodayConfig = "Sn7+  4d7          9        00   8867101   5927381 0.00E+001 0.00E+001hf85998585";
const std::string kTodayConfigNext = " 0.00E+001 0.00E+001 0.00E+001    376242";
const std::string kTodaySmall = "B IV  1s9i         3        00 8.99E-062 1.37E-104        00        00hr85998585";
const std::string kTodayCi = "4f3      -f26p     2  -4.15895  -2.81855   0.00005   0.00005   0.00005hr85998585";
const std::string kTodayCi12 = "f5d6d    -f5d7d   12   0.00005   2.48355   1.18225   0.90635   0.84685hr85998585";
const std::string kTodayCi12Next = "   0.11115   0.22225  -0.33335   0.44445   0.55555   0.66665   0.77775";
// A configuration record of 13 parameters in today's layout, values in all
// three forms: whole numbers, with a point, with an exponent.
const std::string kToday13 =
    "Sn7+  4d8         13   3341020 2.25E+001    500001  0.100005 0.00E+001hf85998585";
const std::string kToday13Next =
    "  1.0E-021    123452   -0.5000-1.25e+011        00    999991     1.250";
const std::string kToday13Last = " 3.00E-011";

struct Walked {
  std::vector<double> values;  // kUnread where a value does not read
  std::vector<int> lines;      // the record line each parameter stands on
  std::string flags;
  int restColumn = 0;
};

// Walks a record whose lines are given, as a tool reads them: the next line
// is taken where a field begins one.
Walked walkRecord(const std::vector<std::string>& record, int count,
                  Continuation continuation = Continuation::EverySeven) {
  Walked walked;
  std::size_t line = 0;
  FieldWalk walk(recordKind(record[0]), count, continuation);
  while (walk.next()) {
    if (walk.field().beginsLine) ++line;
    const std::string text = line < record.size() ? record[line] : "";
    walked.values.push_back(walk.value(text).value_or(kUnread));
    walked.lines.push_back(static_cast<int>(line));
    walked.flags += text.size() >= static_cast<std::size_t>(walk.field().flagColumn)
                        ? text[walk.field().flagColumn - 1]
                        : ' ';
  }
  walked.restColumn = walk.restColumn();
  return walked;
}

void expectValues(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], 1e-9 * (1 + std::abs(expected[i]))) << "parameter " << i + 1;
  }
}

TEST(FieldWalk, WhereEachFieldLies) {
  struct Case {
    bool ci;
    Continuation continuation;
    int parameter, valueStart, flagColumn, parvalsStart, parvalsWidth;
    bool beginsLine;
  };
  const Continuation seven = Continuation::EverySeven;
  const Continuation one = Continuation::OneLine;
  const Case cases[] = {
      // Configuration records: PARVALS value 2 is nine columns wide.
      {false, seven, 1, 21, 30, 21, 10, false},
      {false, seven, 2, 31, 40, 31, 9, false},
      {false, seven, 3, 41, 50, 40, 10, false},
      {false, seven, 4, 51, 60, 50, 10, false},
      {false, seven, 5, 61, 70, 60, 10, false},
      {false, seven, 6, 1, 10, 1, 10, true},
      {false, seven, 7, 11, 20, 11, 10, false},
      {false, seven, 11, 51, 60, 51, 10, false},
      {false, seven, 12, 61, 70, 61, 10, false},
      {false, seven, 13, 1, 10, 1, 10, true},
      {false, seven, 19, 61, 70, 61, 10, false},
      {false, seven, 20, 1, 10, 1, 10, true},
      {false, seven, 96, 61, 70, 61, 10, false},
      {false, seven, 97, 1, 10, 1, 10, true},
      // CI records: PARVALS values from column 20.
      {true, seven, 1, 21, 30, 20, 10, false},
      {true, seven, 2, 31, 40, 30, 10, false},
      {true, seven, 5, 61, 70, 60, 10, false},
      {true, seven, 6, 1, 10, 1, 10, true},
      {true, seven, 12, 61, 70, 61, 10, false},
      {true, seven, 13, 1, 10, 1, 10, true},
      // Everything after the fifth on one continuation line.
      {true, one, 5, 61, 70, 60, 10, false},
      {true, one, 6, 1, 10, 1, 10, true},
      {true, one, 10, 41, 50, 41, 10, false},
      {true, one, 13, 71, 80, 71, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.ci ? "CI " : "configuration ") << c.parameter);
    const Field field = fieldOf({c.ci, Layout::Classic}, c.parameter, c.continuation);
    EXPECT_EQ(field.parameter, c.parameter);
    EXPECT_EQ(field.valueStart, c.valueStart);
    EXPECT_EQ(field.flagColumn, c.flagColumn);
    EXPECT_EQ(field.parvalsStart, c.parvalsStart);
    EXPECT_EQ(field.parvalsWidth, c.parvalsWidth);
    EXPECT_EQ(field.beginsLine, c.beginsLine);
    // Today's layout puts the fields in the same places.
    const Field today = fieldOf({c.ci, Layout::Today}, c.parameter, c.continuation);
    EXPECT_EQ(today.valueStart, c.valueStart);
    EXPECT_EQ(today.parvalsStart, c.parvalsStart);
  }
}

TEST(FieldWalk, ConfigurationRecordsOverTheirLines) {
  // Classic: six parameters, the sixth alone on the continuation line.
  const std::string six = decklines::configLine("3d9 4s2", " 6", {"334102", "22500", "5000", "1000", "500"});
  Walked walked = walkRecord({six, decklines::fields({"1234"})}, 6);
  expectValues(walked.values, {33.4102, 2.25, 0.5, 0.1, 0.05, 0.1234});
  EXPECT_EQ(walked.lines, (std::vector<int>{0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(walked.restColumn, 11);

  // Today's: 13 parameters on three lines; whole numbers keep their four
  // implied decimals, values with a point or an exponent read as written.
  walked = walkRecord({kToday13, kToday13Next, kToday13Last}, 13);
  expectValues(walked.values, {33.4102, 2.25, 5.0, 0.1, 0, 0.01, 1.2345, -0.5, -12.5, 0, 9.9999, 1.25, 0.3});
  EXPECT_EQ(walked.lines, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2}));
  EXPECT_EQ(walked.flags, "0115112010101");
  EXPECT_EQ(walked.restColumn, 11);

  // The same lines under "H": every value is a whole number with four
  // implied decimals, as in the classic layout.
  walked = walkRecord({withMarker(kToday13, 'H'), kToday13Next, kToday13Last}, 13);
  expectValues(walked.values, {33.4102, 0.000225, 5.0, 0.00001, 0, 0.000001, 1.2345, -0.00005, -0.00125, 0, 9.9999,
                               0.000125, 0.00003});

  // Today's record of nine parameters: four on the continuation line.
  walked = walkRecord({kTodayConfig, kTodayConfigNext}, 9);
  expectValues(walked.values, {0, 88.671, 59.2738, 0, 0, 0, 0, 0, 3.7624});
  EXPECT_EQ(walked.flags, "011111112");
  EXPECT_EQ(walked.restColumn, 41);

  walked = walkRecord({kTodaySmall}, 3);
  expectValues(walked.values, {0, 8.99E-06, 1.37E-10});
  EXPECT_EQ(walked.flags, "024");
  EXPECT_EQ(walked.restColumn, 51);

  // No parameters: the rest of the line starts at column 21.
  for (int count : {0, -3}) {
    walked = walkRecord({six}, count);
    EXPECT_TRUE(walked.values.empty());
    EXPECT_EQ(walked.restColumn, 21);
  }
}

TEST(FieldWalk, CiRecordsOverTheirLines) {
  // Today's CI record of 12 parameters: five on its line, seven on the next.
  Walked walked = walkRecord({kTodayCi12, kTodayCi12Next}, parameterCount(kTodayCi12).value);
  expectValues(walked.values, {0, 2.4835, 1.1822, 0.9063, 0.8468, 0.1111, 0.2222, -0.3333, 0.4444, 0.5555, 0.6666,
                               0.7777});
  EXPECT_EQ(walked.lines, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(walked.restColumn, 71);

  // Under "H" the count is column 20 alone: two parameters.
  walked = walkRecord({withMarker(kTodayCi12, 'H')}, parameterCount(withMarker(kTodayCi12, 'H')).value);
  expectValues(walked.values, {0, 2.4835});
  EXPECT_EQ(walked.restColumn, 41);

  // CI values read as written also without a point.
  walked = walkRecord({decklines::ciLine("A", "B", '3', {"12", "-0.5", "1.5E-3"})}, 3);
  expectValues(walked.values, {12, -0.5, 0.0015});

  // A classic CI record as mixsurvey reads it: all on one continuation
  // line, past field 7 into the tail.
  const std::string ten = decklines::ciLine("A", "B", ':', {"0.1", "0.2", "0.3", "0.4", "0.5"});
  const std::string next = decklines::fields({"0.6", "0.7", "0.8", "0.9", "1.0", "1.1", "1.2", "1.3"});
  walked = walkRecord({ten, next}, 13, Continuation::OneLine);
  expectValues(walked.values, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.3});
  EXPECT_EQ(walked.lines, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(FieldWalk, ValuesThatDoNotRead) {
  const std::string line = "Sn7+  4d7          4   1.2.301 1.5      0  12 3456 1,50000000hf";
  const Walked walked = walkRecord({line}, 4);
  // Two points, trailing blanks, an inner blank, a comma.
  expectValues(walked.values, {kUnread, kUnread, kUnread, kUnread});
  // A continuation line missing at the end of the deck.
  expectValues(walkRecord({decklines::configLine("A", " 6", {"1", "2", "3", "4", "5"})}, 6).values,
               {0.0001, 0.0002, 0.0003, 0.0004, 0.0005, kUnread});
}

TEST(RecordLines, CountsAndNamesOfBothLayouts) {
  struct Case {
    const char* what;
    std::string line;
    bool ci, today, countReads;
    int count, characterCount;
    std::string firstName, secondName;
  };
  const std::string blankCountToday = kTodayCi.substr(0, 18) + "  " + kTodayCi.substr(20);
  const Case cases[] = {
      {"today's CI line", kTodayCi, true, true, true, 2, 2, "4f3      ", "f26p     "},
      {"the same with H", withMarker(kTodayCi, 'H'), true, false, true, 2, 2, "4f3      ", "f26p     "},
      {"today's CI line of 12", kTodayCi12, true, true, true, 12, 12, "f5d6d    ", "f5d7d    "},
      {"the same with H", withMarker(kTodayCi12, 'H'), true, false, true, 2, 2, "f5d6d    ", "f5d7d   1"},
      {"today's CI line without count", blankCountToday, true, true, false, 0, 0, "4f3      ", "f26p     "},
      {"classic CI count above 9", decklines::ciLine("A", "2p6 3s", ':', {}), true, false, false, 0, 10,
       "A        ", "2p6 3s   "},
      {"classic CI count blank", decklines::ciLine("A", "B", ' ', {}), true, false, false, 0, 0, "A        ",
       "B        "},
      {"today's configuration line", kTodayConfig, false, true, true, 9, 0, "", ""},
      {"the same with H", withMarker(kTodayConfig, 'H'), false, false, true, 9, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordKind kind = recordKind(c.line);
    EXPECT_EQ(kind.ci, c.ci);
    EXPECT_EQ(kind.layout == Layout::Today, c.today);
    const common::IntegerParse count = parameterCount(c.line);
    EXPECT_EQ(count.ok(), c.countReads);
    if (c.countReads) {
      EXPECT_EQ(count.value, c.count);
    }
    if (!c.ci) continue;
    EXPECT_EQ(characterCiCount(c.line), c.characterCount);
    EXPECT_EQ(firstCiName(c.line), c.firstName);
    EXPECT_EQ(secondCiName(c.line), c.secondName);
  }
  EXPECT_EQ(configurationName(kTodayConfig), "4d7      ");
  EXPECT_EQ(recordLabel(kTodayConfig), "Sn7+  4d7         ");
  EXPECT_EQ(recordHead(kTodayConfig), "Sn7+  4d7          9");
}

TEST(RecordLines, WhichValuesReadAsWritten) {
  struct Case {
    bool ci;
    Layout layout;
    std::string columns;
    bool asWritten;
  };
  const Case cases[] = {
      {false, Layout::Today, "  33.4102", true},  {false, Layout::Today, " 8.99E-06", true},
      {false, Layout::Today, "1.25e+01 ", true},  {false, Layout::Today, "   334102", false},
      {false, Layout::Today, "        0", false}, {false, Layout::Classic, "  33.4102", false},
      {false, Layout::Classic, " 8.99E-06", false}, {true, Layout::Classic, "       12", true},
      {true, Layout::Today, "       12", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    EXPECT_EQ(readsAsWritten({c.ci, c.layout}, c.columns), c.asWritten);
  }
}

}  // namespace
