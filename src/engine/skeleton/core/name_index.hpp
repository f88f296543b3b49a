// Names to list indices, looked up in constant time by any string view, so that a figure with
// many bones, slots or regions is read in time linear in its size.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine::skeleton {

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using NameIndex = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;

// The index stored for `name`, or -1.
inline int lookUp(const NameIndex& index, std::string_view name) {
  auto it = index.find(name);
  return it == index.end() ? -1 : it->second;
}

}  // namespace engine::skeleton
