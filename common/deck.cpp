#include "common/deck.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/dosname.h"
#include "common/ioerror.h"
#include "common/replacefile.h"
#include "common/text.h"
#include "common/textfile.h"

namespace common::deck {

bool hasParameterMarker(std::string_view line) {
  const char marker = columnChar(line, 71);
  return marker == 'H' || marker == 'h';
}

bool isParameterLine(std::string_view line) { return line.size() >= 72 && hasParameterMarker(line); }

bool isConfigurationLine(std::string_view line) { return isParameterLine(line) && line[9] != '-'; }

bool isUnmarkedConfigurationLine(std::string_view line) {
  return isConfigurationLine(line) && columnChar(line, 55) != '/';
}

bool endsDeckHead(std::string_view line) { return line.size() >= 71 && hasParameterMarker(line); }

IntegerParse readDeckInteger(std::string_view line, int first, int last) {
  return parseInteger(trimLeadingBlanks(columnRange(line, first, last)));
}

RealParse readDeckReal(std::string_view line, int first, int last) {
  return parseReal(trimLeadingBlanks(columnRange(line, first, last)), RealClass::Short);
}

bool isParvalsHeader(std::string_view line) { return containsText(line, kParvalsHeader); }

double readParvalsValue(std::string_view line, int start, int width) {
  const RealParse parsed = parseReal(trimBlanks(columns(line, start, width)), RealClass::Short);
  return parsed.ok() ? static_cast<double>(parsed.value) : 0.0;
}

DeckFiles deckFiles() {
  DeckFiles files;
  files.ing11 = resolveExisting(fixedName("ing11."));
  files.tmp = resolveForWriting(fixedName("tmp."));
  files.backup = resolveForWriting(fixedName("ing11.bak"));
  return files;
}

namespace {

// File systems without hard links (FAT, for one) refuse link() so.
bool linksUnsupported(int err) {
  return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

// Without hard links the deck moves by two renames: ING11 becomes the
// backup, then "tmp." becomes ING11. If the second fails, the old deck goes
// back to its name.
bool replaceByRenames(const DeckFiles& files) {
  if (::rename(files.ing11.c_str(), files.backup.c_str()) != 0) return false;
  if (::rename(files.tmp.c_str(), files.ing11.c_str()) != 0) {
    ::rename(files.backup.c_str(), files.ing11.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool replaceIng11(const DeckFiles& files) {
  clearIoError();
  if (!syncFile(files.tmp)) return false;  // the new deck reaches the disk first
  // The current deck gets the backup's name as a second name, and the new
  // deck then replaces ING11 in one rename: at no moment is ING11 missing.
  if (::unlink(files.backup.c_str()) != 0 && errno != ENOENT) return false;
  if (::link(files.ing11.c_str(), files.backup.c_str()) != 0) {
    return linksUnsupported(errno) && replaceByRenames(files);
  }
  if (!renameIntoPlace(files.tmp, files.ing11)) {
    ::unlink(files.backup.c_str());  // the old deck keeps its one name
    return false;
  }
  return true;
}

}  // namespace common::deck
