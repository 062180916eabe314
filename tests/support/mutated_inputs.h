#pragma once
// Deterministic mutations of seed texts for smoke-testing readers of files and replies: bytes
// flipped, dropped or repeated, cut short, and pieces that readers find hard (huge and fractional
// numbers, deep nesting, stray quotes and tags) put in at random places. The same seed gives the
// same inputs on every run.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

inline std::vector<std::string> MutatedInputs(const std::vector<std::string>& seeds, int count,
                                              std::uint32_t seed = 1) {
  static const std::string kPieces[] = {
      "1e308", "-1e308", "2.5", "4294967297", "18446744073709551615", "-9223372036854775809", "0.0",
      "null", "true", "\"\"", "\"", "\\", "[", "]", "{", "}", ",", ":", "<", ">", "</", "<b>",
      "<color=red>", "</color>", "<noparse>", "</noparse>", "\"\"\"", "\n", "\r\n", "..", "/",
      "\xC3", "\xF0\x9F\x98\x80", std::string(300, '['), std::string(300, '{')};
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return n ? static_cast<size_t>(random() % n) : 0; };
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string text = seeds[pick(seeds.size())];
    const int edits = 1 + static_cast<int>(pick(4));
    for (int e = 0; e < edits; ++e) {
      const size_t at = pick(text.size() + 1);
      switch (pick(6)) {
        case 0:
          if (!text.empty()) text[pick(text.size())] ^= static_cast<char>(1u << pick(8));
          break;
        case 1:
          text.erase(at, 1 + pick(8));
          break;
        case 2:
          text.insert(at, text.substr(pick(text.size() + 1), 1 + pick(16)));
          break;
        case 3:
          text.resize(at);
          break;
        default:
          text.insert(at, kPieces[pick(std::size(kPieces))]);
      }
    }
    out.push_back(std::move(text));
  }
  return out;
}
