// The per-language date and time formats and their settings sections.
#include "core/text/DateTimeFormats.h"

#include <algorithm>
#include <string>

#include "core/text/LocaleDateTime.h"
#include "core/text/NumberText.h"
#include "core/text/Unicode.h"

namespace qm {
namespace {

// Supplies each language with a numbered list of date and time patterns, keeps the user's changes
// to it and stores those changes in the settings. A format is known by its index everywhere: the
// built-in list, the override lines, the chosen defaults and the saved numbers share one
// numbering, with dates below dateCount and times from it up. ForLanguage finds or makes a
// language's record, whose constructor forces the indexes into range, so Load can hand it raw
// values. An empty override line means the built-in pattern, which Format resolves. Save writes
// just the records that IsModified reports.
const TBuiltinDateTimeFormats kOtherFormats{{"ddddd",
                                             "dddddd",
                                             "dd MMMM yyyy",
                                             "dd/MM/yy",
                                             "yyyy-MM-dd",
                                             "dd-MMM-yy",
                                             "dd.MM.yyyy",
                                             "dd MMM. yy",
                                             "MMMM yy",
                                             "MMM-yy",
                                             "dd/MM/yyyy HH:mm",
                                             "dd/MM/yyyy HH:mm:ss",
                                             "dd/MM/yyyy HH:mm tt",
                                             "dd/MM/yyyy HH:mm:ss tt",
                                             "dddd, dd MMMM yyyy, HH:mm",
                                             "dddd, dd MMMM yyyy, hh:mm tt",
                                             "dddd, dd MMMM yyyy, HH:mm:ss",
                                             "dddd, dd MMMM yyyy, hh:mm:ss tt",
                                             "HH:mm",
                                             "HH:mm:ss",
                                             "h:mm tt",
                                             "h:mm:ss tt"},
                                            18};

// Month-first counterpart of the list above with the same layout: 22 patterns, dates at 0 to 17
// and times at 18 to 21. Saved settings refer to patterns by index, so putting a new one in the
// middle would shift the meaning of stored defaults and overrides.
const TBuiltinDateTimeFormats kEnglishUsFormats{{"ddddd",
                                                 "dddddd",
                                                 "MMMM dd, yyyy",
                                                 "dd MMMM yyyy",
                                                 "M/dd/yy",
                                                 "yyyy-MM-dd",
                                                 "dd-MMM-yy",
                                                 "M.dd.yyyy",
                                                 "MMM. dd, yy",
                                                 "MMMM yy",
                                                 "M/dd/yyyy HH:mm",
                                                 "M/dd/yyyy HH:mm:ss",
                                                 "M/dd/yyyy HH:mm tt",
                                                 "M/dd/yyyy HH:mm:ss tt",
                                                 "dddd, MMMM dd, yyyy, HH:mm",
                                                 "dddd, MMMM dd, yyyy, hh:mm tt",
                                                 "dddd, MMMM dd, yyyy, HH:mm:ss",
                                                 "dddd, MMMM dd, yyyy, hh:mm:ss tt",
                                                 "HH:mm",
                                                 "HH:mm:ss",
                                                 "h:mm tt",
                                                 "h:mm:ss tt"},
                                                18};

// A longer list with its own split: 31 patterns, dates at 0 to 27 and times at 28 to 30, so an
// index from another kind of language can't be carried over. The quotes mark literal words such as
// 'le' inside a pattern.
const TBuiltinDateTimeFormats kFrenchFormats{{"ddddd",
                                              "dddddd",
                                              "dd/MM/yy",
                                              "'le' dd/MM/yy",
                                              "dd/MM/yyyy",
                                              "'le' dd/MM/yyyy",
                                              "dd.MM.yyyy",
                                              "dd.MM.yy",
                                              "yy-MM-dd",
                                              "dddd d MMMM yyyy",
                                              "'le' d MMMM yyyy",
                                              "dddd, 'le' d MMMM yyyy",
                                              "'le' dddd d MMMM yyyy",
                                              "d MMMM, yyyy",
                                              "dd-MMM-yyyy",
                                              "dd-MMM-yy",
                                              "MMMM yyyy",
                                              "dd/MM/yyyy HH:mm:ss",
                                              "dddd, d MMMM yyyy HH:mm:ss",
                                              "dddd, d MMMM yyyy HH:mm",
                                              "dddd, hh:mm",
                                              "d MMMM yyyy, hh:mm",
                                              "dd-MMM-yy, hh:mm",
                                              "dddd, dd-MMM-yy hh:mm",
                                              "dd-MMM-yy, HH:mm",
                                              "dd-MMM-yy, HH:mm:ss",
                                              "dddd d MMMM yyyy, hh:mm",
                                              "dddd d MMMM yyyy, hh:mm:ss",
                                              "HH:mm",
                                              "HH:mm:ss",
                                              "hh 'h' mm"},
                                             28};

// The first format a language other than the system's may use: the two
// before it are the system's own short and long dates.
constexpr int kFirstPortableFormat = 2;

// Cuts only at the CR LF pair and keeps empty lines, because a line's position is its format
// index: "a\r\n\r\nb" gives "a", "" and "b", leaving index 1 on its built-in pattern. An empty
// text gives no lines at all.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(u"\r\n", start);
    lines.emplace_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
    if (end == std::u16string_view::npos) break;
    start = end + 2;
  }
  return lines;
}

}  // namespace

