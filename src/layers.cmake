# The rooms of the library (the folders of src/) and their floors, lowest
# first.  A file may include headers of its own room and of rooms on lower
# floors, never of a room above it.  Rooms on one floor stay apart unless a
# pair is declared below.  tests/layout/check_layers.cmake holds every
# include of src/ to this.
#
# language     characters, limits, scanner, numbers, name rules, the built-ins;
#              it includes nothing of the library, not even rfsym.h
# engine       the engine's state: codes, errors, diagnostics, the set table
# platform     files and the atomic save
# rfdata       the RF data: waveguides, the function library
# frequency    the host's frequency and the frequency tables
# expression   reading and evaluating expressions, compiled programs
# symbols      the symbol sets, their files and recalculation
# textservices the services on expression text
# interface    the exports; no other file includes it
# One string per floor, its rooms separated by spaces.
set(RFSYM_FLOORS
    "language"
    "engine platform rfdata"
    "frequency"
    "expression"
    "symbols textservices"
    "interface")

# Pairs of rooms on one floor where the first may include the second
# ("from>to").  None so far.
set(RFSYM_SIDEWAYS "")

# The one exception: the engine aggregate.  struct Engine holds each
# subsystem's state by value (the symbol list, the frequency cache, the
# expression machine and the text cache), so its header includes those
# subsystems' state headers, and its source, which makes and empties that
# state, calls their clearing routines.  Everything else reaches a higher
# room's state only through the Engine it is handed.
set(RFSYM_AGGREGATE "src/engine/engine.h;src/engine/engine.cpp")

# Includes that point up for now, each "file>include"; none today.
set(RFSYM_PENDING_UPWARD "")
