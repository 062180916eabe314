#pragma once
// Loading and saving records: JSON and byte assets of the read-only resource folder (assets/), and
// JSON files of the persistent data folder, such as the items file "playerItems.json".
//
// Persistent files are written crash-safely (temporary file, flushed, renamed over the old one), so
// a killed writer leaves the old or the new content, never a torn file. A persistent file that
// exists but cannot be used (unreadable, or not a record of the asked type) is moved aside under
// "<name>.corrupt-<n>" with a log line before the caller gets nothing back, so a later save of
// defaults never replaces what the player had.
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json_helper.h"
#include "platform/core/json.h"
#include "platform/core/object.h"

class CharacterData;

// What a read of a persistent file found.
enum class PersistentFileState {
  Loaded,      // the record came back
  Missing,     // no file: not an error
  Empty,       // a file without content (logged)
  Unreadable,  // the file could not be read (logged, moved aside)
  Corrupt,     // the text is not a record of the asked type (logged, moved aside)
};

template <class T>
struct PersistentFile {
  PersistentFileState state = PersistentFileState::Missing;
  std::optional<T> record;
  std::string keptAs;  // name the unusable file was moved to; empty when it was not moved
};

// Records that can also be kept as byte assets: a record with a stable type name.
template <class T>
concept BinaryRecord = record_json::Record<T> && requires {
  { T::kSerialTypeName } -> std::convertible_to<std::string_view>;
};

class ResourceIOManager : public pf::Component {
 public:
  // ---- Resource folder ----

  // The JSON asset at path + ".json"; nothing when it is missing ("Unable to load resource in path :
  // " + path) or does not hold a T (one error line).
  template <record_json::Record T>
  static std::optional<T> LoadJsonFile(const std::string& path) {
    auto text = ReadResourceFile(path, ".json", /*quiet_when_missing=*/false);
    if (!text) return std::nullopt;
    return ParseResource<T>(*text, path);
  }

  // The byte asset at path + ".bytes" written by SaveResource; nothing when it is missing (logged as
  // above), unreadable, or holds an object of another type (one log line each).
  template <BinaryRecord T>
  static std::optional<T> LoadResource(const std::string& path) {
    auto bytes = ReadResourceFile(path, ".bytes", /*quiet_when_missing=*/false);
    if (!bytes) return std::nullopt;
    auto object = DecodeObject(*bytes, path, T::kSerialTypeName);
    if (!object) return std::nullopt;
    std::string why;
    auto record = JsonHelper::FromJson<T>(*object, &why);
    if (!record) LogUnreadableResource(path, why);
    return record;
  }

  // The character data asset "Characters/" + name; nothing, without a message, when there is none.
  template <class T = CharacterData>
  static std::optional<T> LoadCharacterData(const std::string& characterName) {
    const std::string path = "Characters/" + characterName;
    auto text = ReadResourceFile(path, ".json", /*quiet_when_missing=*/true);
    if (!text) return std::nullopt;
    return ParseResource<T>(*text, path);
  }

  // Authoring: writes the record's JSON text and a line break to the resource folder at path +
  // ".json", replacing the file; logs "resource is saved to path : " + the full path.
  template <record_json::Record T>
  static bool SaveJsonFile(const T& record, const std::string& path) {
    return WriteResourceFile(path + ".json", JsonHelper::ToJsonText(record) + "\n");
  }

  // Authoring: writes the object as a byte asset at path + ".bytes" (created or replaced).
  template <BinaryRecord T>
  static bool SaveResource(const T& object, const std::string& path) {
    return WriteResourceFile(path + ".bytes", EncodeObject(T::kSerialTypeName, JsonHelper::ToJson(object)));
  }

  // ---- Persistent data folder ----
  // The folder is the platform's persistent data folder unless one is given (tests, tools).

  // The record in the file (the name relative to the persistent data folder, used unchanged);
  // nothing when the file is missing (no message), empty ("Unable to load resource in path : " +
  // name) or unusable (logged and moved aside).
  template <record_json::Record T>
  static std::optional<T> LoadJsonFileFromPersistenData(const std::string& name, const std::string& folder = {}) {
    return ReadPersistentJson<T>(name, folder).record;
  }

  // The same read, telling what was found.
  template <record_json::Record T>
  static PersistentFile<T> ReadPersistentJson(const std::string& name, const std::string& folder = {}) {
    PersistentFile<T> result;
    auto text = ReadPersistentText(name, folder, result.state, result.keptAs);
    if (result.state != PersistentFileState::Loaded) return result;
    std::string why;
    result.record = JsonHelper::FromJsonText<T>(text, &why);
    if (!result.record) {
      result.state = PersistentFileState::Corrupt;
      result.keptAs = SetAsideUnusable(name, folder, why);
    }
    return result;
  }

  // Replaces the file with the record's compact JSON text and one line break, crash-safely; false
  // (with a log line) when it could not be written, the old content then left as it was.
  template <record_json::Record T>
  static bool SaveJsonFileFromPersistentData(const T& record, const std::string& name,
                                             const std::string& folder = {}) {
    return WritePersistentText(name, folder, JsonHelper::ToJsonText(record) + "\n");
  }

  // ---- Byte format of SaveResource / LoadResource ----

  // "PMOB", format byte 1, type name length (2 bytes, little endian), type name, CBOR of the JSON.
  static std::string EncodeObject(std::string_view type_name, const pf::OrderedJson& json);
  // The JSON of an object of the expected type; nothing (one log line) otherwise.
  static std::optional<pf::Json> DecodeObject(const std::string& bytes, const std::string& path,
                                              std::string_view expected_type);

 private:
  static std::optional<std::string> ReadResourceFile(const std::string& path, const char* extension,
                                                     bool quiet_when_missing);
  static bool WriteResourceFile(const std::string& relative, const std::string& content);
  static void LogUnreadableResource(const std::string& path, const std::string& why);
  template <record_json::Record T>
  static std::optional<T> ParseResource(const std::string& text, const std::string& path) {
    std::string why;
    auto record = JsonHelper::FromJsonText<T>(text, &why);
    if (!record) LogUnreadableResource(path, why);
    return record;
  }

  // The text of a persistent file; state Loaded unless it is missing, empty or unreadable.
  static std::string ReadPersistentText(const std::string& name, const std::string& folder, PersistentFileState& state,
                                        std::string& kept_as);
  // Logs why the file cannot be used and moves it aside; the new name, or empty when it stayed.
  static std::string SetAsideUnusable(const std::string& name, const std::string& folder, const std::string& why);
  static bool WritePersistentText(const std::string& name, const std::string& folder, const std::string& text);
};
