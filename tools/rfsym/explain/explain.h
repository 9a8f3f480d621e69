// What a failed recalculation means for the values a command shows, and the
// words that say which symbol failed, at which frequency, and why.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rfsym.h"
#include "session/session.h"

namespace rfsym::tool {

struct FileLine;

// "at FREQ 1", or, without a frequency, "at FREQ 0 (no -f was given)".
std::string atFrequency(const std::optional<double>& frequency);

// Whether a failure with code can come and go with the frequency: a value
// out of range, a division by zero, a table read, a set that no longer
// recalculates.  A text the parser refuses is refused at every frequency.
bool dependsOnFrequency(int code);

// A recalculation stops at the first symbol that fails: from its position
// on no value is computed.  -1 when the recalculation did not fail.
int firstNotComputed(const SymbolSet& set, const Outcome& recalculation);

// The sentence for a symbol that does not recalculate: "'z' (line 2) does
// not recalculate at FREQ 1: Syntax error (code 8: division by zero)".
// lines place the symbol in its file; the library's place in the symbol's
// expression, when it falls in an argument of IF that the condition does not
// choose, is named as such.
std::string failureText(const SymbolSet& set, const Problem& problem,
                        const std::vector<FileLine>& lines, const std::optional<double>& frequency);

// The note on a failure at offset of expression when it stands in the
// argument of an IF that its condition does not choose; empty otherwise.
std::string unchosenArgumentNote(const SymbolSet& set, std::string_view expression, int offset);

// Why name cannot use used (code 17), as check says it: the circle the use
// would close, or the line below name where used is defined.
std::string orderText(const SymbolSet& set, const std::string& name, const std::string& used,
                      const std::vector<FileLine>& lines);

// Why the library refused to change name, in words that name the symbol
// that failed and the frequency: a use of a symbol defined below or one that
// closes a circle (code 17) as check says it; a failure of another symbol
// as failureText says it; otherwise the library's reason, at the frequency.
std::string refusalText(const SymbolSet& set, const std::string& name, const Problem& problem,
                        const std::optional<double>& frequency, const std::vector<FileLine>& lines);

// The blank-free length of text before its ";" once each parameter is bound
// as the library binds it: every whole-name use replaced by the value, in
// parentheses.  A text longer than the parser reads is cut.
std::size_t boundLength(std::string_view text, const std::vector<Parameter>& parameters);
// The characters the parser reads of one text.
inline constexpr std::size_t kParserWindow = RFSYM_WINDOW_LENGTH;

// The names a text uses as symbols (not as calls), each once, in order.
std::vector<std::string> symbolNamesIn(std::string_view text);

// For each symbol of set, in list order, the positions of the symbols its
// expression uses (those above it).
std::vector<std::vector<int>> directUses(const SymbolSet& set);

// "not a number (NaN)" or "infinite (inf)", for a value that is not finite.
std::string notFiniteText(double value);

// The indexes into shown (positions of set, in list order) of the symbols
// whose value (values holds one a position) is NaN or infinite while no
// symbol among shown that they use is: the places where a value that is not
// a number arises, and not the symbols that merely follow.
std::vector<int> whereNotFiniteArises(const std::vector<std::vector<int>>& uses,
                                      const std::vector<int>& shown, const std::vector<double>& values);

}  // namespace rfsym::tool
