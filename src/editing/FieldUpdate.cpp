// Field evaluation and the writing of field results.
#include "editing/FieldUpdate.h"

#include <algorithm>
#include <optional>

#include "core/Files.h"
#include "core/FormatTypes.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Lines.h"
#include "document/NumberFormats.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/InsertDelete.h"
#include "layout/BoxPainting.h"
#include "layout/Boxes.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "layout/SelectionFormats.h"
#include "layout/Statistics.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

// Counted in UTF-16 units and applied after the case switch, so a 300-unit title is cut to its
// first 256 units before it is written.
constexpr std::size_t kMaxResultLength = 256;
// Long documents repaginate their headers and footers only after this much
// idle time, unless printing forces it.
constexpr std::int32_t kLongDocumentPages = 1000;
constexpr std::int64_t kLongDocumentIdleMs = 30000;

TFieldTypeSet TypeSet(std::initializer_list<std::uint8_t> types) {
  TFieldTypeSet set;
  for (std::uint8_t type : types) set.set(type);
  return set;
}

struct TInstalledFieldClock {
  TFieldClock clock;
};

// The holder may contain an empty function, which is a valid state: the evaluator then reads the
// system time through CurrentDateTime.
TFieldClock& FieldClock() { return ProgramState().Part<TInstalledFieldClock>().clock; }
struct TInstalledFieldUserName {
  TFieldUserName name;
};

TFieldUserName& UserName() { return ProgramState().Part<TInstalledFieldUserName>().name; }
struct TInstalledIdleTimeSource {
  std::function<std::int64_t()> source;
};

// An empty source means that idle time is unknown. UpdatePageFields then does not wait at all,
// even in a long document.
std::function<std::int64_t()>& IdleTime() {
  return ProgramState().Part<TInstalledIdleTimeSource>().source;
}

// Cuts after the last slash of either kind, so "docs/a\b.txt" gives "b.txt". A path that ends in a
// slash gives an empty name, which UpdateFields later writes as "(None)".
std::u16string NameWithoutFolder(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool InHeaderFooterStory(TDoc& doc, std::int32_t paragraph) {
  return doc.StoryOfPar(paragraph) == kStoryHeadersFooters;
}

// The end offset is exclusive and each paragraph after the first is preceded by '\r'. A piece that
// is empty or whose end lies beyond the paragraph's text adds nothing. UpdateFields compares this
// text with the new result to decide whether to write at all.
std::u16string TextOfRange(TDoc& doc, const TDocRange& range) {
  std::u16string text;
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    const TParText plain = doc.Par(p).GetText();
    const std::u16string_view view = plain.View();
    const auto from = static_cast<std::size_t>(p == range.start.paragraph ? range.start.offset : 0);
    const std::size_t to =
        p == range.end.paragraph ? static_cast<std::size_t>(range.end.offset) : view.size();
    if (p != range.start.paragraph) text += u'\r';
    if (from < to && to <= view.size()) text.append(view.substr(from, to - from));
  }
  return text;
}

}  // namespace

// Gives a zero-based page index, or nothing when the paragraph has no lines, there is no layout,
// or the line is not on a page yet. Callers treat that case differently: PageField assumes the
// last page, PageRef shows "?", and PageNumberOf counts back from the end. The line index is
// clamped so that it stays inside the line list.
std::optional<std::int32_t> PageOfPosition(TDoc& doc, const TDocPos& position) {
  TPar& par = doc.Par(position.paragraph);
  if (par.lines.empty() || !doc.LayoutState) return std::nullopt;
  const std::int32_t index =
      std::clamp(par.LineOfChar(position.offset, 0, true), 0, par.LineCount() - 1);
  const std::int32_t page =
      doc.LayoutState->PageOfLine(*par.lines[static_cast<std::size_t>(index)]);
  if (page == kNone) return std::nullopt;
  return page;
}

