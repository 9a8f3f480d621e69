// The storage an evaluation runs on: the engine's own, or for an evaluation
// started by a host callback in the middle of another, storage of its own.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "expression/machine.h"

namespace rfsym::expression {

// Counts a running evaluation.  A host callback that evaluates in the middle
// of another evaluation gets storage of its own instead of the shared one.
class Running {
 public:
  explicit Running(Engine& e) : e_(e) {
    if (e.machine.depth > 0) own_ = std::make_unique<Machine>();
    ++e.machine.depth;
  }
  ~Running() { --e_.machine.depth; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  Machine& machine() { return own_ ? *own_ : e_.machine; }

 private:
  Engine& e_;
  std::unique_ptr<Machine> own_;
};

}  // namespace rfsym::expression
