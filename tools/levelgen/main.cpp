// pellmora-levelgen: writes main levels that the headless player can win.
//
//   pellmora-levelgen --assets DIR [--first N] [--last N] [--seed S]
//       levels N .. M into DIR/Levels/LevelN.json, each at the difficulty of its place in the
//       worlds, and the catalogue DIR/Configuration/LevelSystem.json listing them in order with
//       the level where each tile first appears; the levels before N are kept as they are.
//   pellmora-levelgen --level N --difficulty D [--seed S] [--out FILE]
//       one level to FILE (or standard output).
//
// A level the player cannot win is retried with the next seed; when every try fails the program
// says why and exits with 1, writing nothing more.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "tools/levelgen/level_generator.h"

namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

int Fail(const std::string& why) {
  std::cerr << "pellmora-levelgen: " << why << "\n";
  return 1;
}

// The tile names of a level file, colours left out.
std::set<std::string> TileNames(const std::string& text) {
  std::set<std::string> names;
  std::string error;
  auto json = pf::TryParseJson(text, error);
  if (!json || !(*json)["Tiles"].is_array()) return names;
  static const std::set<std::string> colors = {"Black", "Blue",   "Brown", "Green", "Orange",
                                               "Pink",  "Purple", "Red",   "White", "Yellow"};
  for (const auto& row : (*json)["Tiles"]) {
    std::istringstream tokens(row.get<std::string>());
    for (std::string token; tokens >> token;) {
      token = token.substr(0, token.find('+'));
      if (token != "." && !colors.count(token)) names.insert(token);
    }
  }
  return names;
}

int Catalogue(const fs::path& assets, int first, int last, uint64_t seed) {
  const fs::path catalogue = assets / "Configuration" / "LevelSystem.json";
  const auto catalogueText = ReadFile(catalogue);
  const auto configText = ReadFile(assets / "Configuration" / "GameConfiguration.json");
  if (!catalogueText || !configText) return Fail("no catalogue or configuration under " + assets.string());
  pf::OrderedJson system = pf::OrderedJson::parse(*catalogueText);
  const pf::Json config = pf::Json::parse(*configText);
  const int perMap = config.value("LevelNumPerMap", 20), perWorld = config.value("MapNumPerWorld", 5);

  // The levels kept, and the tiles they already show.
  pf::OrderedJson annotations = pf::OrderedJson::array();
  for (const auto& entry : system["levelAnnotations"])
    if (static_cast<int>(annotations.size()) < first - 1) annotations.push_back(entry);
  if (static_cast<int>(annotations.size()) != first - 1)
    return Fail("the catalogue lists " + std::to_string(annotations.size()) + " levels, fewer than " +
                std::to_string(first - 1));
  pf::OrderedJson intros = pf::OrderedJson::array();
  std::set<std::string> introduced;
  for (const auto& intro : system["tileIntros"])
    if (intro["levelIdx"].get<int>() < first) {
      intros.push_back(intro);
      introduced.insert(intro["tileName"].get<std::string>());
    }
  // Every tile gets an introduction at the first level that holds it (random cells have theirs).
  std::set<std::string> shown;
  auto introduce = [&](int n, const std::set<std::string>& tiles) {
    for (const auto& tile : tiles)
      if (tile.rfind("Random", 0) != 0 && !shown.count(tile) && introduced.insert(tile).second)
        intros.push_back({{"levelIdx", n}, {"tileName", tile}});
    shown.insert(tiles.begin(), tiles.end());
  };
  for (size_t k = 0; k < annotations.size(); ++k) {
    const std::string kept = annotations[k]["levelName"].get<std::string>();
    const auto text = ReadFile(assets / "Levels" / (kept + ".json"));
    if (!text) return Fail("cannot read " + kept);
    introduce(static_cast<int>(k) + 1, TileNames(*text));
  }

  for (int n = first; n <= last; ++n) {
    levelgen::Params params;
    params.number = n;
    params.difficulty = levelgen::DifficultyOf(n, perMap, perWorld);
    params.seed = seed + static_cast<uint64_t>(n) * 1000;
    const auto outcome = levelgen::Generate(params);
    if (!outcome.level) return Fail(outcome.error);
    const auto& level = *outcome.level;
    const std::string name = "Level" + std::to_string(n);
    if (!WriteFile(assets / "Levels" / (name + ".json"), level.text)) return Fail("cannot write " + name);
    std::printf("%s: difficulty %.2f, seed %llu, %d colours, %d rows, %d bubbles, won %d/20, %.1f left\n",
                name.c_str(), params.difficulty, static_cast<unsigned long long>(level.seed), level.colors, level.rows,
                level.bubbles, level.wins, level.margin);
    annotations.push_back({{"levelName", name}});
    introduce(n, std::set<std::string>(level.tiles.begin(), level.tiles.end()));
  }
  system["levelAnnotations"] = annotations;
  std::stable_sort(intros.begin(), intros.end(), [](const pf::OrderedJson& a, const pf::OrderedJson& b) {
    return a["levelIdx"].get<int>() < b["levelIdx"].get<int>();
  });
  system["tileIntros"] = intros;
  pf::OrderedJson areas = pf::OrderedJson::array();
  for (int map = 1; map <= 10; ++map) areas.push_back("Map/Area" + std::to_string(map));
  system["mapAreaBackgroundSprites"] = areas;
  if (!WriteFile(catalogue, system.dump(2) + "\n")) return Fail("cannot write the catalogue");
  std::printf("catalogue: %zu levels\n", annotations.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  pf::Log::SetQuiet(true);
  std::string assets, out;
  int first = 14, last = 200, level = 0;
  double difficulty = -1;
  uint64_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) return Fail("no value after " + arg);
    ++i;
    if (arg == "--assets") assets = value;
    else if (arg == "--first") first = std::atoi(value);
    else if (arg == "--last") last = std::atoi(value);
    else if (arg == "--seed") seed = std::strtoull(value, nullptr, 10);
    else if (arg == "--level") level = std::atoi(value);
    else if (arg == "--difficulty") difficulty = std::atof(value);
    else if (arg == "--out") out = value;
    else return Fail("unknown option " + arg);
  }
  if (level > 0) {
    if (difficulty < 0 || difficulty > 1) return Fail("--difficulty from 0 to 1 is needed with --level");
    const auto outcome = levelgen::Generate({level, difficulty, seed});
    if (!outcome.level) return Fail(outcome.error);
    if (out.empty()) std::cout << outcome.level->text;
    else if (!WriteFile(out, outcome.level->text)) return Fail("cannot write " + out);
    return 0;
  }
  if (assets.empty()) return Fail("--assets DIR or --level N --difficulty D is needed");
  if (first < 1 || last < first) return Fail("--first and --last make no range");
  return Catalogue(assets, first, last, seed);
}