namespace {

// A positive saved page count marks the saved counts as present; zero falls through to the live
// layout. There the finished count is preferred over the number of pages laid out so far, and the
// result is at least 1, so callers may subtract 1 and still have a valid index.
std::int32_t PageCountForFields(TDoc& doc, bool saved) {
  if (saved && doc.Extras.savedCounts.pages > 0) return doc.Extras.savedCounts.pages;
  TDocLayout& layout = LayoutOf(doc);
  return std::max(layout.FinishedPageCount > 0 ? layout.FinishedPageCount
                                               : static_cast<std::int32_t>(layout.Pages.size()),
                  1);
}

// A page index as the number printed on it: sections that continue the
// numbering pass the walk to the section before them; the first one that
// restarts counts its pages from its restart value.
struct TPageNumber {
  std::int32_t number = 0;
  TSection* numberingSection = nullptr;
};
// Takes a zero-based page index. For a section that restarts at 5 and begins on page index 3, page
// index 4 gives 4 - 3 + 5 = 6. The section returned is the one where the numbering starts, which
// may lie before `from`; it is never null.
TPageNumber PageNumberOf(TDoc& doc, std::int32_t pageIndex, TSection& from) {
  TSection* section = &from;
  while (section->pageNumberStart == kContinuePageNumbers && section->firstPar > 0) {
    section = &doc.SectionOfPar(section->firstPar - 1);
  }
  // The walk reached the start of the document without meeting a restart, so the pages are simply
  // counted from 1.
  if (section->pageNumberStart == kContinuePageNumbers) return {pageIndex + 1, section};
  const std::optional<std::int32_t> first = PageOfPosition(doc, MakePos(section->firstPar, 0));
  const std::int32_t s = section->pageNumberStart;
  // The section's first page is not known yet, so the section is taken to begin on the last known
  // page. With 10 pages and a restart value of 1, page index 9 gives 9 + 1 + 1 - 10 = 1.
  if (!first) return {pageIndex + 1 + s - PageCountForFields(doc, false), section};
  return {pageIndex - *first + s, section};
}

// What one call of UpdateFields shares among its fields.
struct TUpdateContext {
  TSection* section = nullptr;  // set by the caller, else the field's own
  // Filled by the first word or character count and reused for the rest of the call, so several
  // such fields cost one count of the document.
  std::optional<TSavedCounts> statistics;
};

// The results that undo and redo put back into an edited header or footer.
const TFieldTexts*& RestoredTexts() {
  // Borrowed, not owned: the undo hook in InstallFieldUpdate points it at the caller's list for
  // one UpdateFields call and sets it back to null. The evaluator looks at it only while
  // kFlagRestoringFieldTexts is set.
  static const TFieldTexts* texts = nullptr;
  return texts;
}

// Works out the text of one field at a time but does not write it; UpdateFields does that once all
// results are known. It keeps references to the document and the shared context, so it must not
// outlive either. Evaluation still has side effects: PageRef refreshes the field list and may mark
// page fields as pending, and Statistics changes the selection for a moment.
class TEvaluator {
 public:
  TEvaluator(TDoc& doc, TUpdateContext& context) : doc_(doc), context_(context) {}

  // The result and whether it is an error text (which keeps its case).
  std::u16string Evaluate(TField& field, bool& isError) {
    isError = false;
    if (doc_.Flag(kFlagRestoringFieldTexts)) return RestoredText(field);
    const std::u16string& code = field.text;
    const bool inHeader = InHeaderFooterStory(doc_, field.start.paragraph);
    const TDocProps& props = doc_.Props;
    switch (field.fieldType) {
      case kFieldTypeTitle:
        return props.Title;
      case kFieldTypeSubject:
        return props.Subject;
      case kFieldTypeAuthor:
        return doc_.Flag(kFlagShowUserAsAuthor) ? User() : props.Author;
      case kFieldTypeKeywords:
        return props.Keywords;
      case kFieldTypeComments:
        return props.Comments;
      case kFieldTypeLastSavedBy:
        if (doc_.Flag(kFlagShowUserAsAuthor)) return User();
        // A document that has a file name but no recorded last author shows its author instead.
        // Without a file name the empty value is kept and ends up as "(None)".
        return !props.LastAuthor.empty() || doc_.FileName.empty() ? props.LastAuthor : props.Author;
      case kFieldTypeCreateDate:
        return Date(field, props.Created);
      case kFieldTypeSaveDate:
        return Date(field, props.Revised);
      case kFieldTypePrintDate:
        return Date(field, props.Printed);
      case kFieldTypeDate:
      case kFieldTypeTime:
        return Date(field, Now());
      case kFieldTypeNumPages:
        // Headers, and everything evaluated while UpdatePageFields lays the document out again,
        // use the page count taken before that pass. The live count could still be changing while
        // the pages are rebuilt. Outside such a pass the saved count is zero and the live one is
        // used.
        return FormatFieldNumber(
            field, PageCountForFields(doc_, inHeader || doc_.Flag(kFlagSavedPageCounts)),
            kDefaultNumberKind);
      case kFieldTypeNumWords:
      case kFieldTypeNumChars: {
        const TSavedCounts counts =
            inHeader && doc_.Extras.savedCounts.pages > 0 ? doc_.Extras.savedCounts : Statistics();
        return FormatFieldNumber(
            field, field.fieldType == kFieldTypeNumWords ? counts.words : counts.chars,
            kDefaultNumberKind);
      }
      case kFieldTypeFileName:
        // The switch is looked for as plain text anywhere in the code, and the case matters. With
        // it the whole path is shown, otherwise only the part after the last slash.
        return code.find(u"\\p") != std::u16string::npos ? doc_.FileName
                                                         : NameWithoutFolder(doc_.FileName);
      case kFieldTypePage:
        return PageField(field);
      case kFieldTypePageRef:
        return PageRef(field);
      case kFieldTypeSection:
        return FormatFieldNumber(field, SectionIndex(Section(field)) + 1, kDefaultNumberKind);
      case kFieldTypeSectionPages:
        return SectionPages(field);
      case kFieldTypeFileSize: {
        std::int64_t size = props.FileSize;
        if (code.find(u"\\k") != std::u16string::npos) {
          // Shifting rounds down: 2047 bytes show as 1 with "\k", and 1023 bytes as 0.
          size >>= 10;
        } else if (code.find(u"\\m") != std::u16string::npos) {
          size >>= 20;
        }
        return FormatFieldNumber(field, static_cast<std::int32_t>(size), kDefaultNumberKind);
      }
      case kFieldTypeNoteRef:
        return NoteRef(field, isError);
      case kFieldTypeStyleRef:
        return StyleRef(field, isError);
      default:
        return {};
    }
  }

