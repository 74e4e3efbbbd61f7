// Building the index from the index-entry fields.
#include "editing/IndexBuilder.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "core/text/Unicode.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/FieldCodes.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/FieldCommands.h"
#include "editing/FieldUpdate.h"
#include "editing/InsertDelete.h"
#include "editing/StyleImport.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

constexpr std::int32_t kErrorColor = 0xC0;

// How a run of an index text looks. The look travels beside the text, never
// inside it, so that no entry or bookmark name can change it.
enum TRunLook : std::uint8_t {
  kLookPlain = 0,
  kLookBold = 1,
  kLookItalic = 2,
  kLookError = 4,  // bold in the error colour
};

struct TRun {
  std::u16string text;
  std::uint8_t look = kLookPlain;
};
using TRichText = std::vector<TRun>;

// Empty text is dropped, so a rich text without runs has nothing to show; TPageTexts::Of relies on
// that to decide on separators. Text in the same look as the last run joins it instead of starting
// a new one.
void Append(TRichText& rich, std::u16string_view text, std::uint8_t look = kLookPlain) {
  if (text.empty()) return;
  if (!rich.empty() && rich.back().look == look) {
    rich.back().text += text;
  } else {
    rich.push_back({std::u16string(text), look});
  }
}

// Goes run by run through the overload above, so the first run added can merge with the last one
// present. `more` must not be `rich` itself, because the loop would walk a vector that is growing.
void Append(TRichText& rich, const TRichText& more) {
  for (const TRun& run : more) Append(rich, run.text, run.look);
}

std::u16string PlainOf(const TRichText& rich) {
  std::u16string text;
  for (const TRun& run : rich) text += run.text;
  return text;
}

// The parts are views into `text`, so the caller's string must outlive them. There is always at
// least one part: an empty text gives one empty part, and "a:" gives "a" and an empty one.
std::vector<std::u16string_view> SplitParts(std::u16string_view text) {
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = text.find(u':', start);
    parts.push_back(text.substr(start, colon == std::u16string_view::npos ? colon : colon - start));
    if (colon == std::u16string_view::npos) return parts;
    start = colon + 1;
  }
}

platform::Lcid LocaleOf(std::int32_t language) {
  return static_cast<platform::Lcid>(language & 0xFFFF);
}

// Compares the primary language alone, so that regional variants of English or French get the same
// treatment.
bool IsPrimary(std::int32_t language, platform::LangId primary) {
  return platform::PrimaryLanguage(static_cast<platform::LangId>(language & 0xFFFF)) == primary;
}

// ---- Entries ---------------------------------------------------------------------

struct TEntry {
  std::u16string text;
  // Points into the entry list handed to MakeIndex, which therefore must neither move nor shrink
  // while the index is being built.
  const TIndexEntryPage* source = nullptr;
};

// Turns double colons into single ones, then trims colons at both ends: "::Animals::Cat:" becomes
// ":Animals:Cat:" and then "Animals:Cat". A text of nothing but colons comes back empty, and
// MakeIndex skips such an entry.
std::u16string NormalizedEntryText(std::u16string text) {
  for (std::size_t at = text.find(u"::"); at != std::u16string::npos; at = text.find(u"::", at)) {
    text.erase(at, 1);
    ++at;
  }
  const std::size_t first = text.find_first_not_of(u':');
  if (first == std::u16string::npos) return {};
  const std::size_t last = text.find_last_not_of(u':');
  return text.substr(first, last - first + 1);
}

// Lower-cases ASCII letters only, so types match regardless of their case there. The type "i."
// counts as no type at all, which puts those entries into the same index as untyped ones.
std::u16string EntryType(std::u16string type) {
  for (char16_t& c : type) c = static_cast<char16_t>(c < 128 ? std::tolower(c) : c);
  return type == u"i." ? std::u16string() : type;
}

// ---- Page references --------------------------------------------------------------

struct TPageRef {
  // Page indexes counted from zero; `first` and `last` are equal unless the entry names a bookmark
  // that spans pages.
  std::int32_t first = 0;
  std::int32_t last = 0;
  // Start of the entry field. It settles the order of references to the same pages, and its
  // paragraph is the one the page numbers are formatted for.
  TDocPos position;
  bool bold = false;
  bool italic = false;
};

