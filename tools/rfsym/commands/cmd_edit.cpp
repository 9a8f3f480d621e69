// rfsym set and rm: change a symbol file in place.  Each change goes through
// the library first, which refuses any that would break the set; then only
// the lines of the changed symbols are rewritten, and the new text must read
// back as the changed set.  The file stays locked from the read to the
// write, and is left as it was when anything fails.
#include <ostream>

#include "commands/commands.h"
#include "commands/common.h"
#include "messages/messages.h"
#include "commands/edit.h"
#include "explain/explain.h"
#include "io/io.h"
#include "symfile/symfile.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

// The lines the library did not read stay in the file as they are; say
// which, and why, as show does.
void warnDroppedLines(const SymbolSet& set, const EditOptions& o, std::ostream& err,
                      const std::vector<FileLine>& lines) {
  for (const DroppedLine& d : explainDroppedLines(set, lines))
    message(err, Level::Warning,
            "'" + printable(d.line.text) + "' did not become a symbol: " + describe(d.reason) +
                "; it stays in the file",
            {o.file, d.line.number, 1});
  reportRead(err, set, o.file, false, false);
}

// One edit from the read to the write.
class FileEdit {
 public:
  // The frequency is in force already: the set is read at it.
  explicit FileEdit(const EditOptions& o)
      : options_(o),
        file_(o.file, o.create),
        set_(SymbolSet::open(o.file, ReadMode::Keeping)),
        lines_(splitSymbolFile(file_.bytes())),
        text_(file_.bytes(), set_) {}

  const SymbolSet& set() const { return set_; }
  const std::vector<FileLine>& lines() const { return lines_; }
  SymbolText& text() { return text_; }
  void warn(std::ostream& err) const { warnDroppedLines(set_, options_, err, lines_); }
  // Writes the changed text, once it reads back as the changed set.
  void save(std::ostream& err) {
    std::string bytes = editedBytes(text_, scratch_);
    requireReadsAs(bytes, set_, options_.file, scratch_, options_.force, err);
    file_.replace(bytes);
  }

 private:
  const EditOptions& options_;
  ScratchDir scratch_;  // made first: a signal while the lock is awaited removes it too
  LockedFile file_;
  SymbolSet set_;
  std::vector<FileLine> lines_;
  SymbolText text_;
};

}  // namespace

int runSet(const EditOptions& options, std::ostream& out, std::ostream& err) {
  applyFrequency(options.frequency);
  FileEdit edit(options);
  edit.warn(err);
  std::vector<Definition> done;
  for (const std::string& item : options.items) {
    Definition d = defineChecked(edit.set(), item, options.frequency, edit.lines());
    reportWarning(err, d.warning, item);
    edit.text().define(d);
    done.push_back(std::move(d));
  }
  edit.save(err);
  for (const Definition& d : done) {  // the values after the last change
    int p = edit.set().position(d.name);
    if (p >= 0) out << d.name << " = " << formatNumber(edit.set().value(p)) << '\n';
  }
  return kExitOk;
}

int runRemove(const EditOptions& options, std::ostream& out, std::ostream& err) {
  applyFrequency(options.frequency);
  FileEdit edit(options);
  edit.warn(err);
  for (const std::string& name : options.items) {
    Outcome o = edit.set().remove(name);
    if (!o.ok) {
      std::string why = refusalText(edit.set(), name, o.problem, options.frequency, edit.lines());
      std::vector<std::string> users = edit.set().directDependants(name);
      for (std::size_t i = 0; i < users.size(); ++i)
        why += (i == 0 ? "; used by " : ", ") + users[i];
      throw ToolError("cannot remove '" + name + "': " + why);
    }
    edit.text().remove(name);
  }
  edit.save(err);
  for (const std::string& name : options.items) out << "removed " << name << '\n';
  return kExitOk;
}

}  // namespace rfsym::tool