 private:
  std::u16string RestoredText(const TField& field) const {
    if (const TFieldTexts* texts = RestoredTexts()) {
      for (const TFieldText& entry : *texts) {
        // Entries are matched by the address of the field object, not by its position or type. A
        // field that is not listed returns the text it already shows, which normally compares
        // equal in UpdateFields and so is not written.
        if (entry.field == &field) return entry.text;
      }
    }
    return TextOfRange(doc_, field.Range());
  }

  std::u16string User() const { return UserName() ? UserName()() : doc_.Props.Author; }

  double Now() const { return FieldClock() ? FieldClock()() : CurrentDateTime(); }

  std::u16string Date(const TField& field, double value) const {
    const std::int32_t language = LanguageAfterStart(field);
    // The callback supplies the short date or time pattern of the language when the formatter asks
    // for one. A language without platform settings gets "M/d/yyyy" or "h:mm tt".
    return FormatFieldDate(field, static_cast<platform::LangId>(language), value,
                           [](platform::LangId lang, bool timeFormat) -> std::u16string {
                             const auto settings = platform::LocaleDateTimeSettings(lang);
                             if (!settings) return timeFormat ? u"h:mm tt" : u"M/d/yyyy";
                             return timeFormat ? settings->time : settings->shortDate;
                           });
  }

  std::int32_t LanguageAfterStart(const TField& field) const {
    // Reads the character one past the start offset, so the language comes from the result itself.
    // Zero or less counts as not set and gives way to the document's default language.
    const std::int32_t language =
        CharProp(doc_, field.start.paragraph, field.start.offset + 1, kCharLanguage);
    return language > 0 ? language : doc_.DefaultLanguage;
  }

  // The selection is collapsed to the caret during the count and restored afterwards, so the
  // figures do not depend on what the user has selected. The page member stays 0 here;
  // UpdatePageFields fills it in separately.
  TSavedCounts Statistics() {
    if (context_.statistics) return *context_.statistics;
    TCompoundFragment saved;
    saved.Assign(doc_.Selection);
    const TDocPos caret = doc_.Caret;
    doc_.Selection.SetCount(1);
    doc_.Selection.Range(0) = {caret, caret};
    doc_.PushFlag(kFlagQuickWordCount);
    const TDocStatistics s = CollectStatistics(doc_, false);
    doc_.PopFlag();
    doc_.Selection.Assign(saved);
    context_.statistics = TSavedCounts{0, s.words, s.charsWithSpaces};
    return *context_.statistics;
  }

  // The section of the page being evaluated goes first, then one given in the context, then the
  // one the field stands in. A paragraph beyond the main text is mapped to the last main
  // paragraph, because sections are looked up by main-text paragraph.
  TSection& Section(const TField& field) {
    if (doc_.Flag(kFlagEvaluatingPageFields) && doc_.PageFieldSection)
      return *doc_.PageFieldSection;
    if (context_.section) return *context_.section;
    return doc_.SectionOfPar(std::min(field.start.paragraph, doc_.StoryEnd(kStoryMain)));
  }

  std::int32_t SectionIndex(const TSection& section) const {
    const auto& list = doc_.SectionsByStart;
    const auto it = std::find(list.begin(), list.end(), &section);
    // A section that is not in the sorted list falls back to its own ordinal. Both values are
    // zero-based here, and the caller adds 1.
    return it == list.end() ? section.ordinal : static_cast<std::int32_t>(it - list.begin());
  }

  std::optional<std::int32_t> PageIndexOf(const TField& field) {
    // PageFieldPage is one-based while the rest of the evaluator counts pages from zero. Outside
    // page evaluation the end of the field decides, so a result broken over two pages reports the
    // second.
    if (doc_.Flag(kFlagEvaluatingPageFields)) return doc_.PageFieldPage - 1;
    return PageOfPosition(doc_, field.end);
  }

  std::u16string PageField(const TField& field) {
    TSection& section = Section(field);
    const std::optional<std::int32_t> page = PageIndexOf(field);
    // When the field's line is not on a page yet, the field is taken to stand on the last page
    // known so far.
    const std::int32_t index = page ? *page : PageCountForFields(doc_, false) - 1;
    const TPageNumber number = PageNumberOf(doc_, index, section);
    return FormatFieldNumber(field, number.number,
                             static_cast<std::uint8_t>(section.pageNumberFormat));
  }