// The layout has to reach the position before its page can be looked up. If the lookup still finds
// no page, the position's own hint is used.
std::int32_t PageOfLaidOut(TDoc& doc, TDocPos position) {
  LayOutToPos(doc, position, false);
  return PageOfPosition(doc, position).value_or(position.pageHint);
}

class TPageTexts {
 public:
  TPageTexts(TDoc& doc, std::int32_t language) : doc_(doc), language_(language) {}

  // The pages and cross-references of a run of entries with one text.
  TRichText Of(const std::vector<TEntry>& run) {
    std::vector<TPageRef> refs;
    std::vector<TRichText> crossRefs;
    for (const TEntry& entry : run) {
      const TXEOptions xe = ParseXEField(entry.source->code);
      // An entry with a cross-reference contributes that text alone: its page, its bold or italic
      // and its bookmark are not looked at.
      if (!xe.crossReference.empty()) {
        crossRefs.push_back(CrossReference(xe.crossReference));
        continue;
      }
      TPageRef ref;
      ref.first = ref.last = entry.source->page;
      ref.position = entry.source->field->start;
      ref.bold = xe.bold;
      ref.italic = xe.italic;
      if (!xe.pageRangeBookmark.empty()) {
        const TField* bookmark = FindBookmark(doc_, xe.pageRangeBookmark);
        if (!bookmark) {
          // A missing bookmark does not stop the build. The error text takes a place among the
          // cross-references, and the entry gets no page number.
          crossRefs.push_back(InvalidBookmark(xe.pageRangeBookmark, entry.source->page));
          continue;
        }
        // Both ends are copied first, so that nothing is read through the bookmark pointer once
        // layout has run.
        const TDocPos start = bookmark->start;
        const TDocPos end = bookmark->end;
        ref.first = PageOfLaidOut(doc_, start);
        ref.last = PageOfLaidOut(doc_, end);
      }
      refs.push_back(ref);
    }
    // Sorting by first page, last page and then position brings equal references next to each
    // other, with the earliest in the document in front. Pages 5, 3 and 3-5 come out as "3, 3-5,
    // 5".
    std::sort(refs.begin(), refs.end(), [](const TPageRef& a, const TPageRef& b) {
      if (a.first != b.first) return a.first < b.first;
      if (a.last != b.last) return a.last < b.last;
      return ComparePos(a.position, b.position) < 0;
    });
    TRichText text;
    const TPageRef* previous = nullptr;
    for (const TPageRef& ref : refs) {
      // Comparing with the previous reference is enough because the list is sorted. Of several
      // references to the same pages the first in the document stays, so its bold or italic
      // decides the look.
      if (previous && previous->first == ref.first && previous->last == ref.last) continue;
      if (previous) Append(text, u", ");
      previous = &ref;
      std::u16string numbers = PageText(ref.first, ref.position);
      if (ref.last != ref.first) numbers += u"-" + PageText(ref.last, ref.position);
      Append(
          text, numbers,
          static_cast<std::uint8_t>((ref.bold ? kLookBold : 0) | (ref.italic ? kLookItalic : 0)));
    }
    // Ordered by plain character codes, not by the collation of the index language that sorts the
    // entries themselves.
    std::stable_sort(
        crossRefs.begin(), crossRefs.end(),
        [](const TRichText& a, const TRichText& b) { return PlainOf(a) < PlainOf(b); });
    for (const TRichText& crossRef : crossRefs) {
      // Separates the pages from the cross-references and these from one another, as in "3, 5. See
      // Cats". An entry without pages starts directly with its cross-reference.
      if (!text.empty()) Append(text, u". ");
      Append(text, crossRef);
    }
    return text;
  }

 private:
  std::u16string PageText(std::int32_t page, const TDocPos& position) {
    return PageNumberText(doc_, page, position.paragraph);
  }

  TRichText CrossReference(const std::u16string& text) const {
    TRichText rich;
    // The lead word is set in italics only when it belongs to the index language and opens the
    // text in exactly this spelling. "See Cats" in an English index gives an italic "See" and a
    // plain " Cats"; the space goes with the plain run.
    for (const auto& [language, word] : {std::pair{platform::kPrimaryEnglish, std::u16string_view(u"See ")},
                                         std::pair{platform::kPrimaryFrench, std::u16string_view(u"Voir ")}}) {
      if (IsPrimary(language_, language) && text.starts_with(word)) {
        Append(rich, word.substr(0, word.size() - 1), kLookItalic);
        Append(rich, std::u16string_view(text).substr(word.size() - 1));
        return rich;
      }
    }
    Append(rich, text);
    return rich;
  }

