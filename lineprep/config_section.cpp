/*
 * Puts the two configurations named around the "---" of a table row into mirrored slots,
 * exchanging each with whatever held its place.
 */
#include "lineprep/config_section.h"

#include "common/console.h"
#include "common/text.h"
#include "lineprep/levels_reader.h"

namespace lineprep {

void moveConfig(State& state, LevelIndex& index, int a, int b) { index.exchangeSlots(state, a, b); }

namespace {

void placeConfig(State& state, LevelIndex& index, std::string_view line, int first, int slotWanted) {
  const std::string name = normaliseConfigName(common::columns(line, first, 7));
  const int slot = findConfig(state.configTable, name);
  // A blank name that has no slot is passed over, and the wanted slot keeps its content.
  if (slot < 1 && !name.empty()) {
    common::failWithBell("Configuration " + name + " is not found in transitions file.");
  }
  if (slot >= 1) moveConfig(state, index, slot, slotWanted);
}

}  // namespace

void placeTableRow(State& state, LevelIndex& index, std::string_view line, int k) {
  // Row 50 fills slots 50 and 51, where the halves meet; row 51 would overwrite them.
  if (k > 50) common::failWithBell("Too many configurations.");
  const int d = common::findText(line, "---");
  placeConfig(state, index, line, d - 15, k);
  placeConfig(state, index, line, d + 15, 101 - k);
}

}  // namespace lineprep
