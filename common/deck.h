// The layouts of ING11 (and ING11.HF) and PARVALS, and the replacement of
// ING11 through "tmp." and "ing11.bak".
#pragma once

#include <string>
#include <string_view>

#include "common/numbers.h"

namespace common::deck {

constexpr std::string_view kParvalsHeader = "PARAMETER VALUES FOR RCG INPUT";

// The marker of a parameter line: "H" in column 71 in the classic
// layout, "h" in today's decks (which write "hf" or "hr").
bool hasParameterMarker(std::string_view line);
// At least 72 characters, and the marker in column 71.
bool isParameterLine(std::string_view line);
// A parameter line whose column 10 is not "-".
bool isConfigurationLine(std::string_view line);
// A configuration line whose column 55 is not "/" (eavshift's and
// mixsurvey's configuration line).
bool isUnmarkedConfigurationLine(std::string_view line);
// At least 71 characters and the marker in column 71: the line that ends
// the head of the deck that parsubst copies unchanged.
bool endsDeckHead(std::string_view line);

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
