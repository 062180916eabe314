#pragma once
// The developers' CSV exports: rows of text cells written under the data folder. A producer makes
// each cell safe with GetCSVWord first (quoted when it holds a comma, a quote or a line break, an
// inner quote doubled).
#include <optional>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace PellmoraKit {

using CsvRows = std::vector<std::vector<std::string>>;

// One cell made safe for a comma-separated line; an absent word is logged with its key and
// gives the empty cell.
std::string GetCSVWord(const std::string& key, const std::optional<std::string>& word);
// Writes the rows, each its cells joined by ",", one line each, replacing the file. False (with an
// error line) when the file cannot be made or written; rows already written stay.
bool WriteCsvFile(const std::string& path, const CsvRows& rows);

class PellmoraDataAnalyzer : public pf::Component {
 public:
  std::string analyzedResultDirectory = "/Main/Data";
  // <data folder><directory>/analyzedResult.csv
  bool ExportCSV(const CsvRows& analyzedData) const;
  std::string ExportPath() const;
};

class ChatRoomRecordAnalyzer : public pf::Component {
 public:
  std::string analyzedResultDirectory = "/Main/Data";
  // <data folder><directory>/<filename>.csv
  bool ExportCSV(const CsvRows& analyzedData, const std::string& filename) const;
  std::string ExportPath(const std::string& filename) const;
};

}  // namespace PellmoraKit