  // `page` counts from zero, hence the plus one. The message gives this plain count, not the
  // number formatted by PageNumberText.
  static TRichText InvalidBookmark(const std::u16string& name, std::int32_t page) {
    TRichText rich;
    Append(rich,
           u"Error: invalid bookmark \"" + name + u"\" in entry on page " +
               Utf8ToUtf16(std::to_string(page + 1)) + u"!",
           kLookError);
    return rich;
  }

  TDoc& doc_;
  std::int32_t language_;
};

// ---- Writing ---------------------------------------------------------------------

// The index as content: every paragraph starts from its style's look in the
// index language and carries the style's paragraph format. The INDEX
// field's end mark follows the last paragraph mark, in the same paragraph,
// so each piece is ended only when the next paragraph begins or at the end.
class TIndexContent {
 public:
  // The start mark goes in before any paragraph begins, which places it in the index's first
  // paragraph. The field is referred to here but handed over only in Finish, so the caller must
  // keep it alive until then.
  TIndexContent(TDoc& doc, TField* field, std::int32_t language, bool inTable)
      : doc_(doc), field_(field), language_(language), inTable_(inTable) {
    content_.AddTag(kTagFieldStart, field->Ref());
  }

  void Begin(std::int32_t styleId) {
    // Must come before the new style is resolved: ending the previous piece reads parFormat_,
    // which the lines below overwrite.
    EndPending();
    // A style the document lacks falls back to the one at index 0.
    const int style = std::max(doc_.Styles.IndexOfId(styleId), 0);
    ResolveStyleFormat(doc_.Styles[style], &charFormat_, &parFormat_, 0);
    SetAttr(parFormat_, kParStyle, style);
    if (inTable_) SetAttr(parFormat_, kParTableLevel, 1);
    // Index levels alone get the shared tab table; headings, section break paragraphs and the
    // error line keep the tabs of their style.
    if (tabTable_ > 0 && styleId >= kStyleIndex1 && styleId <= kStyleIndex9) {
      SetAttr(parFormat_, kParTabTable, tabTable_);
    }
    // Set after the style is resolved, so that the index language replaces whatever language the
    // style carries.
    charFormat_[kCharLanguage] = language_;
    const TFontFormat& base = DefaultCharFormat();
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
      if (charFormat_[slot] != kUndefined && charFormat_[slot] != base[slot]) {
        content_.AddTag(slot, charFormat_[slot]);
      }
    }
    // Plain means the style's own look, which the tags just written have set up.
    look_ = kLookPlain;
  }

  void Text(std::u16string_view text) { Rich({{std::u16string(text), kLookPlain}}); }

  void Rich(const TRichText& rich) {
    for (const TRun& run : rich) {
      SetLook(run.look);
      for (char16_t c : run.text) {
        if (c == u'\t') {
          // Other control characters are dropped, so text from an entry cannot bring a paragraph
          // mark or similar into the index.
          content_.AddTag(kTagSpecialChar, kSpecialTab);
        } else if (c >= 0x20 || c == 0) {
          if (c != 0) content_.AddText(std::u16string_view(&c, 1));
        }
      }
    }
    // Going back to plain keeps the look from spreading to whatever follows, such as a tab or the
    // paragraph mark.
    SetLook(kLookPlain);
  }

  void Tab() { content_.AddTag(kTagSpecialChar, kSpecialTab); }

  // Writes the mark but leaves the piece open, so that Finish can still put the field's end mark
  // into the same paragraph.
  void EndParagraph() {
    content_.AddTag(kTagSpecialChar, kSpecialParMark);
    pending_ = true;
  }

  // A paragraph in style 0 that ends with a break of the section.
  void SectionBreakParagraph(std::unique_ptr<TSection> section) {
    Begin(kStyleNormal);
    // The reference has to be taken before the next line moves the section into the content.
    content_.AddTag(kTagSectionBreak, section->Ref());
    content_.Hold(std::move(section));
    pending_ = true;
  }

  void SetTabTable(std::int32_t table) { tabTable_ = table; }

  // The order matters: the end mark must be added while the last piece is still open, and
  // EndPending then closes it. `field` must be the field given to the constructor. The content is
  // moved out, so this object is finished afterwards.
  TInsDelContent Finish(std::unique_ptr<TField> field) {
    content_.AddTag(kTagFieldEnd, field_->Ref());
    content_.Hold(std::move(field));
    EndPending();
    return std::move(content_);
  }

 private:
  // Writes tags only for attributes that change. Bold serves both the bold and the error look, so
  // going from bold to error adds just the colour.
  void SetLook(std::uint8_t look) {
    const auto slot = [&](int index, bool on, std::int32_t value) {
      const bool was = (look_ & (index == kCharBold     ? (kLookBold | kLookError)
                                 : index == kCharItalic ? kLookItalic
                                                        : kLookError)) != 0;
      if (on == was) return;
      // Switching off returns to the style's value rather than to zero, so a heading style that is
      // bold itself stays bold after a bold run.
      content_.AddTag(index, on ? value : charFormat_[index]);
    };
    slot(kCharBold, (look & (kLookBold | kLookError)) != 0, 1);
    slot(kCharItalic, (look & kLookItalic) != 0, 1);
    slot(kCharColor, (look & kLookError) != 0, kErrorColor);
    look_ = look;
  }

  void EndPending() {
    if (!pending_) return;
    content_.EndPiece(&parFormat_);
    pending_ = false;
  }

  TDoc& doc_;
  TField* field_;
  std::int32_t language_;
  bool inTable_;
  TInsDelContent content_;
  TFontFormat charFormat_{};
  // Format of the paragraph in progress; it must stay unchanged until EndPending has used it.
  TParFormat parFormat_{};
  std::uint8_t look_ = kLookPlain;
  std::int32_t tabTable_ = 0;
  // True between writing a paragraph mark and ending its piece.
  bool pending_ = false;
};

