// The byte classes of the word rule, which the scanner's portable
// classifier reads for every byte: the run's, from index/word_rules.h.
#pragma once

#include "index/word_rules.h"
