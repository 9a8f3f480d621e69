// Where a failure or a warning arose and which symbol it belongs to.  Every
// function here runs on the way out of a failure or a warning only.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/engine.h"

namespace rfsym::engine {

// Notes that the problem just set in the last error stands at the byte at of
// the text being read.  During a recalculation the symbol being recalculated
// owns it, and the place becomes an offset into that symbol's expression.
void notePlace(Engine& e, const char* at);

// The offset into original of the byte a reader kept as the index-th: the
// reader drops every blank (a byte of 32 or less read as signed, so every
// byte from 0x80 up too) before the first ";".  An index past what it kept
// gives the place just after the last byte it kept.
int offsetInOriginal(std::string_view original, std::size_t index);

// Turns a noted place inside the blank-free copy read[0 .. size] of original
// into an offset into original; a place outside it stays unknown.
void mapPlace(Engine& e, const char* read, std::size_t size, std::string_view original);

// Refuses a blank text with code 99.  Nothing of an earlier failure or
// warning is left beside it: a blank text has no place, symbol or file.
int refuseBlank(Engine& e);

}  // namespace rfsym::engine
