/*
 * Inserts the current date or time at the selection, either as text fixed at that moment or as a
 * field. RunDateTimeCommand turns a command number into an index in the format list of the
 * selection's language and hands it to InsertDateTime, which formats the text or builds the field
 * instruction and passes it to the command dispatcher. The choice between text and field, and the
 * letter case, come from one shared options object. While the insertion runs, a scope object makes
 * the document type in the date's language.
 */
#include "ui/commands/DateTimeInsertCommands.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/Files.h"
#include "core/settings/ConfigMan.h"
#include "core/text/DateTimeFormats.h"
#include "core/text/LocaleDateTime.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/StateFlags.h"
#include "editing/ClipboardManager.h"
#include "editing/CommandDispatcher.h"
#include "editing/InsertDelete.h"
#include "editing/Typing.h"
#include "language/AutocorrectOptions.h"
#include "ui/commands/CommandContext.h"

namespace qm {
namespace {

constexpr std::int32_t kCmdCurrentDate = 3540;
constexpr std::int32_t kCmdCurrentTime = 3560;
constexpr std::int32_t kCmdFirstListedFormat = 4260;
constexpr std::int32_t kCmdLastListedFormat = 4300;
constexpr std::int32_t kSoundInsertDateTime = 2460;
constexpr std::array<std::u16string_view, 5> kCaseNames{u"", u"Upper", u"Lower", u"FirstCap",
                                                        u"Caps"};

// The typed text takes the date language for the duration.
class TDateLanguageScope {
 public:
  // The old language is saved before the body overwrites it. The destructor undoes both changes in
  // reverse order, also when the insertion throws.
  TDateLanguageScope(TDoc& doc, std::int32_t language)
      : doc_(doc), saved_(doc.ChosenTypingLanguage) {
    doc_.ChosenTypingLanguage = language;
    doc_.PushFlag(kFlagUseChosenLanguage);
  }
  ~TDateLanguageScope() {
    doc_.PopFlag();
    doc_.ChosenTypingLanguage = saved_;
  }
  TDateLanguageScope(const TDateLanguageScope&) = delete;
  TDateLanguageScope& operator=(const TDateLanguageScope&) = delete;

 private:
  TDoc& doc_;
  std::int32_t saved_;
};

std::u16string DateTimeFieldInstruction(std::u16string_view format, std::uint8_t textCase) {
  std::u16string instruction =
      u"\\@ \"" + QuoteFieldArg(ExpandDateTimeFormat(format)) + u"\"";
  // Case 2, for instance, adds \* Lower after the quoted format; 0 and numbers past the table add
  // no switch.
  if (textCase > 0 && textCase < kCaseNames.size()) {
    instruction += u" \\* ";
    instruction += kCaseNames[textCase];
  }
  return instruction;
}

}  // namespace

TDateTimeInsertOptions& DateTimeInsertOptions() {
  static TDateTimeInsertOptions options;
  return options;
}

void InsertDateTime(TDoc& doc, std::int32_t language, int formatIndex) {
  const auto langId = static_cast<platform::LangId>(language);
  const TLangDateTimeFormatInfo& formats = GetConfigMan().DateTimeFormats().ForLanguage(langId);
  const std::u16string format = formats.Format(formatIndex);
  const TDateTimeInsertOptions& options = DateTimeInsertOptions();
  const TDateLanguageScope scope(doc, language);
  if (options.updateAutomatically) {
    // Dates come before times in the list, so the count of dates is the first time's index: with
    // 16 dates, index 15 gives a DATE field and index 16 a TIME field.
    const int firstTime = BuiltinDateTimeFormats(langId).dateCount;
    const TFieldType fieldType = formatIndex >= firstTime ? kFieldTypeTime : kFieldTypeDate;
    const auto type = static_cast<std::intptr_t>(fieldType);
    const std::u16string instruction = DateTimeFieldInstruction(format, options.textCase);
    PerformCommand(doc, dcInsertField, reinterpret_cast<void*>(type), PointerArg(&instruction));
  } else {
    std::u16string text = FormatDateTimeLocale(format, langId, CurrentDateTime());
    // With this option on for the language, no-break spaces keep the date from being split over
    // two lines.
    if (GetAutocorrectManager().LangOptions(language).spacingFlags & kAcNoBreakSpaces) {
      std::replace(text.begin(), text.end(), u' ', u'\u00A0');
    }
    text = ApplyTextCase(text, options.textCase);
    const std::intptr_t flags =
        ClipboardManager().Options.smartCutAndPaste ? std::intptr_t{kInsertAdjustSpaces} : 0;
    PerformCommand(doc, dcTypeText, &text, flags);
  }
  CommandContext().PlaySoundEvent(kSoundInsertDateTime);
}

bool RunDateTimeCommand(TDoc& doc, std::int32_t command) {
  const bool listed = command >= kCmdFirstListedFormat && command <= kCmdLastListedFormat;
  if (!listed && command != kCmdCurrentDate && command != kCmdCurrentTime) return false;
  const std::int32_t language = SelLanguage(doc);
  const TLangDateTimeFormatInfo& formats =
      GetConfigMan().DateTimeFormats().ForLanguage(static_cast<platform::LangId>(language));
  // Command 4262 means index 2 of the list; the two fixed commands take the language's default
  // entries instead.
  const int index = listed                        ? command - kCmdFirstListedFormat
                    : command == kCmdCurrentDate ? formats.defaultDate
                                                  : formats.defaultTime;
  InsertDateTime(doc, language, index);
  return true;
}

}  // namespace qm