struct TKeptEntry {
  std::u16string text;
  TRichText pages;
};

// The width inside the paragraph's cell: the cell less its own padding, or
// the row's default padding where the cell has none.
std::optional<std::int32_t> CellTextWidth(TDoc& doc, std::int32_t paragraph) {
  // A paragraph outside a row, or the one that ends a row, has no cell to measure; TabPosition
  // then falls back to the column or page width.
  if (!InTableRow(doc, paragraph) || IsRowEnd(doc, paragraph)) return std::nullopt;
  const auto [left, right] = CellXExtent(doc, paragraph);
  const TRowFormat& row = RowOf(doc, paragraph).format;
  const TCellFormat& cell = row.cells[static_cast<std::size_t>(CellIndex(doc, paragraph))];
  const auto padding = [&](std::size_t side) {
    return cell.margins[side] != kUndefined ? cell.margins[side] : row.cellMargins[side];
  };
  // A cell from 100 to 2100 with a padding of 100 on both sides leaves 1800.
  return right - left - padding(0) - padding(2);
}

// The right edge page numbers stand at: a cell's width less its padding, else
// the text width, or the first column's width with several columns.
std::int32_t TabPosition(TDoc& doc, std::int32_t paragraph, bool inTable,
                         const TSectFormat* columnFormat) {
  if (inTable) {
    if (const auto width = CellTextWidth(doc, paragraph)) return *width;
  }
  const TPageParams& page = PageSetupOfPar(doc, paragraph);
  // The index's own column section is not in the document yet when this runs, so its format is
  // passed in. Looking up the paragraph's section would give the old column count.
  const TSectFormat& format = columnFormat ? *columnFormat : doc.SectionOfPar(paragraph).format;
  if (ColumnCountOf(format) > 1) return GetColumnExtent(format, page, 0).width;
  return TextWidthOf(page);
}

// Uses the user's locale, not the index language. Upper-casing puts "apple" and "Apple" under one
// heading; an empty text gives 0.
char16_t HeadingLetter(const std::u16string& text) {
  if (text.empty()) return 0;
  const std::u16string upper =
      platform::UpperCaseInLocale(platform::kLocaleUserDefault, text.substr(0, 1));
  return upper.empty() ? text.front() : platform::BaseCharacter(upper.front());
}

