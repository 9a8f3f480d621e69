// The hash the name index files a name under.  It is built one byte at a
// time so that a scanner reading a name can compute it on the way, and the
// index then needs no second pass over the name.
#pragma once

#include <cstdint>
#include <string_view>

namespace rfsym::language {

// FNV-1a: one xor and one multiplication per byte; its high bits are well
// mixed, and the index takes its slots from them.
inline constexpr std::uint64_t kNameHashSeed = 0xcbf29ce484222325u;

constexpr std::uint64_t nameHashStep(std::uint64_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
}

constexpr std::uint64_t nameHash(std::string_view name) {
  std::uint64_t hash = kNameHashSeed;
  for (char c : name) hash = nameHashStep(hash, c);
  return hash;
}

}  // namespace rfsym::language
