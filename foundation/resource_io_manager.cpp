/*
 * Does the untyped file work behind the header's templates. A byte asset goes through
 * ReadResourceFile and DecodeObject before the template turns the JSON into a record; saving runs
 * the other way through EncodeObject and WriteResourceFile. For persistent files
 * ReadPersistentText reports a state next to the text, and SetAsideUnusable follows when that text
 * does not parse. Nothing is kept between calls, and failures come back as an empty optional,
 * false or a state.
 */
#include "foundation/resource_io_manager.h"

#include <cstdint>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/storage/data_files.h"

namespace {

constexpr std::string_view kObjectMagic = "PMOB";
constexpr char kObjectFormat = 1;
constexpr const char* kMissingResource = "Unable to load resource in path : ";

}  // namespace

// ---- Resource folder ----

std::optional<std::string> ResourceIOManager::ReadResourceFile(const std::string& path, const char* extension,
                                                               bool quiet_when_missing) {
  auto text = pf::Resources::LoadText(path + extension);
  // The message carries the path without the extension, so a missing .json and a missing .bytes
  // asset log the same line.
  if (!text && !quiet_when_missing) pf::Log::Error(kMissingResource + path);
  return text;
}

bool ResourceIOManager::WriteResourceFile(const std::string& relative, const std::string& content) {
  pf::DataFiles folder(pf::Resources::AssetRoot());
  if (!folder.Write(relative, content)) return false;
  pf::Log::Info("resource is saved to path : " + folder.PathOf(relative));
  return true;
}

void ResourceIOManager::LogUnreadableResource(const std::string& path, const std::string& why) {
  pf::Log::Error("resource " + path + " could not be read: " + why);
}

std::string ResourceIOManager::EncodeObject(std::string_view type_name, const pf::OrderedJson& json) {
  std::string bytes(kObjectMagic);
  bytes.push_back(kObjectFormat);
  const auto length = static_cast<uint16_t>(type_name.size());
  // Low byte first: a 300-character name is stored as 44 and then 1, which DecodeObject joins
  // again as 44 + 256.
  bytes.push_back(static_cast<char>(length & 0xff));
  bytes.push_back(static_cast<char>(length >> 8));
  bytes.append(type_name.substr(0, length));
  std::vector<uint8_t> body = pf::OrderedJson::to_cbor(json);
  bytes.append(body.begin(), body.end());
  return bytes;
}

std::optional<pf::Json> ResourceIOManager::DecodeObject(const std::string& bytes, const std::string& path,
                                                        std::string_view expected_type) {
  // Four magic bytes, the format byte and two length bytes make 7; the type name starts at that
  // offset.
  const size_t header = kObjectMagic.size() + 3;
  // The size test has to come first, because the later tests and the length bytes below index into
  // the header.
  if (bytes.size() < header || bytes.compare(0, kObjectMagic.size(), kObjectMagic) != 0 ||
      bytes[kObjectMagic.size()] != kObjectFormat) {
    LogUnreadableResource(path, "not an object file of this game");
    return std::nullopt;
  }
  // Going through uint8_t keeps a byte of 128 or more from turning negative where char is signed,
  // which would spoil the joined length.
  const auto low = static_cast<uint8_t>(bytes[kObjectMagic.size() + 1]);
  const auto high = static_cast<uint8_t>(bytes[kObjectMagic.size() + 2]);
  const size_t length = low | (static_cast<size_t>(high) << 8);
  // Must precede the view below, which would otherwise reach past the end of the bytes.
  if (bytes.size() < header + length) {
    LogUnreadableResource(path, "the type name is cut short");
    return std::nullopt;
  }
  const std::string_view type(bytes.data() + header, length);
  if (type != expected_type) {
    pf::Log::Warning("resource " + path + " holds a " + std::string(type) + ", not a " + std::string(expected_type));
    return std::nullopt;
  }
  // Strict parsing also rejects bytes left over after the CBOR value. With exceptions off, a
  // failure shows up as a discarded value, tested next.
  pf::Json json = pf::Json::from_cbor(bytes.begin() + static_cast<std::ptrdiff_t>(header + length), bytes.end(),
                                      /*strict=*/true, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    LogUnreadableResource(path, "the object data is damaged");
    return std::nullopt;
  }
  return json;
}

// ---- Persistent data folder ----

std::string ResourceIOManager::ReadPersistentText(const std::string& name, const std::string& folder,
                                                  PersistentFileState& state, std::string& kept_as) {
  pf::DataFiles files(folder);
  auto text = files.Read(name);
  if (!text) {
    // Asked after a failed read, to tell an absent file from one that is there.
    if (files.Exists(name)) {
      // There but unreadable: keep it away from the next save.
      state = PersistentFileState::Unreadable;
      // Stays empty when the move fails, so the caller can tell that the file was not moved.
      kept_as = files.MoveAside(name).value_or("");
    } else {
      state = PersistentFileState::Missing;
    }
    return {};
  }
  // An empty file holds nothing to preserve, so it is logged but left in place.
  if (text->empty()) {
    pf::Log::Error(kMissingResource + name);
    state = PersistentFileState::Empty;
    return {};
  }
  state = PersistentFileState::Loaded;
  // Moves the string out of the optional; returning *text alone would copy it.
  return std::move(*text);
}

std::string ResourceIOManager::SetAsideUnusable(const std::string& name, const std::string& folder,
                                                const std::string& why) {
  // The reason is logged before the move, so it is on record even when the move fails.
  pf::Log::Error("data file " + name + " could not be parsed (" + why + "); defaults are used");
  return pf::DataFiles(folder).MoveAside(name).value_or("");
}

bool ResourceIOManager::WritePersistentText(const std::string& name, const std::string& folder,
                                            const std::string& text) {
  return pf::DataFiles(folder).Write(name, text);
}
