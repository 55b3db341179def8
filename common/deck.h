// The layouts of ING11 (and ING11.HF) and PARVALS, and the replacement of
// ING11 through "tmp." and "ing11.bak".
#pragma once

#include <string>
#include <string_view>

#include "common/numbers.h"

namespace common::deck {

constexpr std::string_view kParvalsHeader = "PARAMETER VALUES FOR RCG INPUT";

// At least 72 characters, and column 71 holds "H".
bool isParameterLine(std::string_view line);
// A parameter line whose column 10 is not "-".
bool isConfigurationLine(std::string_view line);
// A parameter line whose column 10 is "-".
bool isCiLine(std::string_view line);
// A configuration line whose column 55 is not "/" (eavshift's and
// mixsurvey's configuration line).
bool isUnmarkedConfigurationLine(std::string_view line);
// At least 71 characters and "H" in column 71: the line that ends the head
// of the deck that parsubst copies unchanged.
bool endsDeckHead(std::string_view line);

// First column of parameter field j: on a record's first line (j = 1..5)
// columns 10j+11 .. 10j+20, on a continuation line (j = 1..7) 10j-9 .. 10j.
// The first nine columns are the value, the tenth is the flag.
int firstLineFieldStart(int j);
int continuationFieldStart(int j);

// Where parameter i (from 1) of a record lies: `line` 0 is the first line,
// 1 the first continuation line, ...; `field` is the field on that line.
struct ParameterPlace {
  int line;
  int field;
  int valueStart;  // first of the nine value columns
  int flagColumn;  // the tenth column
};
ParameterPlace parameterPlace(int i);
// True for i = 6, 13, 20, ...: parameter i is the first on a new line.
bool beginsContinuationLine(int i);

// Reads a number from ING11 columns first..last: leading blanks removed,
// trailing blanks kept (so a left-aligned value does not read).
IntegerParse readDeckInteger(std::string_view line, int first, int last);
RealParse readDeckReal(std::string_view line, int first, int last);

// A header line contains "PARAMETER VALUES FOR RCG INPUT" anywhere.
bool isParvalsHeader(std::string_view line);

// Reads a PARVALS value from `width` columns starting at `start`: leading
// and trailing blanks removed, read as a short-class real; a value that does
// not read counts as 0.
double readParvalsValue(std::string_view line, int start, int width);

// The kind of ING11 line a PARVALS line pairs with, and where its value v
// (from 1) lies: value 2 of a configuration record's first line is nine
// columns wide (31-39).
enum class PairedLine { ConfigurationFirst, CiFirst, Continuation };
struct ValueColumns {
  int start;
  int width;
};
ValueColumns parvalsValueColumns(PairedLine kind, int v);

// The files of a deck rewrite, resolved once at the start of the run so that
// the new deck takes the spelling the old ING11 had.
struct DeckFiles {
  std::string ing11;   // existing deck
  std::string tmp;     // new deck being written
  std::string backup;  // ing11.bak
};
DeckFiles deckFiles();

// Puts the complete new deck in place, after both files have been closed
// successfully: the new deck is synced to the disk, an existing backup is
// erased, the old deck becomes the backup and "tmp." becomes ING11, without
// a moment in which ING11 is missing (where the file system has hard
// links). Returns false when the new deck could not be put in place; the
// old deck is then left as ING11 (without hard links, when it cannot be
// restored, as the backup) and the new one as "tmp.".
bool replaceIng11(const DeckFiles& files);

}  // namespace common::deck
