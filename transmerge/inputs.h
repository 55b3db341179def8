// The five inputs, from the command line or from console prompts, each
// settled before the next is asked for.
#pragma once

#include "common/replacefile.h"
#include "common/textfile.h"

namespace transmerge {

// The input files stay open, unread, until their stages read them.
struct Inputs {
  common::TextReader newTrans;
  common::TextReader oldTrans;
  common::OutputFile output;  // created when its name was accepted
  common::TextReader table;
  bool namesMode = false;
};

// Fills `inputs`; an empty answer to a name prompt ends the run (exit 0).
void obtainInputs(Inputs& inputs);

}  // namespace transmerge
