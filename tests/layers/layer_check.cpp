// Checks every quoted #include of the source tree against the folder table, and that the SDL,
// Box2D, SQLite, curl, OpenSSL and httplib headers stay in platform/ and server/ (and their tests).
//
//   layer_check <source root> <table file>
//
// The table file is written by the build from cmake/layers.cmake, one row per line:
// "<folder>: <dep> <dep> ...". A file belongs to the row with the longest matching folder;
// tests/<path> belongs to the row of <path>. app/, bench/, tests/support/ and files of no row
// (tests/content ...) sit on top and may include any folder.
//
// The rule, for the files of a row's folder: a row names exactly the folders its files include.
//   - an include of a folder that is not on the row is a fault, even when that folder is reachable
//     through another row (the row must say so itself; linking stays transitive);
//   - a folder on the row that none of its files includes is a fault too, so rows never grow
//     past what the code uses.
// A test folder links its row and so everything below it: it may include any folder below its
// row, directly or not. Prints one line per fault, naming file and line (or the row), and exits 1
// when there is any.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Table {
  std::vector<std::string> folders;                     // in table order
  std::map<std::string, std::vector<std::string>> row;  // folder -> the folders on its row
  std::map<std::string, std::set<std::string>> below;   // folder -> every folder it reaches

  // The row a root-relative path belongs to; "" for the top (no row).
  std::string RowOf(std::string path) const {
    if (path.rfind("tests/", 0) == 0) path = path.substr(6);
    std::string best;
    for (const auto& f : folders)
      if (path.rfind(f + "/", 0) == 0 && f.size() > best.size()) best = f;
    return best;
  }
  bool OnRow(const std::string& folder, const std::string& dep) const {
    const auto& deps = row.at(folder);
    return std::find(deps.begin(), deps.end(), dep) != deps.end();
  }
  bool Below(const std::string& folder, const std::string& dep) const { return below.at(folder).count(dep) > 0; }
};

bool ReadTable(const fs::path& file, Table& table, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read the table " + file.string();
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (line.empty() || colon == std::string::npos) continue;
    std::string folder = line.substr(0, colon);
    std::istringstream deps(line.substr(colon + 1));
    std::string dep;
    auto& direct = table.row[folder];
    while (deps >> dep) {
      if (!table.below.count(dep)) {
        error = "row " + folder + " uses " + dep + ", which has no row above it";
        return false;
      }
      direct.push_back(dep);
    }
    // Rows only use rows above them, so one pass in table order closes the relation.
    auto& all = table.below[folder];
    for (const auto& d : direct) {
      all.insert(d);
      all.insert(table.below[d].begin(), table.below[d].end());
    }
    table.folders.push_back(folder);
  }
  if (table.folders.empty()) error = "the table is empty";
  return !table.folders.empty();
}

// The header named by an #include line and whether it is quoted; false when the line is none.
bool ParseInclude(const std::string& line, std::string& header, bool& quoted) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return false;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return false;
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return false;
  quoted = line[i] == '"';
  size_t end = line.find(quoted ? '"' : '>', i + 1);
  if (end == std::string::npos) return false;
  header = line.substr(i + 1, end - i - 1);
  return true;
}

bool IsThirdParty(const std::string& header) {
  for (const char* p : {"SDL", "box2d/", "sqlite3.h", "curl/", "openssl/", "httplib.h", "boost/"})
    if (header.rfind(p, 0) == 0) return true;
  return false;
}

bool Skipped(const std::string& rel) {
  static const std::vector<std::string> dirs = {".git/",    "build",  "assets/",      "docs/",
                                                "scripts/", "cmake/", "tests/layers/"};
  return std::any_of(dirs.begin(), dirs.end(), [&](const std::string& d) { return rel.rfind(d, 0) == 0; });
}

bool ThirdPartyAllowed(const std::string& rel) {
  for (const char* p : {"platform/", "server/", "tests/platform/", "tests/server/", "bench/server_"})
    if (rel.rfind(p, 0) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: layer_check <source root> <table file>\n";
    return 2;
  }
  const fs::path root = argv[1];
  Table table;
  std::string error;
  if (!ReadTable(argv[2], table, error)) {
    std::cerr << "layer_check: " << error << "\n";
    return 2;
  }

  int faults = 0, files = 0;
  std::vector<fs::path> sources;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).generic_string();
    if (Skipped(rel)) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (it->is_regular_file() && (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc"))
      sources.push_back(it->path());
  }
  std::sort(sources.begin(), sources.end());

  // Row -> the folders its own files (not its tests) include.
  std::map<std::string, std::set<std::string>> used;
  for (const auto& file : sources) {
    ++files;
    const std::string rel = fs::relative(file, root).generic_string();
    const std::string row = table.RowOf(rel);
    const bool isTest = rel.rfind("tests/", 0) == 0;
    std::ifstream in(file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      std::string target;
      bool quoted = false;
      if (!ParseInclude(line, target, quoted)) continue;
      if (IsThirdParty(target) && !ThirdPartyAllowed(rel)) {
        std::cout << rel << ":" << n << ": " << target.substr(0, target.find_first_of("/._"))
                  << " header outside platform/ and server/\n";
        ++faults;
        continue;
      }
      if (!quoted) continue;
      std::string hit;
      if (fs::exists(root / target))
        hit = fs::path(target).lexically_normal().generic_string();
      else if (isTest && fs::exists(root / "tests" / target))
        hit = "tests/" + fs::path(target).lexically_normal().generic_string();
      else if (fs::exists(file.parent_path() / target))
        hit = fs::relative(file.parent_path() / target, root).lexically_normal().generic_string();
      if (hit.empty()) continue;
      if (row.empty()) continue;  // the top may use anything
      if (!isTest && (hit.rfind("tests/", 0) == 0 || hit.rfind("app/", 0) == 0 || hit.rfind("bench/", 0) == 0)) {
        std::cout << rel << ":" << n << ": " << row << " may not include \"" << target
                  << "\" (tests, app and bench sit on top)\n";
        ++faults;
        continue;
      }
      const std::string to = table.RowOf(hit);
      if (to.empty() || to == row) continue;
      if (!table.Below(row, to)) {
        std::cout << rel << ":" << n << ": " << row << " may not include \"" << target << "\" (" << to
                  << " is not below it)\n";
        ++faults;
        continue;
      }
      if (isTest) continue;  // a test may use anything below its row
      used[row].insert(to);
      if (!table.OnRow(row, to)) {
        std::cout << rel << ":" << n << ": " << row << " includes \"" << target << "\" of " << to
                  << ", which is not on its row (a row names every folder its files include, even one "
                     "reachable through another row): add "
                  << to << " to the row of " << row << " in cmake/layers.cmake\n";
        ++faults;
      }
    }
  }

  for (const auto& folder : table.folders)
    for (const auto& dep : table.row.at(folder))
      if (!used[folder].count(dep)) {
        std::cout << "cmake/layers.cmake: the row of " << folder << " names " << dep
                  << ", which no file of " << folder
                  << " includes (a row names only the folders its files include): take it off the row\n";
        ++faults;
      }

  std::cout << files << " files checked against " << table.folders.size() << " rows, " << faults << " faults\n";
  return faults ? 1 : 0;
}
