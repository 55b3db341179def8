// The five inputs, from the command line or from console prompts, each
// settled before the next is asked for.
#pragma once

#include "common/replacefile.h"
#include "common/textfile.h"
#include "transmerge/trans.h"

namespace transmerge {

struct Inputs {
  NewTransFile newTrans;  // read in full when its name was accepted
  OldTransFile oldTrans;
  common::OutputFile output;  // created when its name was accepted
  common::TextReader table;   // open, unread
  bool namesMode = false;
};

// Fills `inputs`; an empty answer to a name prompt ends the run (exit 0).
void obtainInputs(Inputs& inputs);

}  // namespace transmerge