// The result refers to one of the constant lists and stays valid for the whole run, so callers
// hold it by reference. Kinds other than 1 and 2 share the general list.
const TBuiltinDateTimeFormats& BuiltinDateTimeFormats(platform::LangId language) {
  switch (LangDateKind(language)) {
    case 1:
      return kEnglishUsFormats;
    case 2:
      return kFrenchFormats;
    default:
      return kOtherFormats;
  }
}

// Turns unchecked values into a consistent record: afterwards there is one override line per
// built-in format, defaultDate is a date index, and defaultTime is a time index.
TLangDateTimeFormatInfo::TLangDateTimeFormatInfo(platform::LangId languageId,
                                                 std::u16string_view overrideText, int date,
                                                 int time, int currentIndex,
                                                 platform::LangId systemLanguage)
    : language(languageId), systemLanguage_(systemLanguage) {
  const TBuiltinDateTimeFormats& builtin = BuiltinDateTimeFormats(language);
  const int total = static_cast<int>(builtin.formats.size());
  overrides = SplitLines(overrideText);
  // Pads a short list with empty lines and cuts off surplus ones, so Format can index the
  // overrides by any valid format number.
  overrides.resize(static_cast<std::size_t>(total));
  defaultDate = date >= 0 && date < builtin.dateCount ? date : 0;
  // Times start at dateCount, so that is the fallback: in the general list -1 or 5 becomes 18,
  // while 20 is kept.
  defaultTime = time >= builtin.dateCount && time < total ? time : builtin.dateCount;
  // Needs defaultDate already corrected, since it is the fallback here. The current format may be
  // a date or a time, hence the check against the total.
  current = currentIndex >= 0 && currentIndex < total ? currentIndex : defaultDate;
  // Indexes 0 and 1 stand for the system's own dates and suit its language alone. For another
  // language a date of -1 first becomes 0 and is then raised to 2.
  if (!IsSystemLanguage()) {
    if (defaultDate < kFirstPortableFormat) defaultDate = kFirstPortableFormat;
    if (current < kFirstPortableFormat) current = kFirstPortableFormat;
  }
}

bool TLangDateTimeFormatInfo::IsSystemLanguage() const { return language == systemLanguage_; }

std::u16string TLangDateTimeFormatInfo::Format(int index) const {
  const TBuiltinDateTimeFormats& builtin = BuiltinDateTimeFormats(language);
  if (index < 0 || index >= static_cast<int>(builtin.formats.size())) return {};
  const std::u16string& line = overrides[static_cast<std::size_t>(index)];
  return line.empty() ? Utf8ToUtf16(builtin.formats[static_cast<std::size_t>(index)]) : line;
}

