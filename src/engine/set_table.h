// The set registry: selection of the current set and free slots.
#pragma once

#include "engine/engine.h"

namespace rfsym::engine {

// Makes set current.  True when set is the current index (also -1 while no
// set is current) or names an occupied slot.
bool selectSet(Engine& e, int set);

// The selection as it stands, and putting it back after a host callback,
// which may have selected another set through an export that reads or made
// a new one.  The record selected may be one that is not in its slot yet
// (a reload); the callback cannot release it, so nothing can fail.
struct Selection {
  int current;
  SetRecord* working;
};
Selection currentSelection(const Engine& e);
void restoreSelection(Engine& e, Selection s);

// The lowest free slot, or -1 when all are occupied.
int freeSlot(const Engine& e);

// Puts a new record with fileName into slot and makes it current.
void occupySlot(Engine& e, int slot, std::string fileName);

// Empties the slot of the current set; no set is current afterwards.
void releaseCurrentSlot(Engine& e);

}  // namespace rfsym::engine
