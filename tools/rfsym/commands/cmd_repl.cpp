// rfsym repl: an interactive session over one symbol set.
#include <editline/readline.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

#include "names/names.h"
#include "commands/commands.h"
#include "commands/common.h"
#include "explain/explain.h"
#include "commands/edit.h"
#include "io/io.h"
#include "messages/messages.h"
#include "symfile/symfile.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

constexpr const char* kPrompt = "rfsym> ";

constexpr const char* kHelp =
    "  NAME = EXPR      define NAME, or redefine it in place (a \";\" starts a comment)\n"
    "  EXPR             evaluate an expression over the set\n"
    "  list [--format json]  the symbols with their values\n"
    "  del NAME...      delete symbols (refused while others use them)\n"
    "  deps NAME        the symbols that use NAME\n"
    "  freq [F | off]   show or set the frequency FREQ() sees, and recalculate\n"
    "  save [FILE]      save the set (to FILE, which it is then bound to)\n"
    "  help             this text\n"
    "  quit             leave (asks again when there are unsaved changes)\n"
    "A symbol named like a command is evaluated in parentheses: (list).\n";

// The set a session starts from: its file and the bytes it was read from.
struct Source {
  SymbolSet set;
  std::string file;  // empty: a set without a file
  std::string base;  // empty for a new file
};

// The session's state between lines.
struct Session {
  Session(Source source, std::ostream& o, std::ostream& e, bool i, std::optional<double> f)
      : text(source.base, source.set),
        set(std::move(source.set)),
        file(std::move(source.file)),
        base(std::move(source.base)),
        out(o),
        err(e),
        interactive(i),
        frequency(f) {}

  SymbolText text;   // the file's text with the session's changes
  SymbolSet set;
  std::string file;
  std::string base;  // what the file held when last read or saved
  std::ostream& out;
  std::ostream& err;
  bool interactive;
  std::optional<double> frequency;
  bool dirty = false;      // changes since the last save
  bool warnedQuit = false;  // the last command was a refused quit
  bool saveFailed = false;  // a save was asked for and refused since the last one that worked
  bool done = false;
};

void fail(Session& s, const std::string& what) { message(s.err, Level::Error, what); }

// A failure of the text typed, with a caret under its place.
void failOn(Session& s, const std::string& what, const std::string& line, const Problem& p) {
  message(s.err, Level::Error, what, {}, caretLines(line, p.offset));
}

void warn(Session& s, const Problem& p, const std::string& line = {}) {
  if (p.code != 0) message(s.err, Level::Warning, describe(p), {}, caretLines(line, p.offset));
}

// The words of a command line after its first.
std::vector<std::string> argumentsOf(const std::string& line) {
  std::istringstream words(line);
  std::vector<std::string> args;
  std::string w;
  words >> w;  // the command itself
  while (words >> w) args.push_back(w);
  return args;
}

void define(Session& s, const std::string& line) {
  try {
    Definition d = defineChecked(s.set, line, s.frequency, splitSymbolFile(s.text.bytes()));
    warn(s, d.warning, line);
    s.text.define(d);
    s.dirty = true;
    s.out << d.name << " = " << formatNumber(d.value) << '\n';
  } catch (const ToolError& e) {
    fail(s, e.what());
  }
}

void evaluate(Session& s, const std::string& line) {
  // The values are those of the last recalculation: a text may use only
  // those a recalculation at the session's frequency computes.
  Outcome recalc = s.set.recalculate();
  int stop = firstNotComputed(s.set, recalc);
  for (const std::string& name : symbolNamesIn(line))
    if (stop >= 0 && s.set.position(name) >= stop)
      return fail(s, "'" + name + "' is not computed: " +
                         failureText(s.set, recalc.problem, splitSymbolFile(s.text.bytes()), s.frequency));
  Outcome o = s.set.evaluate(line, {});
  if (!o.ok) {
    // A failure in a symbol the text uses is that symbol's, and its place is there.
    bool here = o.problem.symbol.empty() || !s.set.has(o.problem.symbol);
    std::string why = here ? describe(o.problem) + (dependsOnFrequency(o.problem.code)
                                                        ? " " + atFrequency(s.frequency)
                                                        : "")
                           : failureText(s.set, o.problem, splitSymbolFile(s.text.bytes()), s.frequency);
    return failOn(s, "status " + std::to_string(o.status) + ": " + why, line,
                  here ? o.problem : Problem{});
  }
  warn(s, o.problem, line);
  s.out << formatNumber(o.value) << '\n';
}