// Each line carries its index in the full list, since filtering makes the position in the result
// differ from it. Flags with neither bit set give an empty list.
std::vector<TDateTimeFormatLine> TLangDateTimeFormatInfo::GetFormatList(unsigned flags,
                                                                        bool dropDuplicates,
                                                                        double now) const {
  const TBuiltinDateTimeFormats& builtin = BuiltinDateTimeFormats(language);
  const int total = static_cast<int>(builtin.formats.size());
  std::vector<TDateTimeFormatLine> lines;
  std::vector<std::u16string> results;
  for (int i = IsSystemLanguage() ? 0 : kFirstPortableFormat; i < total; ++i) {
    const bool isDate = i < builtin.dateCount;
    if (!(flags & (isDate ? kListDates : kListTimes))) continue;
    TDateTimeFormatLine line{Format(i), i};
    if (dropDuplicates) {
      // Compares the texts the patterns produce for `now`, not the patterns, so what is dropped
      // can change with the moment passed in. The earliest index wins, and dates and times are
      // checked against the same results.
      std::u16string result = FormatDateTimeLocale(line.format, language, now);
      if (std::find(results.begin(), results.end(), result) != results.end()) continue;
      results.push_back(std::move(result));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// A changed `current` doesn't count, as it is not saved.
bool TLangDateTimeFormatInfo::IsModified() const {
  const TBuiltinDateTimeFormats& builtin = BuiltinDateTimeFormats(language);
  for (const std::u16string& line : overrides)
    if (!line.empty()) return true;
  // The constructor raises the default date of a foreign language to 2, so comparing with 0 would
  // report every untouched foreign record as modified.
  const int builtinDate = IsSystemLanguage() ? 0 : kFirstPortableFormat;
  return defaultDate != builtinDate || defaultTime != builtin.dateCount;
}

// Destroys the record, so references to it obtained from ForLanguage must not be used afterwards.
void TDateTimeFormatInfo::Forget(platform::LangId language) {
  std::erase_if(records_, [language](const auto& record) { return record->language == language; });
}

// Records are held by pointer, so a returned reference survives the addition of other languages;
// it ends when its record is removed by Forget, Clear, Load or Assign.
TLangDateTimeFormatInfo& TDateTimeFormatInfo::ForLanguage(platform::LangId language) {
  for (const auto& record : records_)
    if (record->language == language) return *record;
  // The three -1 values lie outside every range and make the constructor choose the defaults.
  records_.push_back(
      std::make_unique<TLangDateTimeFormatInfo>(language, u"", -1, -1, -1, systemLanguage_));
  return *records_.back();
}

void TDateTimeFormatInfo::Assign(const TDateTimeFormatInfo& other) {
  // Without this check, clearing the records would empty the source as well.
  if (&other == this) return;
  systemLanguage_ = other.systemLanguage_;
  records_.clear();
  // Copies the records themselves, so the two objects share nothing and can be edited
  // independently.
  for (const auto& record : other.records_)
    records_.push_back(std::make_unique<TLangDateTimeFormatInfo>(*record));
}

// Not const, because asking for a language without a record creates one. Such a record is
// unmodified and Save passes over it.
std::u16string TDateTimeFormatInfo::DefaultFormat(platform::LangId language, bool timeFormat) {
  const TLangDateTimeFormatInfo& record = ForLanguage(language);
  return record.Format(timeFormat ? record.defaultTime : record.defaultDate);
}

void TDateTimeFormatInfo::Load(TSettingsStorage& store) {
  records_.clear();
  // Read before the first OpenSection, since Count belongs to the section that is current on
  // entry.
  const std::int32_t count = store.ReadInteger("Count", 0, 1000, 0);
  for (std::int32_t k = 0; k < count; ++k) {
    store.OpenSection("DateTime\\" + std::to_string(k));
    const auto language = static_cast<platform::LangId>(store.ReadInteger("Lang", 0, 0xFFFF, 0));
    // Language 0 marks a section without a usable language; it is skipped and the following ones
    // are still read.
    if (language == 0) continue;
    const int date = store.ReadIntegerDef("DefDateFmt", -1);
    const int time = store.ReadIntegerDef("DefTimeFmt", -1);
    // Bars become CR LF first, as the constructor splits only at that pair.
    const std::u16string overrides = BarsToCRLFW(store.ReadWideString("Overrides"));
    TLangDateTimeFormatInfo& record = ForLanguage(language);
    // Overwrites the record in place, so when two sections name the same language the later one
    // wins and no second record arises.
    record = TLangDateTimeFormatInfo(language, overrides, date, time, -1, systemLanguage_);
  }
}

// Collects the modified records first, because Count has to be written before any section is
// opened and must match the sections numbered from 0. They go out last to first, so a following
// Load holds them in reverse order.
void TDateTimeFormatInfo::Save(TSettingsStorage& store) const {
  std::vector<const TLangDateTimeFormatInfo*> modified;
  for (auto it = records_.rbegin(); it != records_.rend(); ++it)
    if ((*it)->IsModified()) modified.push_back(it->get());
  if (modified.empty()) return;
  store.WriteInteger("Count", static_cast<std::int32_t>(modified.size()));
  for (std::size_t k = 0; k < modified.size(); ++k) {
    const TLangDateTimeFormatInfo& record = *modified[k];
    store.OpenSection("DateTime\\" + std::to_string(k));
    store.WriteInteger("Lang", record.language);
    store.WriteInteger("DefDateFmt", record.defaultDate);
    store.WriteInteger("DefTimeFmt", record.defaultTime);
    std::u16string overrides;
    // Joins all lines, empty ones included, to keep each at its index. With just index 4 set, the
    // text is four line ends and the pattern after trimming; loading splits it into five lines and
    // the constructor pads the rest.
    for (std::size_t i = 0; i < record.overrides.size(); ++i) {
      if (i > 0) overrides += u"\r\n";
      overrides += record.overrides[i];
    }
    // Trailing empty lines add nothing: they stand for built-in formats.
    while (overrides.ends_with(u"\r\n")) overrides.resize(overrides.size() - 2);
    store.WriteWideStringIfSet("Overrides", overrides);
  }
}

}  // namespace qm
