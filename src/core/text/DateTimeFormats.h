// The date and time formats offered per language: the built-in lists of the
// three kinds of language, the user's replacements and chosen defaults, and
// the section of the settings file that keeps what the user changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/Settings.h"
#include "platform/base/Locale.h"

namespace qm {

// The built-in formats of a language's kind: dates first, then times.
struct TBuiltinDateTimeFormats {
  std::vector<std::string_view> formats;
  int dateCount = 0;
};
const TBuiltinDateTimeFormats& BuiltinDateTimeFormats(platform::LangId language);

enum TDateTimeListFlags : unsigned { kListDates = 1u << 0, kListTimes = 1u << 1 };

struct TDateTimeFormatLine {
  std::u16string format;
  int index = 0;
};

class TLangDateTimeFormatInfo {
 public:
  // `overrides` holds one line per format index ("\r\n" between lines); an
  // index outside its range becomes the kind's default. `systemLanguage` is
  // the language the system's own short and long dates (indexes 0 and 1)
  // belong to.
  TLangDateTimeFormatInfo(platform::LangId language, std::u16string_view overrides, int defaultDate,
                          int defaultTime, int current, platform::LangId systemLanguage);

  std::vector<TDateTimeFormatLine> GetFormatList(unsigned flags, bool dropDuplicates,
                                                 double now) const;
  bool IsModified() const;
  // The format of the index: the user's line when set, else the built-in one.
  std::u16string Format(int index) const;

  platform::LangId language;
  int defaultDate = 0;
  int defaultTime = 0;
  int current = 0;
  std::vector<std::u16string> overrides;

 private:
  bool IsSystemLanguage() const;
  platform::LangId systemLanguage_;
};

class TDateTimeFormatInfo {
 public:
  explicit TDateTimeFormatInfo(platform::LangId systemLanguage = platform::UserDefaultLanguage())
      : systemLanguage_(systemLanguage) {}
  TDateTimeFormatInfo(const TDateTimeFormatInfo& other) { Assign(other); }
  TDateTimeFormatInfo& operator=(const TDateTimeFormatInfo& other) {
    Assign(other);
    return *this;
  }

  // The record of the language, made with the built-in defaults when absent.
  TLangDateTimeFormatInfo& ForLanguage(platform::LangId language);
  void Assign(const TDateTimeFormatInfo& other);
  void Clear() { records_.clear(); }
  // Drops the language's record: its built-in formats and defaults return.
  void Forget(platform::LangId language);

  // "Count" and the sections "DateTime\%d" of the current section's store.
  void Load(TSettingsStorage& store);
  void Save(TSettingsStorage& store) const;
  // The first date or time format of the language's list (the default one).
  std::u16string DefaultFormat(platform::LangId language, bool timeFormat);

  const std::vector<std::unique_ptr<TLangDateTimeFormatInfo>>& Records() const { return records_; }

 private:
  platform::LangId systemLanguage_ = 0;
  std::vector<std::unique_ptr<TLangDateTimeFormatInfo>> records_;
};

}  // namespace qm