  std::u16string PageRef(const TField& field) {
    const TRefSwitches switches = ParseRefSwitches(field.text);
    RefreshFieldList(doc_);
    TField* bookmark = FindBookmark(doc_, switches.argument);
    if (!bookmark || doc_.Par(bookmark->start.paragraph).lines.empty()) return u"?";
    const std::optional<std::int32_t> page = PageOfPosition(doc_, bookmark->start);
    if (!page) {
      // The bookmark exists but its page is not laid out yet. The flag is the one UpdatePageFields
      // requires before it does anything.
      doc_.SetFlag(kFlagPageFieldsPending, true);
      return u"?";
    }
    TSection& section =
        doc_.SectionOfPar(std::min(bookmark->start.paragraph, doc_.StoryEnd(kStoryMain)));
    const TPageNumber number = PageNumberOf(doc_, *page, section);
    const std::u16string text = FormatFieldNumber(
        field, number.number, static_cast<std::uint8_t>(number.numberingSection->pageNumberFormat));
    // With the position switch, a bookmark on the field's own page gives "above" or "below" by
    // document order, and one on page 7 gives "on page 7". A field in a header or footer gets the
    // bare number, and a field whose own page is unknown gets the "on page" form.
    if (!switches.position || InHeaderFooterStory(doc_, field.start.paragraph)) return text;
    const std::optional<std::int32_t> own = PageOfPosition(doc_, field.start);
    if (own && *own == *page) {
      return ComparePos(bookmark->start, field.start) < 0 ? u"above" : u"below";
    }
    return u"on page " + text;
  }

  std::u16string SectionPages(const TField& field) {
    TSection& section = Section(field);
    // The page range is computed anew before it is read. Both ends are inclusive, so pages 3 to 5
    // give 3, and a last page before the first means that the section has no pages and gives 0.
    ComputeSectionPageRanges(doc_, &section);
    if (section.lastPage < section.firstPage)
      return FormatFieldNumber(field, 0, kDefaultNumberKind);
    return FormatFieldNumber(field, section.lastPage - section.firstPage + 1, kDefaultNumberKind);
  }

  std::u16string NoteRef(const TField& field, bool& isError) {
    TDocFieldLookup lookup(doc_);
    const TField* target = ResolveRefTarget(field, lookup);
    if (!target) {
      isError = true;
      return u"Note reference not found!";
    }
    // An automatically numbered note carries its number in markText. Otherwise the mark is the
    // single character in the text at the note's start; if the offset lies past the text, the
    // empty result becomes "(None)".
    if (target->flags & kFieldAutoNumbered) return target->markText;
    const TParText text = doc_.Par(target->start.paragraph).GetText();
    const auto offset = static_cast<std::size_t>(target->start.offset);
    return offset < text.View().size() ? std::u16string(1, text.View()[offset]) : std::u16string();
  }

  std::u16string StyleRef(const TField& field, bool& isError) {
    const TStyleListRefLookup styles(doc_.Styles);
    const TStyleRefArgs args = ParseStyleRefField(styles, field.text);
    // The name only words the error messages; the search goes by the style index. A negative index
    // means no such style and skips the search.
    const std::u16string name = args.styleName.empty() ? StyleNameInCode(field) : args.styleName;
    const std::optional<std::int32_t> found =
        args.styleIndex >= 0 ? FindStyledParagraph(field, args) : std::nullopt;
    if (!found) {
      isError = true;
      return u"No paragraph with style \"" + name + u"\" could be found!";
    }
    if (!args.numberFlag) {
      const TParText text = doc_.Par(*found).GetText();
      std::u16string_view view = text.View();
      // The paragraph's text ends with its paragraph mark, which must not become part of the
      // result.
      if (!view.empty()) view.remove_suffix(1);
      return std::u16string(view);
    }
    std::u16string label = ListNumberOf(doc_.Par(*found));
    if (label.empty()) {
      isError = true;
      return u"The closest paragraph with style \"" + StyleNameInCode(field) +
             u"\" doesn't include numbering!";
    }
    return label;
  }

  // The list label without its follower; a label with no follower loses
  // its trailing control characters and periods ("III." gives "III").
  static std::u16string ListNumberOf(TPar& par) {
    std::u16string label = par.GetListLabelText();
    const auto* list = ObjectFromRef<TAutoList>(GetAttrOr(par.format, kParList, 0));
    // With a follower only one trailing space is removed, so "1. " gives "1.". A paragraph without
    // a list object counts as having no follower and takes the loop below.
    const bool follower =
        list && list->Level(GetAttrOr(par.format, kParListLevel, 0)).followChar != kFollowNothing;
    if (follower) {
      if (!label.empty() && label.back() == u' ') label.pop_back();
      return label;
    }
    while (!label.empty() && (label.back() < u' ' || label.back() == u'.')) label.pop_back();
    return label;
  }

