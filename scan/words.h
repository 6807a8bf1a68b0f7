// The byte classes of the word rule, which the scanner's portable
// classifier reads for every byte: the run's, from words/word_rules.h.
#pragma once

#include "words/word_rules.h"