// Writes a group of entries as one paragraph and moves `i` past it. "Cats" on page 3, "Cats:Lions"
// on 4 and "Cats:Tigers" on 7 give "Cats, 3; Lions, 4; Tigers, 7".
void WriteRunIn(TIndexContent& out, const std::vector<TKeptEntry>& kept, std::size_t& i,
                bool french) {
  const std::u16string colon = french ? u" :" : u":";
  std::u16string key = kept[i].text + colon;
  // With the plain colon, "Cats:Lions" yields the key "Cats:". Because a colon is also added to
  // each candidate, "Cats" alone matches while "Catsup" does not.
  key = key.substr(0, key.find(colon) + colon.size());
  std::size_t end = i + 1;
  while (end < kept.size() && (kept[end].text + colon).starts_with(key)) ++end;
  out.Begin(kStyleIndex1);
  const std::u16string separator = french ? u" : " : u": ";
  for (std::size_t e = i; e < end; ++e) {
    const std::vector<std::u16string_view> parts = SplitParts(kept[e].text);
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (k == 0) {
        if (e == i) out.Text(parts[0]);
        // The main text is written once, by the group's first entry; later entries go straight on
        // to their subentries.
        if (parts.size() > 1) continue;
      } else {
        // The colon separator stands only between the main text and a subentry in the group's
        // first entry, as in "Cats: Lions, 4; Tigers, 7".
        out.Text(e == i && k == 1 ? separator : std::u16string(u"; "));
        out.Text(parts[k]);
      }
      if (k + 1 == parts.size()) {
        out.Text(u", ");
        out.Rich(kept[e].pages);
      }
    }
  }
  out.EndParagraph();
  i = end;
}

// Gives each level its own paragraph and leaves out leading levels shared with the previous entry.
// After "Cats:Lions", the entry "Cats:Tigers" writes just "Tigers" in the second level's style. A
// level that is not the last part gets no pages.
void WriteLevels(TIndexContent& out, const TKeptEntry& entry, const std::u16string* previous,
                 bool tabPageNumbers) {
  const std::vector<std::u16string_view> parts = SplitParts(entry.text);
  const std::vector<std::u16string_view> before =
      previous ? SplitParts(*previous) : std::vector<std::u16string_view>{};
  std::size_t shared = 0;
  // Stopping one short of the end means the last part is always written, so an entry's pages never
  // go missing.
  while (shared + 1 < parts.size() && shared < before.size() && parts[shared] == before[shared]) {
    ++shared;
  }
  for (std::size_t k = shared; k < parts.size(); ++k) {
    // Levels beyond the ninth share the ninth index style.
    out.Begin(kStyleIndex1 + static_cast<std::int32_t>(std::min<std::size_t>(k, 8)));
    out.Text(parts[k]);
    if (k + 1 == parts.size()) {
      if (tabPageNumbers) {
        out.Tab();
      } else {
        out.Text(u", ");
      }
      out.Rich(entry.pages);
    }
    out.EndParagraph();
  }
}

}  // namespace

// Compares level by level instead of whole strings, so the colon never takes part in the
// collation. When all common levels are equal the shorter text comes first, which puts "Cats"
// ahead of "Cats:Lions".
int CompareIndexEntryTexts(std::int32_t language, std::u16string_view a, std::u16string_view b) {
  const std::vector<std::u16string_view> left = SplitParts(a);
  const std::vector<std::u16string_view> right = SplitParts(b);
  for (std::size_t k = 0; k < left.size() && k < right.size(); ++k) {
    const int order = platform::CompareCollated(LocaleOf(language), left[k], right[k], false);
    if (order != 0) return order;
  }
  return left.size() < right.size() ? -1 : left.size() > right.size() ? 1 : 0;
}

std::vector<TIndexEntryPage> CollectIndexEntries(TDoc& document) {
  CompletePagination(document);
  RefreshIndexEntryList(document, true);
  std::vector<TIndexEntryPage> entries;
  for (TField* field : document.IndexEntries) entries.push_back({field, 0, field->text});
  // Pages are looked up in a second loop, so that the document's entry list is not being walked
  // while layout runs.
  for (TIndexEntryPage& entry : entries) entry.page = PageOfLaidOut(document, entry.field->start);
  return entries;
}

// Collects everything afresh, including a complete pagination, so this is not a cheap test. The
// lists are compared in order, so an added, removed or reordered entry counts as a change.
bool IndexOutOfDate(TDoc& document, const std::vector<TIndexEntryPage>& builtFrom) {
  return CollectIndexEntries(document) != builtFrom;
}

