// Limits shared by every subsystem.  Changing one changes the file format or
// the language, so they live in one place.
#pragma once

#include <cstddef>

namespace rfsym {

inline constexpr std::size_t kMaxNameLength = 511;        // characters of a symbol name
inline constexpr std::size_t kMaxExpressionLength = 1023; // characters of a stored expression
inline constexpr std::size_t kWindowLength = 4095;        // characters the parser reads
inline constexpr int kMaxExtraArguments = 16;             // arguments after the first
inline constexpr int kMaxSets = 256;                      // slots of the set table
inline constexpr std::size_t kMessageLength = 255;        // characters of a composed message
inline constexpr int kUnitCount = 5;                      // library-wide unit codes
inline constexpr int kMaxCallbackDepth = 16;              // frequency callbacks running one inside another

}  // namespace rfsym
