// How an option record's keys are described as data: one row per key with its
// kind, range, default and write rule, and the generic loading, saving and
// resetting that every record shares. Keys that need more than a row says
// are marked special and handled by their owner in row order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/text/NumberText.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"

namespace qm {

enum class TKeyKind : std::uint8_t {
  kInt,       // integer with minimum, maximum and default
  kWord,      // integer with a default only
  kBool,      // 0 or 1
  kBytes,     // up to four small numbers packed in one integer
  kText,      // 8-bit text kept as it is stored
  kWide,      // wide text stored as UTF-8
  kPath,      // portable path
  kList,      // 8-bit lines joined by "||"
  kWideList,  // wide lines joined by "||"
  kSpecial,   // handled by the record's owner
};

enum class TWriteRule : std::uint8_t { kAlways, kIfDifferent, kIfNonZero, kIfSet, kByOwner };

// Byte k of a packed value.
using TOptionBytes = std::array<std::uint8_t, 4>;

// What a key is, without the field that holds it.
struct TKeyInfo {
  std::string_view section;
  std::string_view key;
  TKeyKind kind = TKeyKind::kWord;
  std::int32_t minimum = 0;  // bytes: byte k is the minimum of byte k
  std::int32_t maximum = 0;
  std::int32_t defaultValue = 0;
  TWriteRule rule = TWriteRule::kIfDifferent;
  std::string_view defaultText = {};
  std::uint8_t byteCount = 0;  // bytes: how many are packed
};

template <class R>
using TFieldRef = std::variant<std::monostate, std::int32_t R::*, bool R::*, TOptionBytes R::*,
                               std::string R::*, std::u16string R::*>;

template <class R>
struct TKeyRow {
  TKeyInfo info;
  TFieldRef<R> field;
};

// Called for the rows of kind kSpecial, in row order.
using TSpecialKeyHandler = std::function<void(const TKeyInfo& row)>;

inline TByteTargets ByteTargetsOf(TOptionBytes& bytes, std::uint8_t count) {
  TByteTargets targets{};
  for (std::uint8_t k = 0; k < count && k < 4; ++k) targets[k] = &bytes[k];
  return targets;
}

inline TByteSources ByteSourcesOf(const TOptionBytes& bytes, std::uint8_t count) {
  TByteSources sources{};
  for (std::uint8_t k = 0; k < count && k < 4; ++k) sources[k] = &bytes[k];
  return sources;
}

inline TOptionBytes UnpackBytes(std::int32_t packed) {
  const auto value = static_cast<std::uint32_t>(packed);
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

template <class R>
void ResetKeys(R& record, std::span<const TKeyRow<R>> rows) {
  for (const TKeyRow<R>& row : rows) {
    const TKeyInfo& info = row.info;
    std::visit(
        [&](auto member) {
          using M = decltype(member);
          if constexpr (std::is_same_v<M, std::int32_t R::*>) {
            record.*member = info.defaultValue;
          } else if constexpr (std::is_same_v<M, bool R::*>) {
            record.*member = info.defaultValue != 0;
          } else if constexpr (std::is_same_v<M, TOptionBytes R::*>) {
            record.*member = UnpackBytes(info.defaultValue);
          } else if constexpr (std::is_same_v<M, std::string R::*>) {
            record.*member = info.kind == TKeyKind::kList ? BarsToCRLF(info.defaultText)
                                                          : std::string(info.defaultText);
          } else if constexpr (std::is_same_v<M, std::u16string R::*>) {
            const std::u16string text = Utf8ToUtf16(info.defaultText);
            record.*member = info.kind == TKeyKind::kWideList ? BarsToCRLFW(text) : text;
          }
        },
        row.field);
  }
}

// Calls `visit`(row, field) for every row of a field, `special`(row) for the
// others, in row order.
template <class R, class Visitor>
void ForEachKey(std::span<const TKeyRow<R>> rows, const TSpecialKeyHandler& special,
                Visitor&& visit) {
  for (const TKeyRow<R>& row : rows) {
    if (row.info.kind == TKeyKind::kSpecial) {
      if (special) special(row.info);
      continue;
    }
    std::visit([&](auto member) { visit(row.info, member); }, row.field);
  }
}

template <class R>
void LoadKeys(const TSettingsStorage& store, R& record, std::span<const TKeyRow<R>> rows,
              const TSpecialKeyHandler& special = {}) {
  ForEachKey<R>(rows, special, [&](const TKeyInfo& info, auto member) {
    using M = decltype(member);
    if constexpr (std::is_same_v<M, std::int32_t R::*>) {
      record.*member =
          info.kind == TKeyKind::kInt
              ? store.ReadInteger(info.key, info.minimum, info.maximum, info.defaultValue)
              : store.ReadIntegerDef(info.key, info.defaultValue);
    } else if constexpr (std::is_same_v<M, bool R::*>) {
      record.*member = store.ReadBool(info.key, info.defaultValue != 0);
    } else if constexpr (std::is_same_v<M, TOptionBytes R::*>) {
      store.ReadBytes(info.key, ByteTargetsOf(record.*member, info.byteCount), info.minimum,
                      info.maximum, info.defaultValue);
    } else if constexpr (std::is_same_v<M, std::string R::*>) {
      const std::string text = store.ReadString(info.key, info.defaultText);
      record.*member = info.kind == TKeyKind::kList ? BarsToCRLF(text) : text;
    } else if constexpr (std::is_same_v<M, std::u16string R::*>) {
      if (info.kind == TKeyKind::kPath) {
        const std::u16string path = store.ReadPath(info.key);
        record.*member = path.empty() ? Utf8ToUtf16(info.defaultText) : path;
      } else {
        const std::u16string text =
            store.ReadWideStringDef(info.key, Utf8ToUtf16(info.defaultText));
        record.*member = info.kind == TKeyKind::kWideList ? BarsToCRLFW(text) : text;
      }
    }
  });
}

template <class R>
void SaveKeys(TSettingsStorage& store, const R& record, std::span<const TKeyRow<R>> rows,
              const TSpecialKeyHandler& special = {}) {
  ForEachKey<R>(rows, special, [&](const TKeyInfo& info, auto member) {
    using M = decltype(member);
    if constexpr (std::is_same_v<M, std::int32_t R::*>) {
      const std::int32_t value = record.*member;
      if (info.rule == TWriteRule::kAlways) store.WriteInteger(info.key, value);
      if (info.rule == TWriteRule::kIfDifferent)
        store.WriteIntegerDef(info.key, value, info.defaultValue);
      if (info.rule == TWriteRule::kIfNonZero) store.WriteIntegerNonZero(info.key, value);
    } else if constexpr (std::is_same_v<M, bool R::*>) {
      const bool value = record.*member;
      if (info.rule == TWriteRule::kAlways || value != (info.defaultValue != 0))
        store.WriteBool(info.key, value);
    } else if constexpr (std::is_same_v<M, TOptionBytes R::*>) {
      store.WriteBytes(info.key, ByteSourcesOf(record.*member, info.byteCount), info.defaultValue);
    } else if constexpr (std::is_same_v<M, std::string R::*>) {
      const std::string& text = record.*member;
      const std::string defaultText = info.kind == TKeyKind::kList ? BarsToCRLF(info.defaultText)
                                                                   : std::string(info.defaultText);
      if (info.rule == TWriteRule::kAlways) store.WriteString(info.key, text);
      if (info.rule == TWriteRule::kIfSet) store.WriteStringIfSet(info.key, text);
      if (info.rule == TWriteRule::kIfDifferent) store.WriteStringDef(info.key, text, defaultText);
    } else if constexpr (std::is_same_v<M, std::u16string R::*>) {
      const std::u16string& text = record.*member;
      const std::u16string defaultText = Utf8ToUtf16(info.defaultText);
      if (info.kind == TKeyKind::kPath) {
        if (info.rule == TWriteRule::kIfSet ||
            (info.rule == TWriteRule::kIfDifferent && text != defaultText))
          store.WritePath(info.key, text);
        return;
      }
      if (info.rule == TWriteRule::kAlways) store.WriteWideString(info.key, text);
      if (info.rule == TWriteRule::kIfSet) store.WriteWideStringIfSet(info.key, text);
      if (info.rule == TWriteRule::kIfDifferent)
        store.WriteWideStringDef(
            info.key, text,
            info.kind == TKeyKind::kWideList ? BarsToCRLFW(defaultText) : defaultText);
    }
  });
}

template <class R>
void AppendKeyInfos(std::vector<TKeyInfo>& infos, std::span<const TKeyRow<R>> rows) {
  for (const TKeyRow<R>& row : rows) infos.push_back(row.info);
}

}  // namespace qm