// Works in a fixed order: choose and sort the entries, settle their page texts, remove an old
// index at the caret, then build the new content and insert it in one go. The field pointers in
// `entries` must still be valid.
void MakeIndex(TDoc& document, const std::u16string& code,
               const std::vector<TIndexEntryPage>& entries) {
  TDocPos at = HasSelection(document) ? document.Selection.Range(0).start : document.Caret;
  at.paragraph = std::clamp(at.paragraph, 0, document.ParCount() - 1);
  // Keeps the position in front of the paragraph's last character, or at 0 in an empty paragraph.
  at.offset = std::clamp(at.offset, 0, std::max(document.Par(at.paragraph).length - 1, 0));
  RefreshFieldList(document);
  // With the position inside an existing index, that index is replaced from its start. The field
  // list is refreshed first so that the search does not work on a stale one.
  TField* old = FieldWithTypeAt(document, at, kFieldTypeIndex);
  if (old) at = old->start;
  const bool inTable = GetAttrOr(document.Par(at.paragraph).format, kParTableLevel, 0) > 0;

  const TIndexOptions options = ParseIndexField(code);
  const TField* bookmark =
      options.bookmark.empty() ? nullptr : FindBookmark(document, options.bookmark);
  const std::u16string wantedType = EntryType(options.entryType);
  std::vector<TEntry> found;
  std::size_t depth = 0;
  // Walking backwards together with the stable sort below leaves entries that compare equal in the
  // reverse of their list order; changing either one changes that order.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const TXEOptions xe = ParseXEField(it->code);
    if (EntryType(xe.entryType) != wantedType) continue;
    if (!options.bookmark.empty()) {
      // Entries starting exactly at either end of the bookmark are included. If the named bookmark
      // does not exist no entry qualifies, and the index shows its "No index entries found." line.
      if (!bookmark || ComparePos(it->field->start, bookmark->start) < 0 ||
          ComparePos(bookmark->end, it->field->start) < 0) {
        continue;
      }
    }
    std::u16string text = NormalizedEntryText(xe.entryText);
    if (text.empty()) continue;
    if (!options.runIn) {
      // The largest number of colons decides which styles are needed: "a:b:c" gives 2. A run-in
      // index keeps 0, since its entries use the first index style alone.
      depth = std::max<std::size_t>(
          depth, static_cast<std::size_t>(std::count(text.begin(), text.end(), u':')));
    }
    found.push_back({std::move(text), &*it});
  }
  std::stable_sort(found.begin(), found.end(), [&](const TEntry& a, const TEntry& b) {
    return CompareIndexEntryTexts(options.language, a.text, b.text) < 0;
  });

  TPageTexts pageTexts(document, options.language);
  std::vector<TKeptEntry> kept;
  for (std::size_t i = 0; i < found.size();) {
    std::size_t end = i + 1;
    while (end < found.size() && found[end].text == found[i].text) ++end;
    const std::vector<TEntry> run(found.begin() + static_cast<std::ptrdiff_t>(i),
                                  found.begin() + static_cast<std::ptrdiff_t>(end));
    // The page texts are settled here, while the old index is still in the document and the entry
    // positions are those the pages were taken from.
    kept.push_back({found[i].text, pageTexts.Of(run)});
    i = end;
  }

  if (old) {
    // The range is copied because `old` must not be used once RemoveField has run.
    const TDocRange range = old->Range();
    RemoveField(document, *old);
    TDocPos end = range.end;
    // An end at the close of its paragraph moves to the start of the next, so that the deletion
    // takes the last paragraph mark too. In the story's last paragraph there is no next one and
    // the end stays.
    if (end.offset >= document.Par(end.paragraph).length &&
        end.paragraph + 1 < document.StoryEnd(document.StoryOfPar(end.paragraph))) {
      end = MakePos(end.paragraph + 1, 0);
    }
    DeleteRange(document, nullptr, range.start, end, 0);
  }

  const std::int32_t levels = static_cast<std::int32_t>(std::min<std::size_t>(8, depth));
  if (!kept.empty()) {
    // A depth of 2 imports three styles, from the first index level to the third.
    for (std::int32_t id = kStyleIndex1; id <= kStyleIndex1 + levels; ++id) {
      ImportStyleIfMissing(document, id);
    }
    if (options.letterHeadings) ImportStyleIfMissing(document, kStyleIndexHeading);
  }

  auto owned = NewFieldOfType(kFieldTypeIndex);
  // The field keeps its code, from which the index can be built again.
  owned->text = code;
  TIndexContent out(document, owned.get(), options.language, inTable);
  std::unique_ptr<TSection> columnSection;
  if (!kept.empty()) {
    // Inside a table the column option is ignored and no section breaks are written.
    if (options.columns > 0 && !inTable) {
      const TSection& own = document.SectionOfPar(at.paragraph);
      auto before = std::make_unique<TSection>(&document);
      before->Assign(own);
      before->format.breakType = kBreakContinuous;
      columnSection = std::make_unique<TSection>(&document);
      columnSection->Assign(*before);
      columnSection->format.columnCount = options.columns;
      columnSection->format.equalColumns = 1;
      // The section before the index is now the one that opens the old
      // section's pages: it takes the headers and footers along.
      TSection& ownSection = document.SectionOfPar(at.paragraph);
      // This must run before the next operation, which empties the very slots that are read here.
      TSubOperation::Execute(std::make_unique<TChangeSectHeadersOperation>(
          document, *before, ownSection.headersFooters));
      TSubOperation::Execute(std::make_unique<TChangeSectHeadersOperation>(
          document, ownSection, std::array<TField*, kHeaderFooterSlots>{}));
      out.SectionBreakParagraph(std::move(before));
    }
    if (options.tabPageNumbers && !options.runIn) {
      TTabTable table;
      TabListAddStop(table,
                     TabPosition(document, at.paragraph, inTable,
                                 columnSection ? &columnSection->format : nullptr),
                     kTabRight, options.leader);
      // Has to precede the first index paragraph, because Begin reads the table when a paragraph
      // starts.
      out.SetTabTable(SharedTabManager().Share(table));
    }
    const bool french = IsPrimary(options.language, platform::kPrimaryFrench);
    char16_t lastLetter = 0;
    const std::u16string* previous = nullptr;
    for (std::size_t i = 0; i < kept.size();) {
      if (options.letterHeadings) {
        const char16_t letter = HeadingLetter(kept[i].text);
        if (letter != lastLetter) {
          out.Begin(kStyleIndexHeading);
          out.Text(std::u16string(1, letter));
          out.EndParagraph();
          lastLetter = letter;
          previous = nullptr;
        }
      }
      if (options.runIn) {
        WriteRunIn(out, kept, i, french);
      } else {
        WriteLevels(out, kept[i], previous, options.tabPageNumbers);
        // Points into `kept`, which must not change during this loop.
        previous = &kept[i].text;
        ++i;
      }
    }
  } else {
    out.Begin(kStyleNormal);
    // The message is written inside the field like any other result, so a later update finds the
    // index and can replace it.
    out.Rich({{u"No index entries found.", kLookError}});
    out.EndParagraph();
  }
  // This break ends the index's column section. As the last paragraph written, it also receives
  // the field's end mark.
  if (columnSection) out.SectionBreakParagraph(std::move(columnSection));

  TInsDelContent content = out.Finish(std::move(owned));
  document.Caret = at;
  InsertContent(document, std::move(content), at, 0);
  // The insertion adds a field and shifts positions, so both the field list and the index entry
  // list have to be rebuilt before their next use.
  document.SetFlag(kFlagFieldListDirty, true);
  document.SetFlag(kFlagIndexEntriesValid, false);
}

namespace {

// `data` must point to the field code as a UTF-16 string; the cast cannot check this. `a` may
// carry entries already collected, which saves a second pagination; without them they are
// collected here.
std::uint32_t IndexWorker(TDoc& document, const TCommandArgs& args) {
  const auto* code = static_cast<const std::u16string*>(args.data);
  Check(code != nullptr, "index command without its code");
  if (const auto* entries = ArgPointer<const std::vector<TIndexEntryPage>>(args.a)) {
    MakeIndex(document, *code, *entries);
  } else {
    MakeIndex(document, *code, CollectIndexEntries(document));
  }
  return kCommandSucceeded;
}

}  // namespace

void InstallIndexWorker() { SetCommandWorker(dcIndex, IndexWorker); }

}  // namespace qm
