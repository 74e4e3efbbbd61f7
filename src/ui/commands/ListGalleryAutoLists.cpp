// Automatic lists from typed bullets and numbers.
#include "ui/commands/ListGalleryAutoLists.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "core/Formats.h"
#include "core/text/CharClasses.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/NumberFormats.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "editing/InsertDelete.h"
#include "editing/ListCommands.h"
#include "editing/ListDefinitionCommands.h"
#include "editing/ListMerge.h"
#include "language/AutocorrectOptions.h"
#include "language/AutocorrectRules.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "ui/commands/ListGallery.h"

namespace qm {

namespace {

// Bits of AutoCorrect's "AutoBullets": which typed bullets start a list.
enum TAutoBulletBit : std::uint8_t {
  // The values are single bits of one switch byte, so a setting of 5 (1 + 4) turns on the star and
  // the dash together.
  kAutoBulletStar = 1,
  kAutoBulletGreater = 2,
  kAutoBulletDash = 4,
  kAutoBulletPicture = 8,
  kAutoBulletSymbol = 16,
};

// A typed number stands in at most this many characters.
constexpr std::size_t kMaxTypedNumber = 12;
// What ">" becomes: the arrowhead of the symbol font.
constexpr char16_t kArrowBullet = 0xD8;
// The arrow code means an arrowhead in this font alone, so StartBulletList sets the text and the
// font together.
constexpr std::u16string_view kArrowFont = u"Wingdings";
// A picture larger than this either way (as shown, twips) is no bullet.
constexpr std::int32_t kMaxTypedPictureBullet = 1440;

// Accepts the hyphen, the en dash and the em dash, since typing may already have turned a hyphen
// into a longer dash.
bool IsTypedDash(char16_t c) { return c == u'-' || c == u'\u2013' || c == u'\u2014'; }
bool IsLineBreak(char16_t c) { return c == kSpecialLineBreak || c == u'\v'; }

// The text without its last character, the paragraph mark. The starters can therefore test
// text.size() against what was really typed, and an empty paragraph gives an empty string.
std::u16string ParText(const TDoc& doc, std::int32_t p) {
  const TParText text = doc.Par(p).GetText();
  return std::u16string(text.View().substr(0, static_cast<std::size_t>(text.Length() - 1)));
}

// The formats have to be resolved before the list reference is read. An undefined or non-positive
// reference means no list and gives null.
TAutoList* ListOfPar(TDoc& doc, std::int32_t p) {
  TPar& par = doc.Par(p);
  par.ResolveFormats();
  const std::int32_t ref = GetAttr(par.format, kParList);
  return IsDefined(ref) && ref > 0 ? ObjectFromRef<TAutoList>(ref) : nullptr;
}

// The document's list of the same definition that no style links, or the
// list added for it.
TAutoList& ReuseOrAdd(TDoc& doc, std::unique_ptr<TAutoList> list) {
  // When an equal definition is found, the list passed in is dropped on return and the document's
  // own one is used. A style's list is passed over, so that typing a bullet does not tie the
  // paragraph to a list that a style controls.
  for (const auto& own : doc.ListDefs) {
    if (SameAutoList(*own, *list, 0) && !IsListOfStyle(doc, *own)) return *own;
  }
  return AddListDefinition(doc, std::move(list));
}

// The entry belongs to the gallery, so the document gets a copy. The callback copies picture
// bullets into this document as well, because a level refers to its picture by pointer.
std::unique_ptr<TAutoList> CopyOfEntry(TDoc& doc, const TAutoList& entry) {
  auto list = NewAutoList();
  list->AssignFor(entry, [&](const TShape& bullet) { return CopyShapeInto(doc, bullet); });
  return list;
}

// Applies the list to the paragraph alone, whatever the selection; the
// selection and caret come back afterwards, the caret moved along with
// the paragraph's text.
void ApplyToParagraph(TDoc& doc, std::int32_t p, const TAutoList& list, std::int32_t typed) {
  TCompoundFragment kept;
  kept.Assign(doc.Selection);
  TDocPos caret = doc.Caret;
  // Taken before the deletion, so that the difference below covers both the characters deleted
  // here and whatever ApplyList takes out.
  const std::int32_t before = doc.Par(p).length;
  // ApplyList is given no paragraph, so the selection is narrowed to an empty range at the start
  // of this one for the time of the call.
  doc.Selection.SetCount(0);
  doc.Selection.Insert(0, TDocRange{MakePos(p, 0), MakePos(p, 0)});
  doc.Caret = MakePos(p, 0);
  if (typed > 0) DeleteRange(doc, nullptr, MakePos(p, 0), MakePos(p, typed), 0);
  ApplyList(doc, list);
  const std::int32_t shift = doc.Par(p).length - before;
  doc.Selection.Assign(kept);
  // With "- a" and the caret at 3, deleting two characters makes the shift -2 and the caret lands
  // at 1, still behind the "a". The lower bound of 0 covers a caret that stood inside the removed
  // marker. A caret in another paragraph keeps its offset.
  if (caret.paragraph == p) caret.offset = std::max(0, caret.offset + shift);
  doc.Caret = caret;
}

// Needs a marker, a tab or space, and a third character above the space: "* " alone does nothing
// yet, "* a" starts the list. All refusals come before the first change to the document, so the
// next starter sees the paragraph as it was.
bool StartBulletList(TDoc& doc, std::int32_t p, const std::u16string& text) {
  if (text.size() < 3 || (text[1] != u'\t' && text[1] != u' ') || text[2] <= u' ') return false;
  const char16_t c = text[0];
  const std::uint8_t enabled = GetAutocorrectManager().Switches().autoBullets;
  const TFontFormat typedFormat = ParCharFormatAt(doc, p, 1);
  const TRegFont* typedFont =
      IsDefined(typedFormat[kCharFont]) ? RegFontByRef(typedFormat[kCharFont]) : nullptr;
  const bool symbol = typedFont && typedFont->symbol;
  const bool star = c == u'*' && (enabled & kAutoBulletStar);
  const bool greater = c == u'>' && (enabled & kAutoBulletGreater);
  const bool dash = IsTypedDash(c) && (enabled & kAutoBulletDash);
  const bool symbolBullet = symbol && (enabled & kAutoBulletSymbol);
  // A typed U+2022 bullet passes whatever the option bits say; the other markers need their bit.
  if (!star && !greater && !dash && !symbolBullet && c != u'\u2022') return false;
  // A paragraph of lines that each start with the bullet is a typed list
  // of its own.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    // For "- a", a line break and "- b", the break is followed by the same dash and the same
    // blank, so the paragraph stays as typed.
    if (IsLineBreak(text[i]) && text[i + 1] == c && text[i + 2] == text[1]) return false;
  }
  const TAutoList* entry = LoadListGallery().Default(kListKindBulleted);
  if (!entry) return false;
  auto list = CopyOfEntry(doc, *entry);
  TListLevel& level = list->Level(0);
  // The order of the branches decides: a dash typed in a symbol font is kept as a symbol with its
  // font, while an enabled star or ">" goes before the symbol case. A star or a plain U+2022
  // matches no branch and takes the gallery's default bullet unchanged.
  if (symbolBullet && !star && !greater) {
    level.levelText = std::u16string(1, c);
    level.pictureBullet = nullptr;
    TFontFormat own = typedFormat;
    // Leaves just the attributes that differ from the defaults, so the level carries the symbol's
    // font but no plain formatting.
    RemoveEqualCharAttrs(own, DefaultCharFormat());
    level.charFormat = own;
  } else if (dash) {
    level.levelText = std::u16string(1, c);
    level.pictureBullet = nullptr;
    // The copied entry may name a bullet font, in which the dash could show as another sign;
    // undefined leaves the font open.
    level.charFormat[kCharFont] = kUndefined;
  } else if (greater) {
    level.levelText = std::u16string(1, kArrowBullet);
    level.pictureBullet = nullptr;
    level.charFormat[kCharFont] = static_cast<std::int32_t>(FindOrAddFont(kArrowFont).ref);
  }
  // The starter's own marker ("* ", "> ", a bullet) goes with the list.
  const bool removedByList = c == u'*' || c == u'>' || c == u'\u2022';
  ApplyToParagraph(doc, p, ReuseOrAdd(doc, std::move(list)), removedByList ? 0 : 2);
  return true;
}

// A small in-line picture, a blank and a word: the picture becomes the
// bullet of a list like the gallery's default bullets, without their font.
bool StartPictureBulletList(TDoc& doc, std::int32_t p, const std::u16string& text) {
  // The width and height limits are inclusive: a picture of 1440 twips, one inch, still passes and
  // one of 1441 does not.
  if (!(GetAutocorrectManager().Switches().autoBullets & kAutoBulletPicture)) return false;
  if (text.size() < 3 || (text[1] != u'\t' && text[1] != u' ') || !IsCharAlphaNumeric(text[2]))
    return false;
  const TShape* picture = ShapeAt(doc, MakePos(p, 0));
  if (!picture || picture->props.wrapType != kWrapInline) return false;
  const auto [width, height] = picture->DisplayedSize();
  if (width > kMaxTypedPictureBullet || height > kMaxTypedPictureBullet) return false;
  const TAutoList* entry = LoadListGallery().Default(kListKindBulleted);
  if (!entry) return false;
  auto list = CopyOfEntry(doc, *entry);
  TListLevel& level = list->Level(0);
  // The picture has to be copied before ApplyToParagraph runs, because that call deletes the first
  // two characters, the picture and its blank.
  level.pictureBullet = CopyShapeInto(doc, *picture);
  level.charFormat[kCharFont] = kUndefined;
  ApplyToParagraph(doc, p, ReuseOrAdd(doc, std::move(list)), 2);
  return true;
}

// The list above in the story that the typed number continues: same
// numbering style and pattern, its next number the typed one.
TAutoList* ListToContinue(TDoc& doc, std::int32_t p, const std::u16string& pattern,
                          const std::vector<std::int32_t>& styles,
                          const std::vector<std::int32_t>& values) {
  const std::int32_t storyStart = doc.StoryStart(doc.StoryOfPar(p));
  // Searches upward, so the nearest fitting list wins. Lists of styles are passed over, and a list
  // whose next number does not fit does not end the search.
  for (std::int32_t q = p - 1; q >= storyStart; --q) {
    TAutoList* list = ListOfPar(doc, q);
    if (!list || IsListOfStyle(doc, *list)) continue;
    const std::int32_t rawLevel = GetAttr(doc.Par(q).format, kParListLevel);
    const int level = list->EffectiveLevel(std::clamp(IsDefined(rawLevel) ? rawLevel : 0, 0, 8));
    const TListLevel& shown = list->Level(level);
    if (shown.levelText != pattern) continue;
    std::int32_t count = 0;
    // Counts the list's paragraphs at this level from the story's start up to the typed one. With
    // a start value of 1 and two such paragraphs the next number is 3, so a typed "3." continues
    // the list and "4." does not.
    for (std::int32_t r = storyStart; r < p; ++r) {
      if (ListOfPar(doc, r) != list) continue;
      const std::int32_t other = GetAttr(doc.Par(r).format, kParListLevel);
      if (list->EffectiveLevel(std::clamp(IsDefined(other) ? other : 0, 0, 8)) == level) ++count;
    }
    // The two vectors run in parallel: entry i is one way to read the typed number, as a numbering
    // style and its value in that style.
    for (std::size_t i = 0; i < styles.size(); ++i) {
      if (styles[i] == shown.numberingStyle && shown.startValue + count == values[i]) return list;
    }
  }
  return nullptr;
}

// Tries the default entry with style and pattern, then the other numbered entries with both, then
// entries with the style alone, and last the default whatever it is. The result is null when
// nothing fits and there is no default. A loose match is enough, as StartNumberedList overwrites
// style, pattern and start value.
const TAutoList* NumberedTemplate(std::int32_t style, const std::u16string& pattern) {
  const TListGallery& gallery = LoadListGallery();
  const auto fits = [&](const TAutoList* entry, bool withPattern) {
    const TListLevel& level = entry->Level(0);
    return level.numberingStyle == style && (!withPattern || level.levelText == pattern);
  };
  const TAutoList* fallback = gallery.Default(kListKindNumbered);
  if (fallback && fits(fallback, true)) return fallback;
  for (const bool withPattern : {true, false}) {
    for (const TAutoList* entry : gallery.kinds[kListKindNumbered])
      if (fits(entry, withPattern)) return entry;
  }
  return fallback;
}

bool StartNumberedList(TDoc& doc, std::int32_t p, const std::u16string& text) {
  const std::size_t blank = text.find_first_of(u"\t ");
  if (blank == std::u16string::npos || blank == 0 || blank > kMaxTypedNumber) return false;
  std::u16string pattern;
  std::vector<std::int32_t> styles, values;
  if (!ParseTypedListNumber(std::u16string_view(text).substr(0, blank), &pattern, styles, values))
    return false;
  // Continuing comes before starting, since "3." may go on with a list above but cannot begin one.
  if (TAutoList* above = ListToContinue(doc, p, pattern, styles, values)) {
    ApplyToParagraph(doc, p, *above, 0);
    return true;
  }
  std::size_t chosen = styles.size();
  // A reading of 1 is preferred to a reading of 0 across all styles: for the values 9 and 1 the
  // second is chosen. Without either, no list starts.
  for (const std::int32_t wanted : {1, 0}) {
    for (std::size_t i = 0; i < styles.size() && chosen == styles.size(); ++i)
      if (values[i] == wanted) chosen = i;
  }
  if (chosen == styles.size()) return false;
  const TAutoList* entry = NumberedTemplate(styles[chosen], pattern);
  if (!entry) return false;
  auto list = CopyOfEntry(doc, *entry);
  TListLevel& level = list->Level(0);
  level.startValue = values[chosen];
  level.numberingStyle = styles[chosen];
  level.levelText = pattern;
  // Added as a definition of its own and not through ReuseOrAdd: paragraphs that share a
  // definition are counted together, so a reused one would tie this list to an earlier one.
  ApplyToParagraph(doc, p, AddListDefinition(doc, std::move(list)), 0);
  return true;
}

}  // namespace

// The starters run in this order until one returns true. They share one copy of the text, taken
// before the paragraph is edited, which stays valid because a starter that returns false has
// changed nothing.
bool StartAutoList(TDoc& document, std::int32_t paragraph) {
  TPar& par = document.Par(paragraph);
  par.ResolveFormats();
  if (par.HasList()) return false;
  const std::u16string text = ParText(document, paragraph);
  return StartBulletList(document, paragraph, text) ||
         StartPictureBulletList(document, paragraph, text) ||
         StartNumberedList(document, paragraph, text);
}

// Reads the current services, replaces one entry and sets them again, so the other services stay
// installed.
void InstallAutoListStart() {
  TAutocorrectServices services = AutocorrectServices();
  services.startAutoList = StartAutoList;
  SetAutocorrectServices(std::move(services));
}

}  // namespace qm
