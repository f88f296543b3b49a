// libFuzzer target like skeleton_fuzzer, whose mutations keep the skeleton JSON well formed:
// one value somewhere in the tree is replaced (numbers at the edges of their range, names of
// other bones, slots and attachments, empty and wrong-typed values) or an entry is dropped or
// doubled. It reaches the checks behind the JSON syntax that byte mutations rarely get past.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.hpp"

// Supplied by the libFuzzer runtime at link time: the ordinary byte mutator, used below when a
// tree edit is not possible.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max);

namespace {

using nlohmann::json;

// Lists the node itself and then everything beneath it, so `all` holds at least the root. The
// pointers lead into the tree and hold only until a container changes; the names are copies of
// string values, object keys not included.
void collect(json& node, std::vector<json*>& all, std::vector<std::string>& names) {
  all.push_back(&node);
  if (node.is_string()) names.push_back(node.get<std::string>());
  if (node.is_structured())
    for (auto& child : node) collect(child, all, names);
}

json someValue(std::mt19937& rng, const std::vector<std::string>& names) {
  // These are doubles, so 2 is dumped as 2.0; numbers written as integers come from the next case.
  // The last entry is the smallest positive normal double, not the most negative one.
  static const double numbers[] = {0,
                                   -1,
                                   1,
                                   2,
                                   3,
                                   0.5,
                                   -0.5,
                                   1e9,
                                   -1e9,
                                   1e308,
                                   -1e308,
                                   65535,
                                   2147483647.0,
                                   -2147483648.0,
                                   4294967296.0,
                                   std::numeric_limits<double>::min()};
  switch (rng() % 9) {
    case 0:
      return numbers[rng() % std::size(numbers)];
    case 1:
      // The cast comes before the subtraction because rng() is unsigned: 0 - 8 would wrap round.
      // The range is -8 to 55.
      return static_cast<int>(rng() % 64) - 8;
    case 2:
      // Without this test an empty list would mean a remainder by zero.
      return names.empty() ? json("") : json(names[rng() % names.size()]);
    case 3:
      return "";
    case 4:
      return nullptr;
    case 5:
      return json::array();
    case 6:
      return json::object();
    case 7:
      return static_cast<bool>(rng() & 1);
    default:
      return json::array({static_cast<int>(rng() % 8), -1, 1e6});
  }
}

}  // namespace

// Rewrites the input in place and returns its new length. The atlas text before the first NUL is
// kept as it is, and the same input and seed give the same edits.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto nul = input.find('\0');
  const std::string atlas(nul == std::string_view::npos ? std::string_view{}
                                                        : input.substr(0, nul));
  json tree =
      json::parse(nul == std::string_view::npos ? input : input.substr(nul + 1), nullptr, false);
  // Text that is not JSON, an empty input included, has no tree to edit, so its bytes are mutated
  // instead, the atlas part too.
  if (tree.is_discarded()) return LLVMFuzzerMutate(data, size, maxSize);

  std::mt19937 rng(seed);
  std::vector<json*> all;
  std::vector<std::string> names;
  collect(tree, all, names);
  for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
    json* node = all[rng() % all.size()];
    // A filled array or object has one chance in three of losing or doubling an entry; otherwise
    // the whole node is replaced, which can hit the root as well.
    if (node->is_array() && !node->empty() && rng() % 3 == 0) {
      const std::size_t i = rng() % node->size();
      // With i = 1, [a, b, c] becomes either [a, c] or [a, b, c, b].
      if (rng() & 1)
        node->erase(i);
      else
        node->push_back((*node)[i]);
    } else if (node->is_object() && !node->empty() && rng() % 3 == 0) {
      auto it = node->begin();
      std::advance(it, rng() % node->size());
      node->erase(it);
    } else {
      *node = someValue(rng, names);
    }
    // The edit may have moved or destroyed nodes, so the old pointers must not be used for the
    // next round.
    all.clear();
    names.clear();
    collect(tree, all, names);
  }
  std::string out = atlas;
  // The separator returns only if it was there before. dump() escapes control characters, so the
  // JSON adds no NUL of its own.
  if (nul != std::string_view::npos) out.push_back('\0');
  out += tree.dump();
  // `data` is still unchanged here, so an oversized result falls back to mutating the original
  // input.
  if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  fuzzing::parseBoth(std::string_view(reinterpret_cast<const char*>(data), size), error);
  // parseBoth() puts in a text beginning with "<" when a parser gave no reason, so the parsers'
  // own messages must not begin that way.
  if (error.rfind("<", 0) == 0) std::abort();  // refused without saying why
  return 0;
}