void list(Session& s, const std::string& line) {
  std::vector<std::string> args = argumentsOf(line);
  bool json = args.size() == 2 && args[0] == "--format" && args[1] == "json";
  if (!args.empty() && !json && !(args.size() == 2 && args[0] == "--format" && args[1] == "text"))
    return fail(s, "list takes nothing, or --format text|json");
  if (s.set.count() == 0 && !json) {
    s.out << "(no symbols)\n";
    return;
  }
  // The values are those of the last recalculation; one at the session's
  // frequency tells which of them are current.
  Outcome o = s.set.recalculate();
  int notComputed = firstNotComputed(s.set, o);
  std::string why =
      notComputed >= 0 ? failureText(s.set, o.problem, splitSymbolFile(s.text.bytes()), s.frequency) : "";
  if (json) {
    s.out << "{\"frequency\": " << (s.frequency ? jsonNumber(*s.frequency) : "null")
          << ", \"symbols\": " << symbolsJson(s.set, notComputed, why) << "}\n";
    return;
  }
  printSymbolTable(s.out, s.set, notComputed);
  if (notComputed >= 0) s.out << "  - : not computed, since " << why << '\n';
}

void remove(Session& s, const std::string& line) {
  std::vector<std::string> names = argumentsOf(line);
  if (names.empty()) return fail(s, "del needs a name");
  for (const std::string& n : names) {
    Outcome o = s.set.remove(n);
    if (!o.ok)
      return fail(s, "cannot delete '" + n + "': " +
                         refusalText(s.set, n, o.problem, s.frequency, splitSymbolFile(s.text.bytes())));
    s.text.remove(n);
    s.dirty = true;
    s.out << "deleted " << n << '\n';
  }
}

void deps(Session& s, const std::string& line) {
  std::vector<std::string> names = argumentsOf(line);
  if (names.size() != 1) return fail(s, "deps needs one name");
  if (!s.set.has(names[0])) return fail(s, "no symbol '" + names[0] + "'");
  printDependants(s.out, s.set, names[0]);
}

void frequency(Session& s, const std::string& line) {
  std::vector<std::string> args = argumentsOf(line);
  if (args.size() > 1) return fail(s, "freq takes one number, or off");
  if (args.size() == 1) {
    std::optional<double> f = parseNumber(args[0]);
    if (!f && args[0] != "off") return fail(s, "'" + args[0] + "' is not a number");
    s.frequency = f;
    applyFrequency(f);
    Outcome o = s.set.recalculate();
    if (!o.ok) fail(s, failureText(s.set, o.problem, splitSymbolFile(s.text.bytes()), s.frequency));
    else warn(s, o.problem);
  }
  s.out << "FREQ = " << (s.frequency ? formatNumber(*s.frequency) : "0 (off)") << '\n';
}

// Writes the session's text to target under its lock.  The session's own
// file must still be what the session read; another file is replaced, and
// the set is bound to it from then on.
void saveTo(Session& s, const std::string& target) {
  ScratchDir scratch;
  LockedFile file(target, true);
  if (target == s.file && file.bytes() != s.base)
    throw ToolError("'" + target + "' changed since it was read; quit and open it again");
  std::string bytes = editedBytes(s.text, scratch);
  requireReadsAs(bytes, s.set, target, scratch, false, s.err);
  file.replace(bytes);
  if (target != s.file) s.set = SymbolSet::open(target, ReadMode::Keeping);
  s.file = target;
  s.base = bytes;
  s.text = SymbolText(s.base, s.set);
}

void save(Session& s, const std::string& line) {
  std::vector<std::string> args = argumentsOf(line);
  if (args.size() > 1) return fail(s, "save takes at most one file name");
  std::string target = args.empty() ? s.file : args[0];
  if (target.empty()) {  // the library says why a set without a file is not saved
    Outcome o = s.set.save();
    s.saveFailed = true;
    return fail(s, "not saved: " + describe(o.problem) + " (save FILE names one)");
  }
  try {
    saveTo(s, target);
  } catch (const ToolError& e) {
    s.saveFailed = true;
    return fail(s, std::string("not saved: ") + e.what());
  }
  s.dirty = false;
  s.saveFailed = false;
  s.out << "saved\n";
}

void help(Session& s, const std::string&) { s.out << kHelp; }

void quit(Session& s, const std::string&) {
  if (s.dirty && s.interactive && !s.warnedQuit) {
    message(s.err, Level::Warning, "unsaved changes: save, or quit again to drop them");
    s.warnedQuit = true;
    return;
  }
  s.done = true;
}

struct Command {
  const char* word;
  void (*run)(Session&, const std::string&);
};

constexpr Command kCommands[] = {
    {"list", list}, {"ls", list},   {"del", remove}, {"rm", remove}, {"deps", deps},
    {"freq", frequency}, {"save", save}, {"help", help}, {"?", help}, {"quit", quit},
    {"exit", quit},
};

