// The small per-user item file ("xqv.dat") that records where the user data
// folder lies: numbered items, each a 32-bit little-endian id (only its low
// byte counts), a 32-bit little-endian signed length and that many data bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/FileIO.h"

namespace qm {

// Items of the per-user item file.
inline constexpr std::uint8_t kSysItemDate = 1;          // 8-byte date stamp of the last save
inline constexpr std::uint8_t kSysItemUserFolder = 6;    // the user data folder, UTF-8
inline constexpr std::uint8_t kSysItemMoveFolderTo = 7;  // the folder the user asked to move to
inline constexpr std::uint8_t kSysItemUiZoom = 8;        // interface zoom in percent, decimal text

class TSysData {
 public:
  explicit TSysData(std::u16string fileName) : fileName_(std::move(fileName)) {}

  // Reads the file whole (a missing, unreadable or oversized file gives no
  // items) and keeps the well-formed items before any damage.
  void Load();
  // Cuts the contents after the last item whose header and data fit.
  void Validate();

  // The data of the first item with that id; empty when there is none.
  std::string GetItem(std::uint8_t id) const;
  // Overwrites an item of the same length in place; otherwise the old item (if
  // any) is removed and the new one appended.
  void SetItem(std::uint8_t id, std::string_view data);
  // Item 1 as a date-time (days since 30 December 1899, local time); 0 when
  // it is not exactly 8 bytes long.
  double GetDate() const;
  // Stamps item 1 with the current local date and time and replaces the file
  // safely. Returns the error when the file could not be written.
  [[nodiscard]] std::optional<platform::TFileError> Save();

  const std::string& Bytes() const { return bytes_; }
  const std::u16string& FileName() const { return fileName_; }

 private:
  std::u16string fileName_;
  std::string bytes_;
};

}  // namespace qm