  // The paragraph a STYLEREF shows. In the text: the nearest one before the
  // field, else the first after it. For a header or footer on a page: the
  // first (with "\l" the last) on that page, else the nearest before the
  // page, else the first after it.
  std::optional<std::int32_t> FindStyledParagraph(const TField& field, const TStyleRefArgs& args) {
    const std::int32_t mainEnd = doc_.StoryEnd(kStoryMain);
    // A length of 1 is a paragraph holding nothing but its mark. It is passed over, unless the
    // number is asked for and the paragraph is numbered, since then its label is enough.
    const auto matches = [&](std::int32_t p) {
      TPar& par = doc_.Par(p);
      if (GetAttrOr(par.format, kParStyle, 0) != args.styleIndex) return false;
      return par.length > 1 || (args.numberFlag && par.HasNumberedListLevel());
    };
    const auto backwards = [&](std::int32_t from) -> std::optional<std::int32_t> {
      for (std::int32_t p = std::min(from, mainEnd); p >= 0; --p) {
        if (matches(p)) return p;
      }
      return std::nullopt;
    };
    const auto forwards = [&](std::int32_t from, std::int32_t to) -> std::optional<std::int32_t> {
      for (std::int32_t p = std::max(from, 0); p <= std::min(to, mainEnd); ++p) {
        if (matches(p)) return p;
      }
      return std::nullopt;
    };
    if (!doc_.Flag(kFlagEvaluatingPageFields)) {
      const bool inHeader = InHeaderFooterStory(doc_, field.start.paragraph);
      // For a header outside page evaluation the backward search covers the entire main text, from
      // its end. The forward range below then starts past `mainEnd` and is empty, so a failed
      // search finds nothing instead of scanning twice.
      const std::int32_t before = inHeader ? mainEnd : field.start.paragraph - 1;
      if (auto p = backwards(before)) return p;
      return forwards(inHeader ? mainEnd + 1 : field.end.paragraph + 1, mainEnd);
    }
    const std::optional<std::pair<std::int32_t, std::int32_t>> page = MainTextOfPage();
    // No page holds main text, so the first match in the document is used.
    if (!page) return forwards(0, mainEnd);
    const auto [first, last] = *page;
    if (args.bottomOfPage) {
      for (std::int32_t p = last; p >= first; --p) {
        if (matches(p)) return p;
      }
    } else if (auto p = forwards(first, last)) {
      return p;
    }
    if (auto p = backwards(first - 1)) return p;
    return forwards(last + 1, mainEnd);
  }

  // The first and last main-text paragraph of the page being evaluated, or
  // of the nearest earlier page that holds main text.
  std::optional<std::pair<std::int32_t, std::int32_t>> MainTextOfPage() {
    // PageFieldPage is clamped to the pages that exist. A page without main-text lines hands over
    // to the page before it. A paragraph broken across two pages counts as belonging to both,
    // because the range is taken from the first and last lines.
    const auto& pages = LayoutOf(doc_).Pages;
    if (pages.empty()) return std::nullopt;
    const std::int32_t index =
        std::clamp(doc_.PageFieldPage - 1, 0, static_cast<std::int32_t>(pages.size()) - 1);
    for (std::int32_t p = index; p >= 0; --p) {
      const TPage& page = *pages[static_cast<std::size_t>(p)];
      const TLine* first = page.FirstLine(StoryBit(kStoryMain));
      const TLine* last = page.LastLine(StoryBit(kStoryMain));
      if (first && last) return std::pair{first->paragraph->Index(), last->paragraph->Index()};
    }
    return std::nullopt;
  }

  std::u16string StyleNameInCode(const TField& field) const {
    const std::vector<std::u16string> args = SplitFieldCodeArgs(field.text);
    return args.empty() ? std::u16string() : args.front();
  }

  TDoc& doc_;
  TUpdateContext& context_;
};

// A result waiting to be written. `range` is the place at the time of evaluation and serves only
// to find nested fields; ApplyUpdate reads the range from the field again, as earlier writes may
// have moved it.
struct TUpdate {
  TField* field;
  std::u16string text;
  TDocRange range;
  bool fast;
};

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Chooses results that can be overwritten in place: "12" to "13" qualifies, "9" to "10" does not
// because the length changes, and "1.2" to "1.3" does not because of the period.
bool SameLengthAlnum(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::all_of(a.begin(), a.end(), IsAsciiAlnum) &&
         std::all_of(b.begin(), b.end(), IsAsciiAlnum);
}

// A header or footer field whose result runs over paragraphs, holds other
// fields' marks, a picture or a paragraph mark, is not rewritten per page.
bool FitsHeaderFooterUpdate(TDoc& doc, const TField& field) {
  if (field.start.paragraph != field.end.paragraph) return false;
  const TPar& par = doc.Par(field.start.paragraph);
  // Only characters advance the index; field marks sit between characters and take no offset.
  // Marks exactly at the start or end offset are allowed, since the field's own marks stand there.
  std::int32_t index = 0;
  TContentWalker walker(par.content);
  for (TStreamItem item; walker.Next(item);) {
    const bool inside = index >= field.start.offset && index < field.end.offset;
    if (item.IsCharacter()) {
      if (inside && item.isTag && item.code >= 23 && item.code <= 26 && (item.value & 0xFF) >= 2 &&
          (item.value & 0xFF) <= 5) {
        return false;
      }
      ++index;
    } else if (IsFieldMarkCode(item.code) && index > field.start.offset &&
               index < field.end.offset) {
      return false;
    }
  }
  return true;
}

bool InFieldList(const TDoc& doc, const TField* field) {
  return std::find(doc.FieldList.begin(), doc.FieldList.end(), field) != doc.FieldList.end();
}

void ApplyUpdate(TDoc& doc, const TUpdate& update) {
  TField& field = *update.field;
  if (update.fast) {
    // The text keeps its length, so no offset in the paragraph moves and the field list needs no
    // refresh.
    TSubOperation::Execute(std::make_unique<TFastReplaceOperation>(
        doc, field.start.paragraph, field.start.offset, update.text));
    return;
  }
  // Read now and not taken from the update, because results written before this one may have
  // shifted the field. The flags hold until the function returns, so they also cover the refresh
  // below, which brings the list up to date for the check before the next update.
  const TDocRange range = field.Range();
  // The field stays around its new result.
  TFlagScope language(doc, kFlagKeepCallerLanguage);
  TFlagScope keepLink(doc, kFlagKeepReplacedHyperlink);
  TFlagScope replacing(doc, kFlagReplacingFieldText);
  ReplaceRangeText(doc, range.start, range.end, kDeleteKeepSelection | kDeleteWithinParagraph,
                   update.text);
  RefreshFieldList(doc);
}

}  // namespace

