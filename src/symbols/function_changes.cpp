// What a change to the engine's host functions leaves behind: programs of
// symbols and kept texts that call a function which is no longer the one
// they were compiled against.
#include "engine/engine.h"
#include "expression/program.h"
#include "expression/text_cache.h"
#include "symbols/symbols.h"

namespace rfsym::symbols {

using expression::Program;

void forgetFunctionPrograms(Engine& e) {
  auto forget = [&](SymbolList& l) {
    for (Symbol* s = l.first; s; s = s->next)
      if (s->program.callsOthers()) s->program = Program();
    l.epoch = ++e.epochCount;
    l.settled = false;
    l.pending = nullptr;
  };
  for (auto& slot : e.sets.slots)
    if (slot) forget(slot->list);
  if (e.sets.working != &e.sets.scratch || e.sets.current < 0) forget(e.sets.scratch.list);
  e.texts.dropIf([](const Program& p) { return p.callsOthers(); });
}

}  // namespace rfsym::symbols