// One line: a command, a definition or an expression.
void handle(Session& s, const std::string& raw) {
  std::string line = trim(raw);
  if (line.empty()) return;
  std::string word = line.substr(0, line.find_first_of(" \t"));
  bool wasQuit = false;
  const Command* command = nullptr;
  for (const Command& c : kCommands)
    if (word == c.word) command = &c;
  if (command) {
    wasQuit = command->run == quit;
    command->run(s, line);
  } else if (line.find('=') != std::string::npos) {
    define(s, line);
  } else {
    evaluate(s, line);
  }
  if (!wasQuit) s.warnedQuit = false;
}

bool startsWith(std::string_view text, std::string_view prefix, bool caseless) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (caseless) {
      a = static_cast<char>(std::toupper(static_cast<unsigned char>(a)));
      b = static_cast<char>(std::toupper(static_cast<unsigned char>(b)));
    }
    if (a != b) return false;
  }
  return true;
}

// The line editor's completion knows no context: the set of the session
// that reads the terminal, and the matches of the word being completed.
const SymbolSet* g_completing = nullptr;
std::vector<std::string> g_matches;

char* nextMatch(const char* word, int state) {
  if (state == 0) g_matches = g_completing ? completionsOf(*g_completing, word) : std::vector<std::string>();
  auto i = static_cast<std::size_t>(state);
  return i < g_matches.size() ? strdup(g_matches[i].c_str()) : nullptr;
}

char** completeWord(const char* word, int, int) {
  rl_attempted_completion_over = 1;  // no file names
  rl_completion_append_character = '\0';
  return rl_completion_matches(word, nextMatch);
}

void startCompletion(const SymbolSet& set) {
  g_completing = &set;
  rl_basic_word_break_characters = " \t+-*/^(),=;";
  rl_attempted_completion_function = completeWord;
}

// The next line: through the line editor at the terminal, plainly otherwise.
bool nextLine(Session& s, std::istream& in, std::string& line) {
  if (!s.interactive) return static_cast<bool>(std::getline(in, line));
  char* text = readline(kPrompt);
  if (!text) return false;
  line = text;
  std::free(text);
  if (!trim(line).empty()) add_history(line.c_str());
  return true;
}

Source openSource(const ReplOptions& o, std::ostream& out, std::ostream& err) {
  if (o.file.empty()) return {SymbolSet::scratch(), {}, {}};
  struct stat st {};
  if (::stat(o.file.c_str(), &st) != 0 && errno == ENOENT) {
    out << "new file " << printable(o.file) << '\n';  // written on the first save
    return {SymbolSet::open(o.file, ReadMode::Keeping), o.file, {}};
  }
  LockedFile file(o.file, false);  // read while no edit writes it
  SymbolSet set = SymbolSet::open(o.file, ReadMode::Keeping);
  for (const DroppedLine& d : explainDroppedLines(set, splitSymbolFile(file.bytes())))
    message(err, Level::Warning,
            "'" + printable(d.line.text) + "' did not become a symbol: " + describe(d.reason) +
                "; it stays in the file",
            {o.file, d.line.number, 1});
  reportRead(err, set, o.file, false, false);
  return {std::move(set), o.file, file.bytes()};
}

}  // namespace

std::vector<std::string> completionsOf(const SymbolSet& set, std::string_view word) {
  std::vector<std::string> found;
  auto add = [&found](std::string name) {
    if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(std::move(name));
  };
  for (const Symbol& s : set.symbols())
    if (!s.name.empty() && startsWith(s.name, word, false)) add(s.name);
  for (const std::string& b : builtinNames())
    if (startsWith(b, word, true)) add(b + "(");
  for (const Command& c : kCommands)
    if (startsWith(c.word, word, false) && std::isalpha(static_cast<unsigned char>(c.word[0])))
      add(c.word);
  return found;
}

int runRepl(const ReplOptions& options, std::istream& in, std::ostream& out, std::ostream& err,
            bool interactive) {
  applyFrequency(options.frequency);
  Session s(openSource(options, out, err), out, err, interactive, options.frequency);
  if (interactive) startCompletion(s.set);
  if (interactive) out << "rfsym " << "repl: type help for the commands\n";
  std::string line;
  while (!s.done && nextLine(s, in, line)) {
    handle(s, line);
    out.flush();
  }
  g_completing = nullptr;  // the set goes with the session
  if (s.dirty && !s.warnedQuit) message(err, Level::Warning, "unsaved changes dropped");
  // Changes the user asked to save and that were lost are a failure; those
  // never asked for are the user's choice.
  return s.dirty && s.saveFailed ? kExitFailed : kExitOk;
}

}  // namespace rfsym::tool