std::u16string PageNumberText(TDoc& document, std::int32_t pageIndex, std::int32_t paragraph) {
  // The clamp lets callers pass a paragraph outside the main text; it is then numbered by the
  // first or last main-text section.
  TSection& section =
      document.SectionOfPar(std::clamp(paragraph, 0, document.StoryEnd(kStoryMain)));
  const TPageNumber number = PageNumberOf(document, pageIndex, section);
  return FormatFieldNumber(u"", number.number,
                           static_cast<std::uint8_t>(number.numberingSection->pageNumberFormat));
}

// Acts as the gate for UpdateFields. A new case in Evaluate has no effect until its type number is
// listed here, and a number listed without a case would evaluate to an empty text and overwrite
// the field with "(None)".
const TFieldTypeSet& EvaluatedFieldTypes() {
  static const TFieldTypeSet set = TypeSet(
      {10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 31, 32, 33, 37, 65, 66, 69, 72});
  return set;
}
// Asking for any of these makes UpdateFields complete the pagination first. The test looks at the
// types requested, not at the fields present, so a broad request pays for the layout even if no
// such field exists.
const TFieldTypeSet& LayoutFieldTypes() {
  static const TFieldTypeSet set = TypeSet({10, 26, 33, 37, 66, 72});
  return set;
}
// Both undo hooks use this set, one to recognise such fields and one to limit what is put back, so
// the two must keep agreeing.
const TFieldTypeSet& PerPageFieldTypes() {
  static const TFieldTypeSet set = TypeSet({33, 65});
  return set;
}

void SetFieldClock(TFieldClock clock) { FieldClock() = std::move(clock); }
void SetFieldUserName(TFieldUserName name) { UserName() = std::move(name); }
void SetIdleTimeSource(std::function<std::int64_t()> source) { IdleTime() = std::move(source); }

// Evaluates all fields that meet the given ranges before writing any, so each result is worked out
// from the unchanged text. Updates inside another updated field are then dropped, the rest are
// written, and caret and selection are put back. A range takes precedence over a fragment; with
// neither, or with an empty fragment, no field is touched.
void UpdateFields(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                  const TFieldTypeSet& types) {
  TDoc& doc = document;
  // Page evaluation gets its page from PageFieldPage and restoring uses texts saved earlier, so
  // neither needs a finished layout first.
  if ((types & LayoutFieldTypes()).any() && !doc.Flag(kFlagEvaluatingPageFields) &&
      !doc.Flag(kFlagRestoringFieldTexts)) {
    CompletePagination(doc);
  }
  std::vector<TDocRange> ranges;
  if (range) {
    ranges.push_back(*range);
  } else if (fragment) {
    ranges.assign(fragment->Ranges().begin(), fragment->Ranges().end());
  }
  if (ranges.empty()) return;
  RefreshFieldList(doc);
  // Only the first range is tested, so the ranges of one call are treated alike, as header text or
  // as other text.
  const bool inHeader = InHeaderFooterStory(doc, ranges.front().start.paragraph);

  TUpdateContext context;
  TEvaluator evaluator(doc, context);
  std::vector<TUpdate> updates;
  std::vector<TField*> taken;
  // Going backwards puts later fields first when ranges and candidates are in document order, so a
  // changed length does not move the fields still to be written.
  for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
    const std::vector<TField*> candidates = FieldsInRange(doc, *r);
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
      TField& field = **it;
      // A type the program does not evaluate keeps its result whatever is asked.
      if (field.kind != kFieldField || !FieldTypeIn(types, field.fieldType) ||
          !FieldTypeIn(EvaluatedFieldTypes(), field.fieldType)) {
        continue;
      }
      const TDocRange result = field.Range();
      // The ends count as inside, so a bare caret is enough: with a result at 5 to 8, an empty
      // range at 8 still picks the field. A field met by two ranges is evaluated once, thanks to
      // `taken`.
      const bool meets = IntersectRanges(nullptr, result, *r) ||
                         PosInRangeInclusive(result.start, *r) ||
                         PosInRangeInclusive(r->start, result);
      if (!meets || std::find(taken.begin(), taken.end(), &field) != taken.end()) continue;
      if (inHeader && !FitsHeaderFooterUpdate(doc, field)) continue;
      taken.push_back(&field);
      bool isError = false;
      std::u16string text = evaluator.Evaluate(field, isError);
      if (!isError) text = ApplyCaseSwitch(field, text);
      if (text.size() > kMaxResultLength) text.resize(kMaxResultLength);
      // Cutting at the first paragraph break keeps the result in one paragraph. The empty test
      // comes after it, so a text that begins with '\r' also becomes "(None)".
      if (const auto cr = text.find(u'\r'); cr != std::u16string::npos) text.resize(cr);
      if (text.empty()) text = u"(None)";
      const std::u16string old = TextOfRange(doc, result);
      // An unchanged result is not written, so it adds no replace operation.
      if (old == text) continue;
      updates.push_back(
          {&field, text, result,
           SameLengthAlnum(old, text) && result.start.paragraph == result.end.paragraph});
    }
  }
  // An outer field's new result replaces an inner one's.
  std::erase_if(updates, [&updates](const TUpdate& inner) {
    return std::any_of(updates.begin(), updates.end(), [&inner](const TUpdate& outer) {
      return &outer != &inner && PosInRange(inner.range.start, outer.range) &&
             ComparePos(inner.range.end, outer.range.end) <= 0;
    });
  });
  if (updates.empty()) return;

  const TDocPos caret = doc.Caret;
  TCompoundFragment selection;
  selection.Assign(doc.Selection);
  for (const TUpdate& update : updates) {
    // Writing one result may remove another field that is still waiting. The check compares
    // addresses only and so comes before anything reads the field.
    if (!InFieldList(doc, update.field)) continue;
    ApplyUpdate(doc, update);
  }
  RefreshFieldList(doc);
  TDocPos after = caret;
  after.paragraph = std::clamp(after.paragraph, 0, doc.ParCount() - 1);
  // Keeps the caret before the paragraph mark when the paragraph got shorter: with length 12 the
  // largest offset is 11. The paragraph number is clamped first because the length is read from
  // that paragraph.
  after.offset = std::clamp(after.offset, 0, std::max(doc.Par(after.paragraph).length - 1, 0));
  TPostActions& post = doc.PostActions();
  post.Caret = after;
  post.Selection.Assign(selection);
  // With an operation open, caret and selection are only left in its post actions. They are set
  // directly only when none is open and this is not a per-page update, where UpdateFieldsForPage
  // restores the caret itself.
  if (!doc.CurrentOperation && !doc.Flag(kFlagPageFieldUpdate)) {
    doc.Caret = after;
    doc.Selection.Assign(selection);
  }
}

