// rfsym set and rfsym rm: change a symbol file in place through the library.
// Every change must succeed before the file is saved; otherwise it stays as
// it was.
#include <sys/stat.h>

#include <ostream>

#include "commands.h"
#include "symfile.h"
#include "text.h"

namespace rfsym::tool {

namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// A save writes only what the library holds: the lines it dropped while
// reading would be gone.  Refuse unless the user says so.
void guardDroppedLines(const SymbolSet& set, const EditOptions& o, std::ostream& err,
                       const std::vector<FileLine>& lines) {
  std::vector<DroppedLine> dropped = explainDroppedLines(set, o.file, lines);
  for (const DroppedLine& d : dropped) {
    std::string what = "line " + std::to_string(d.line.number) + " (" + d.line.text +
                       ") did not become a symbol: " + describe(d.reason);
    if (!o.force)
      throw ToolError("'" + o.file + "': " + what +
                      "; saving would lose it (mend the line, or use --force)");
    err << "rfsym: warning: '" << o.file << "': " << what << "; the save drops it\n";
  }
  int comments = 0;
  for (const FileLine& l : lines) comments += l.kind == LineKind::Comment ? 1 : 0;
  if (comments > 0)
    err << "rfsym: warning: '" << o.file << "': " << comments
        << (comments == 1 ? " comment line is" : " comment lines are")
        << " not kept by the save (a comment after \";\" on a definition line is)\n";
}

// Opens the file for editing, with the checks that keep it safe.
SymbolSet openForEdit(const EditOptions& o, std::ostream& err) {
  applyFrequency(o.frequency);
  bool present = exists(o.file);
  if (present || !o.create) requireReadableFile(o.file);
  SymbolSet set = SymbolSet::open(o.file);
  if (present) guardDroppedLines(set, o, err, readSymbolFileLines(o.file));
  return set;
}

void saveOrFail(const SymbolSet& set, const std::string& file) {
  Outcome s = set.save();
  if (!s.ok) throw ToolError("cannot save '" + file + "': " + describe(s.problem));
}

}  // namespace

int runSet(const EditOptions& options, std::ostream& out, std::ostream& err) {
  SymbolSet set = openForEdit(options, err);
  std::vector<std::string> done;
  for (const std::string& item : options.items) {
    Outcome o = set.define(item);
    if (!o.ok) throw ToolError("cannot set '" + item + "': " + describe(o.problem));
    reportWarning(err, o.problem, item);
    done.push_back(removeBlanks(item.substr(0, item.find('='))));
  }
  saveOrFail(set, options.file);
  for (const std::string& name : done) {  // the values after the last change
    int p = set.position(name);
    if (p >= 0) out << name << " = " << formatNumber(set.value(p)) << '\n';
  }
  return kExitOk;
}

int runRemove(const EditOptions& options, std::ostream& out, std::ostream& err) {
  SymbolSet set = openForEdit(options, err);
  for (const std::string& name : options.items) {
    Outcome o = set.remove(name);
    if (o.ok) continue;
    std::string why = describe(o.problem);
    std::vector<std::string> users = set.directDependants(name);
    for (std::size_t i = 0; i < users.size(); ++i) why += (i == 0 ? "; used by " : ", ") + users[i];
    throw ToolError("cannot remove '" + name + "': " + why);
  }
  saveOrFail(set, options.file);
  for (const std::string& name : options.items) out << "removed " << name << '\n';
  return kExitOk;
}

}  // namespace rfsym::tool
