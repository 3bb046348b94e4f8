// The damage models vorn-corpus-check applies, to a file's chunks or pages or to an archive's
// bytes, one event at a time, each drawn from the caller's random numbers.
#pragma once

#include <random>
#include <string>

#include "CorpusCheck.h"
#include "Walks.h"

namespace CorpusCheck {

enum Model {
    BIT, TWO_BITS, OVERWRITTEN, ZERO_SPAN, RANDOM_SPAN, FF_SPAN, ZERO_SECTOR, SECTOR_REPEATED, SECTOR_LOST,
    FIRST_ZEROED, SIGNATURE_ZEROED, UNIT_START_ZEROED, UNIT_REPEATED, UNIT_REMOVED, UNIT_SWAPPED, MODELS
};
extern const char* const MODEL_NAMES[MODELS];

// One damage event: the damaged bytes, and whether they differ inside the chunks or pages.
struct Event {
    Bytes bytes;
    bool counted = false;
    size_t at = 0;
    std::string what; // the unit the event reached, for the report
};

// The models that change bytes where they lie: in b, a copy of the file, over [from, to), at p or
// in the unit u.
void Overwrite(int model, Kind kind, const Layout& l, size_t p, const Unit& u, Bytes& b, size_t& from, size_t& to,
               std::mt19937& rng);
// The models that move bytes: a sector repeated or lost (the one holding p), the unit ui repeated,
// removed or swapped with the next. Each is counted where it reaches the chunks or pages.
void Move(int model, const Bytes& d, const Layout& l, size_t p, size_t ui, Event& e);
// One event of a model on the file d, somewhere inside its chunks or pages.
Event Damage(int model, Kind kind, const Bytes& d, const Layout& l, std::mt19937& rng);

} // namespace CorpusCheck