void UpdateAllFields(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range) {
  RefreshFieldList(document);
  if (document.FieldList.empty()) return;
  // Page numbers need a finished layout before the update, and the new results can change line and
  // page breaks, hence the second call after the command.
  CompletePagination(document);
  TFieldTypeSet types = EvaluatedFieldTypes();
  TDocRange whole;
  if (!range && !fragment) {
    const std::int32_t last = document.ParCount() - 1;
    whole = {MakePos(0, 0), MakePos(last, document.Par(last).length)};
    range = &whole;
  }
  // The argument order must match UpdateFieldsWorker: fragment as data, then range, then types.
  // `whole` and `types` are locals passed by address, so the command may use them only until this
  // call returns. The worker reads all three as const.
  PerformEx2(document, dcUpdateFields, const_cast<TCompoundFragment*>(fragment),
             PointerArg(const_cast<TDocRange*>(range)), PointerArg(&types));
  CompletePagination(document);
}

// Evaluates the fields of a range as they should read on one page. The page and its section are
// published in the document for the evaluator, and the old values are put back afterwards so that
// nested use keeps the outer page. The range comes by value because the field's own range can
// change as results are written.
void UpdateFieldsForPage(TDoc& document, std::int32_t pageIndex, TDocRange range) {
  TDoc& doc = document;
  // The three flags pushed here are taken off together by PopFlags(3) at the end; a flag added or
  // dropped here must change that number too.
  doc.PushFlag(kFlagEvaluatingPageFields);
  doc.PushFlag(kFlagSpellScanSuspended);
  doc.PushFlag(kFlagPageFieldUpdate);
  const std::int32_t savedPage = doc.PageFieldPage;
  TSection* savedSection = doc.PageFieldSection;
  doc.PageFieldPage = pageIndex + 1;
  doc.PageFieldSection = doc.LayoutState ? doc.LayoutState->PageSection(pageIndex) : nullptr;
  const TDocPos caret = doc.Caret;
  doc.PushOperation(nullptr);
  const bool wasDirty = doc.Flag(kFlagFieldListDirty);
  UpdateFields(doc, nullptr, &range, EvaluatedFieldTypes());
  // If the list was clean before and only this update made it dirty, refreshing the places in the
  // range's paragraphs is enough. Results never contain a paragraph break, so the paragraph
  // numbers still hold.
  if (!wasDirty && doc.Flag(kFlagFieldListDirty)) {
    RefreshFieldPlacesIn(doc, range.start.paragraph, range.end.paragraph);
  }
  doc.EndOperation();
  doc.PageFieldSection = savedSection;
  doc.PageFieldPage = savedPage;
  doc.Caret = caret;
  doc.PopFlags(3);
}

void UpdateHeaderFooterForPage(TDoc& document, TField& headerFooter, TPage& page) {
  RefreshFieldList(document);
  UpdateFieldsForPage(document, page.PageIndex, headerFooter.Range());
}

void UpdateFieldsForPrinting(TDoc& document) {
  // "Update fields on print", bit 29 of the general flags, on by default.
  constexpr std::int32_t kFlagUpdateFieldsOnPrint = 1 << 29;
  if (GetConfigMan().Options().general.flags & kFlagUpdateFieldsOnPrint) {
    // The main text goes first because new results there can change the page count that headers
    // and footers show. The forced call below skips the idle wait for long documents.
    const TDocRange main = MainTextRange(document);
    UpdateAllFields(document, nullptr, &main);
  }
  UpdatePageFields(document, true);
}

void StampPrintTime(TDoc& document) {
  document.Props.Printed = CurrentDateTime();
  if (HeaderFooterHasFieldOfTypes(document, TypeSet({kFieldTypePrintDate}))) {
    // Both flags are needed: the pending flag lets UpdatePageFields start, and this one keeps it
    // from leaving early.
    document.SetFlag(kFlagHeaderFooterFieldsChanged, true);
    document.SetFlag(kFlagPageFieldsPending, true);
  }
}

void InstallFieldUpdateHooks() {
  // Takes the current services, replaces one entry and stores them back, so hooks installed by
  // others survive.
  TViewServices view = ViewServices();
  view.updateFieldsForPrint = UpdateFieldsForPrinting;
  SetViewServices(std::move(view));
}

void UpdatePageFields(TDoc& document, bool force) {
  TDoc& doc = document;
  if (!doc.Flag(kFlagPageFieldsPending) || doc.ViewMode != 0) return;
  // If headers and footers hold no evaluated fields besides page and section numbers, no
  // document-wide total has to be brought up to date and the second layout pass is skipped.
  if (!doc.Flag(kFlagHeaderFooterFieldsChanged)) {
    TFieldTypeSet counted = EvaluatedFieldTypes();
    counted.reset(kFieldTypePage);
    counted.reset(kFieldTypeSection);
    if (!HeaderFooterHasFieldOfTypes(doc, counted)) {
      doc.SetFlag(kFlagPageFieldsPending, false);
      return;
    }
  }
  // Returning here leaves the pending flag set, so a later call tries again. A 1200-page document
  // that has been idle for 5 seconds waits; a forced call does not.
  if (!force && PageCount(doc) >= kLongDocumentPages && IdleTime() &&
      IdleTime()() < kLongDocumentIdleMs) {
    return;
  }
  TSavedCounts counts;
  if (HeaderFooterHasFieldOfTypes(doc, TypeSet({kFieldTypeNumWords, kFieldTypeNumChars}))) {
    TUpdateContext context;
    TEvaluator evaluator(doc, context);
    // A stand-alone field at the start of the main text, used only to make the evaluator fill
    // `context.statistics`. Its position matters: in a header the evaluator could take the saved
    // counts instead. The returned text is ignored.
    TField probe(kFieldField);
    probe.fieldType = kFieldTypeNumWords;
    probe.start = probe.end = MakePos(0, 0);
    bool isError = false;
    evaluator.Evaluate(probe, isError);
    counts = *context.statistics;
  }
  // The total is right only once every page is laid out, so this comes before the count is taken.
  CompletePagination(doc);
  counts.pages = PageCountForFields(doc, false);
  doc.Extras.savedCounts = counts;
  doc.PushFlag(kFlagSavedPageCounts);
  const TDocPos caret = doc.Caret;
  // Lays out the document a second time from its start, with the totals now fixed in savedCounts.
  // They are cleared right afterwards, so later evaluations count from the live document again.
  Paginate(doc, 0, 0x7FFFFFFF);
  doc.PopFlag();
  doc.Extras.savedCounts = {};
  RefreshEditedHeaderFooter(doc);
  doc.Caret = caret;
  Repaint(doc);
  // Cleared last, so a pending flag raised by a page reference during this pass does not start
  // another one.
  doc.SetFlag(kFlagHeaderFooterFieldsChanged, false);
  doc.SetFlag(kFlagPageFieldsPending, false);
}

std::uint32_t UpdateFieldsWorker(TDoc& document, const TCommandArgs& args) {
  const auto* fragment = static_cast<const TCompoundFragment*>(args.data);
  const auto* range = ArgPointer<const TDocRange>(args.a);
  const auto* types = ArgPointer<const TFieldTypeSet>(args.b);
  // A command without a type set updates all evaluated types.
  UpdateFields(document, fragment, range, types ? *types : EvaluatedFieldTypes());
  return 0;
}

void InstallFieldUpdate() {
  SetCommandWorker(dcUpdateFields, UpdateFieldsWorker);
  // Hooks a test or the program filled stay as they are.
  if (!HeaderFooterFieldUpdate()) SetHeaderFooterFieldUpdate(UpdateHeaderFooterForPage);
  TUndoServices undo = UndoServices();
  if (!undo.isPageField.Present()) {
    undo.isPageField = [](std::uint8_t type) { return FieldTypeIn(PerPageFieldTypes(), type); };
  }
  if (!undo.updateFields.Present())
    undo.updateFields = [](TDoc& document, const TFieldTexts& texts) {
      // Per-page results are put back only in the header or footer open for editing; without one
      // there is nothing to do.
      if (!document.EditedHeaderFooter) return;
      RestoredTexts() = &texts;
      const TDocRange range = document.EditedHeaderFooter->Range();
      UpdateFields(document, nullptr, &range, PerPageFieldTypes());
      // The list belongs to the caller, so the pointer must not stay set after this call.
      RestoredTexts() = nullptr;
    };
  SetUndoServices(std::move(undo));
}

}  // namespace qm
