/*
 * Keeps lists of styles and works out the character and paragraph format each style yields. Styles
 * refer to one another by list index, and each also stores its own index in its paragraph format,
 * so whatever copies, adds or removes styles has to keep both right. Resolving merges the chain of
 * bases from the root down to the style and then applies what the style decides alone;
 * TStyleResolver caches the merged chains of one list. Importing matches styles by name, copies
 * the bases and next styles they need, and ends by translating names and then clearing duplicates.
 * The style manager holds the built-in styles, from which a list takes its default one.
 */
#include "core/Styles.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "core/text/AsciiText.h"
#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "core/UserInterface.h"
#include "platform/base/Limits.h"

namespace qm {
namespace {

// Names given to new and renamed styles; not among the UI texts.
constexpr std::string_view kNewStyleNamePattern = "Style %d";
constexpr std::string_view kBaseJoiner = " + ";
constexpr std::string_view kDescriptionSeparator = "; ";
// Multi-line interface texts break lines with a carriage return alone.
constexpr std::string_view kUiTextLineBreak = "\r";

// Flags of the format-description routine.
constexpr unsigned kDescribeDefaultFontAndSize = 1;
constexpr unsigned kDescribeNoBreakSpaces = 8;

constexpr std::int32_t kIndentLimit = 32767;  // the indents are 16-bit attributes

// Replaces the first placeholder only; a pattern without one comes back unchanged.
std::string FormatWith(std::string_view pattern, std::string_view placeholder,
                       std::string_view value) {
  std::string text(pattern);
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

// A default-constructed view has a null data pointer; an empty literal stands in for it so that
// ICU gets a real pointer.
const UChar* IcuText(std::u16string_view text) { return text.data() ? text.data() : u""; }

// Compares by full case folding, so "STRASSE" equals "Straße" although the lengths differ. An ICU
// failure counts as different.
bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  const int order =
      u_strCaseCompare(IcuText(a), static_cast<std::int32_t>(a.size()), IcuText(b),
                       static_cast<std::int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &status);
  return U_SUCCESS(status) && order == 0;
}

// Gives a key for hashed lookups that treats names as equal in the same way as
// SameTextIgnoringCase, since both use ICU's default folding.
std::u16string FoldCase(std::u16string_view text) {
  std::u16string folded(text.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length =
      u_strFoldCase(folded.data(), static_cast<std::int32_t>(folded.size()), IcuText(text),
                    static_cast<std::int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
  // Folding can lengthen a text: a lone "ß" needs two units, "ss", so the first call overflows its
  // one-unit buffer and reports 2, and the second call runs with that size.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    folded.resize(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    length = u_strFoldCase(folded.data(), length, IcuText(text),
                           static_cast<std::int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
  }
  // A result that fills the buffer exactly only sets ICU's not-terminated warning, which is no
  // failure. On a real failure the text serves as its own key.
  if (U_FAILURE(status)) return std::u16string(text);
  folded.resize(static_cast<std::size_t>(length));
  return folded;
}

// The items of a comma-separated setting, one per comma or line break, each
// trimmed; a break at the very end does not start another item.
std::vector<std::u16string_view> SplitSettingItems(std::u16string_view text) {
  std::vector<std::u16string_view> items;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c != u',' && c != u'\r' && c != u'\n') {
      ++i;
      continue;
    }
    // Empty items are kept: "a,,b" gives three. ParseTOCStyleLevels reads the items in pairs, and
    // dropping one would shift all that follow it.
    items.push_back(TrimBlanks(text.substr(start, i - start)));
    // CR LF counts as one break; without the extra step the LF would add an empty item.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = ++i;
  }
  if (start < text.size()) items.push_back(TrimBlanks(text.substr(start)));
  return items;
}

// A whole text of an optional sign and up to nine digits.
bool ParseSmallInteger(std::u16string_view text, int& value) {
  bool negative = false;
  if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  // Nine digits at most keep the sum within an int, as 999999999 is below 2147483647. A sign alone
  // is refused because nothing is left after it.
  if (text.empty() || text.size() > 9) return false;
  int result = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    result = result * 10 + (c - u'0');
  }
  value = negative ? -result : result;
  return true;
}

std::int32_t ClampIndent(std::int32_t value) {
  return std::clamp(value, -kIndentLimit, kIndentLimit);
}

// Applies a style's paragraph format over the format resolved so far. The
// indents are a pair: a style that sets only one of them adjusts the other so
// that a hanging indent keeps its first-line position.
void MergeStyleParFormat(TParFormat& target, const TParFormat& style) {
  const std::int32_t styleFirst = GetAttr(style, kParFirstIndent);
  const std::int32_t styleLeft = GetAttr(style, kParLeftIndent);
  const std::int32_t targetFirst = GetAttr(target, kParFirstIndent);
  const std::int32_t targetLeft = GetAttr(target, kParLeftIndent);
  // An undefined first-line indent counts as 0 in the sums below, which means no hanging indent to
  // make up for.
  const std::int32_t oldFirst = IsDefined(targetFirst) ? targetFirst : 0;

  // With both indents given by the style, or none yet in the target, there is nothing to reconcile
  // and the pair is taken over as it is.
  if ((IsDefined(styleFirst) && IsDefined(styleLeft)) ||
      (!IsDefined(targetFirst) && !IsDefined(targetLeft))) {
    CopyAttr(target, kParFirstIndent, style);
    CopyAttr(target, kParLeftIndent, style);
  } else if (!IsDefined(styleFirst)) {
    // The style sets the left indent alone. With a hanging first line of -360 in the target and a
    // style left of 720, the left indent becomes 720 + 360 = 1080, so the first line starts at
    // 720. A positive first-line indent changes nothing here.
    if (IsDefined(styleLeft))
      SetAttr(target, kParLeftIndent, ClampIndent(styleLeft - std::min(oldFirst, 0)));
  } else {
    // The style sets the first-line indent alone. From left 720 and first -360 the first line
    // starts at 360, and that becomes the base position. A style first of -200 then gives left 360
    // + 200 = 560, with the first line still at 360; a style first of 200 gives left 360. An
    // undefined left indent stays undefined.
    std::int32_t left = targetLeft;
    if (IsDefined(left) && oldFirst < 0) left += oldFirst;
    SetAttr(target, kParFirstIndent, styleFirst);
    if (IsDefined(left) && styleFirst < 0) left -= styleFirst;
    if (IsDefined(left)) SetAttr(target, kParLeftIndent, ClampIndent(left));
  }
  // Only defined attributes are copied, so what a style leaves open keeps the value merged from
  // its bases.
  for (int attr = kParLineSpacing; attr < kParAttrCount; ++attr) {
    if (!IsAttrUndefined(style, attr)) CopyAttr(target, attr, style);
  }
}

void CheckStyleIndex(const TStyleList& list, int index) {
  Check(index >= 0 && index < list.Count(), "style index out of range");
}

// Indices of the style's base, the base's base, ...; a chain read from a file
// may loop, and the walk stops where it would revisit a style.
std::vector<int> BaseIndices(const TStyleList& list, const TStyle& style) {
  // The result runs from the nearest base to the root and leaves out the style itself. If A is
  // based on B and B on A, the walk from A gives just B.
  std::vector<int> bases;
  std::vector<bool> seen(static_cast<std::size_t>(list.Count()), false);
  const int own = style.Index();
  // The style may be a loose copy whose stored index belongs to another entry, so it is marked as
  // seen only when it is the list's own object.
  if (own >= 0 && own < list.Count() && &list[own] == &style) seen[own] = true;
  for (const TStyle* current = &style; current->basedOn >= 0;) {
    const int base = current->basedOn;
    CheckStyleIndex(list, base);
    if (seen[base]) break;
    seen[base] = true;
    bases.push_back(base);
    current = &list[base];
  }
  return bases;
}

void TakeListLevelIndents(TParFormat& format, const TStyle& style, const IListLevelFormats* lists) {
  Check(lists != nullptr, "list indents asked for without the list definitions");
  // A level outside the list's range falls back to the first level, 0.
  std::int32_t level = GetAttr(style.parFormat, kParListLevel);
  if (level < 0 || level >= kListLevelCount) level = 0;
  const TParFormat* levelFormat = lists->LevelParFormat(GetAttr(style.parFormat, kParList), level);
  // Without a definition for the list, the indents merged so far stay in place.
  if (levelFormat == nullptr) return;
  CopyAttr(format, kParFirstIndent, *levelFormat);
  CopyAttr(format, kParLeftIndent, *levelFormat);
}

std::u16string BuiltinName(int identifier) {
  return Utf8ToUtf16(BuiltinStyleNamesEnglish().NameOf(identifier));
}

// The UI text slot of each built-in style's display name, found by its
// English text so that nothing depends on the order of the slots.
const std::array<int, kBuiltinStyleCount>& DisplayNameSlots() {
  // Built once, on first use. An identifier without a matching UI text keeps -1, and
  // LocalizedBuiltinName then falls back to the English name.
  static const std::array<int, kBuiltinStyleCount> slots = [] {
    std::array<int, kBuiltinStyleCount> result;
    result.fill(-1);
    for (int slot = kTxtStyleNormal; slot <= kTxtStyleTocTitle; ++slot) {
      const int identifier =
          BuiltinStyleNamesEnglish().NumberOf(BuiltinUiText(static_cast<TUiText>(slot)));
      if (identifier >= 0) result[static_cast<std::size_t>(identifier)] = slot;
    }
    return result;
  }();
  return slots;
}

// The identifier indexes the slot table directly, so it must be one the name tables returned, not
// the -1 of a user's own style.
std::u16string LocalizedBuiltinName(int identifier) {
  const int slot = DisplayNameSlots()[static_cast<std::size_t>(identifier)];
  if (slot < 0) return BuiltinName(identifier);
  return Utf8ToUtf16(UiText(static_cast<TUiText>(slot)));
}

bool IsTocStyle(std::int32_t identifier) {
  return (identifier >= kStyleToc1 && identifier <= kStyleToc9) || identifier == kStyleTocTitle;
}

// The first "Style n" from `number` on that the list does not know; `number`
// is left at the number used, so that repeated calls need not start over.
std::u16string NextFreeStyleName(const TStyleList& list, int& number) {
  for (;; ++number) {
    std::u16string candidate =
        Utf8ToUtf16(FormatWith(kNewStyleNamePattern, "%d", std::to_string(number)));
    // FindStyle also looks at display names, so a candidate that some style merely shows is
    // skipped as well.
    if (list.FindStyle(candidate) < 0) return candidate;
  }
}

// One run of TStyleList::ImportStyles over its work list.
class TStyleImport {
 public:
  TStyleImport(TImportStylesInfo& importInfo, TStyleList& workList, bool ask)
      : info(importInfo), source(*importInfo.source), work(workList), asking(ask) {}

  void Run() {
    while (!info.pending.empty() && !cancelled) {
      const int sourceIndex = info.pending.front();
      // The entry leaves the queue before it is handled, so after a cancel `pending` holds only
      // the styles that were not reached.
      info.pending.erase(info.pending.begin());
      ImportPending(sourceIndex);
    }
  }

  bool Cancelled() const { return cancelled; }

 private:
  // A style whose based-on and next-style links still point into the source.
  struct TPendingLinks {
    int target;
    int source;
    int step;  // 0: base to import, 1: next style to import, 2: done
    // Work-list indices found so far. Base starts at -1 and next at the style itself, so a source
    // style without these links becomes a root that is followed by itself.
    int base;
    int next;
  };

  // Has three outcomes: an unknown name is added, a known one is overwritten if ShouldReplace
  // agrees, and otherwise the existing style stays. The last case pushes no links, so the linking
  // call then does nothing.
  void ImportPending(int sourceIndex) {
    const TStyle& style = source[sourceIndex];
    const int existing = work.IndexOfName(style.name);
    if (existing < 0) {
      AddCopy(sourceIndex);
    } else if (ShouldReplace(existing, style)) {
      TStyle& target = work[existing];
      target.Assign(style);
      // Assign has just copied the paragraph format along with the index the style has in the
      // source. Its place in the work list must be written back, or a style at 2 copied from 7
      // would claim to be 7.
      SetAttr(target.parFormat, kParStyle, existing);
      info.changed.push_back(existing);
      links.push_back({existing, sourceIndex, 0, -1, existing});
    }
    LinkImportedStyles();
  }

  // The work index of a base or next style: the style of that name, or a new copy.
  int Reach(int sourceIndex) {
    // An existing style is used as it stands, without a question. It can be replaced only when its
    // own source index comes up in `pending`.
    const int existing = work.IndexOfName(source[sourceIndex].name);
    return existing >= 0 ? existing : AddCopy(sourceIndex);
  }

  // The copy joins the work list before its links are followed, so a loop in the source finds it
  // by name and ends instead of copying on. Until its entry in `links` is finished, basedOn and
  // nextStyle still hold source indices and must not be followed in the work list.
  int AddCopy(int sourceIndex) {
    const int target = work.AddNewStyle(&source[sourceIndex]).Index();
    info.changed.push_back(target);
    links.push_back({target, sourceIndex, 0, -1, target});
    return target;
  }

  // Depth first, as a recursion would: a style's base and everything the base
  // brings are added before its next style. Kept iterative because a chain
  // from a file can be as long as the file's style list.
  void LinkImportedStyles() {
    while (!links.empty()) {
      // The entry is addressed by position because Reach may push onto `links` and move its
      // elements; a reference held across that call could dangle.
      const std::size_t top = links.size() - 1;
      const TStyle& style = source[links[top].source];
      // The step advances before the work is done. When Reach pushes a new entry, that one is on
      // top in the next round, and this one resumes at its following step once the new one is
      // popped.
      switch (links[top].step++) {
        case 0:
          if (style.basedOn >= 0) {
            const int base = Reach(style.basedOn);
            links[top].base = base;
          }
          break;
        case 1:
          if (!cancelled && style.nextStyle >= 0 && style.nextStyle != links[top].source) {
            const int next = Reach(style.nextStyle);
            links[top].next = next;
          }
          break;
        default: {
          const TPendingLinks done = links[top];
          links.pop_back();
          TStyle& target = work[done.target];
          // A base whose name matches the style's own, case ignored, leads back to the same work
          // style. It is dropped, since a style based on itself would be a loop.
          target.basedOn = done.base == done.target ? -1 : done.base;
          target.nextStyle = done.next;
        }
      }
    }
  }

  bool ShouldReplace(int target, const TStyle& style) {
    if ((info.options & TImportStylesInfo::kReplaceSameName) == 0) return false;
    // A style added or replaced earlier in this run is not overwritten again, so of two source
    // styles with the same name the first one handled wins.
    if (std::find(info.changed.begin(), info.changed.end(), target) != info.changed.end())
      return false;
    if (noToAll) return false;
    if (!asking) return true;
    const std::string question =
        FormatUiText(kTxtReplaceStyleDestinationStyleList, style.displayName);
    const TMsgResult answer = UserInterface().MessageBox(
        question, TMsgKind::kConfirmation,
        kBtnYes | kBtnNo | kBtnCancel | kBtnNoToAll | kBtnYesToAll, kBtnCancel);
    switch (answer) {
      case kResultYes:
        return true;
      case kResultYesToAll:
        // Affects the rest of this run only: later styles pass the `asking` test above and are
        // replaced without a question.
        asking = false;
        return true;
      case kResultNo:
        return false;
      case kResultNoToAll:
        noToAll = true;
        return false;
      // Cancel, and any answer not listed, ends the run: the style is kept, and Run stops before
      // the next pending one.
      default:
        cancelled = true;
        return false;
    }
  }

  TImportStylesInfo& info;
  const TStyleList& source;
  TStyleList& work;
  std::vector<TPendingLinks> links;
  bool asking;
  bool noToAll = false;
  bool cancelled = false;
};

}  // namespace

// ---- TStyle -------------------------------------------------------------------

TStyle::TStyle(TStyleList& owner) : list(&owner) {
  ClearCharFormat(charFormat);
  ClearParFormat(parFormat);
  // The list reference is defined as 0, meaning no list, rather than left undefined; HasList
  // treats both as having none.
  SetAttr(parFormat, kParList, 0);
}

// The index is part of the paragraph format, so copying that format copies the index too. Add,
// Renumber and the import write it back for this reason.
int TStyle::Index() const { return GetAttr(parFormat, kParStyle); }

// Links and stored index are copied as they are, so they fit only if both lists number their
// styles alike; otherwise the caller must correct them. The owning list and the character-style
// kind are left alone.
void TStyle::Assign(const TStyle& source) {
  identifier = source.identifier;
  name = source.name;
  displayName = source.displayName;
  basedOn = source.basedOn;
  nextStyle = source.nextStyle;
  hotKey = source.hotKey;
  charFormat = source.charFormat;
  parFormat = source.parFormat;
}

bool TStyle::HasLowerCaseName() const {
  return identifier >= kStyleHeading1 && identifier <= kStyleToaHeading &&
         identifier != kStyleNormalIndent && identifier != kStyleMacroText;
}

bool TStyle::HasList() const {
  const std::int32_t listRef = GetAttr(parFormat, kParList);
  return IsDefined(listRef) && listRef != 0;
}

std::string TStyle::Describe(bool withBase, const TStyleDescriptionServices& services) const {
  Check(static_cast<bool>(services.describeFormat), "style description without a describer");
  // Asked for the base, a style that has one is described as a difference, such as "Normal + " and
  // its own formats. A root style asked the same way has no base to name, so the default font and
  // size are described instead.
  const bool showBase = withBase && basedOn >= 0;
  unsigned flags = kDescribeNoBreakSpaces;
  if (withBase && !showBase) flags |= kDescribeDefaultFontAndSize;
  std::string text = services.describeFormat(&charFormat, &parFormat, kDescriptionSeparator, flags);
  if (showBase) {
    CheckStyleIndex(*list, basedOn);
    text = Utf16ToUtf8((*list)[basedOn].displayName) + std::string(kBaseJoiner) + text;
  }
  // The key's text goes on a line of its own. The hotKeyText service is needed only for styles
  // that have a hot key, while describeFormat is required in every call.
  if (hotKey != 0) {
    Check(static_cast<bool>(services.hotKeyText), "style description without hot-key texts");
    text += kUiTextLineBreak;
    text += FormatUiText(kTxtStyleHintHotKey, services.hotKeyText(hotKey));
  }
  return text;
}

bool HasOutlineLevel(const TStyle& style) {
  return style.identifier >= kStyleHeading1 && style.identifier <= kStyleHeading9;
}

namespace {

// What resolving starts from: the defaults, or nothing defined.
void StartResolution(unsigned options, TFontFormat& chars, TParFormat& pars) {
  if ((options & kResolveFromUndefined) != 0) {
    ClearCharFormat(chars);
    ClearParFormat(pars);
    return;
  }
  SetDefaultCharFormat(chars);
  SetDefaultParFormat(pars);
  // Resolved styles start with widow control off and with table level and collapsed state
  // undefined, whatever the paragraph defaults hold.
  SetAttr(pars, kParWidowControl, 0);
  ClearAttr(pars, kParTableLevel);
  ClearAttr(pars, kParCollapsed);
}

void MergeStyle(const TStyle& style, TFontFormat& chars, TParFormat& pars) {
  MergeCharFormat(chars, style.charFormat);
  MergeStyleParFormat(pars, style.parFormat);
}

// What the style itself decides after its chain was merged.
void FinishResolution(const TStyle& style, unsigned options, const IListLevelFormats* lists,
                      TFontFormat& chars, TParFormat& pars) {
  // Outline level and list are taken from the style alone, over what the chain merged, so a style
  // based on a heading does not become one by inheritance.
  CopyAttr(pars, kParOutlineLevel, style.parFormat);
  CopyAttr(pars, kParList, style.parFormat);
  const bool linksList = style.HasList();
  // Runs after the merge because the indents of the list level win over those of the style and its
  // bases.
  if ((options & kResolveListIndents) != 0 && linksList) TakeListLevelIndents(pars, style, lists);
  if ((options & kResolveFromUndefined) == 0) {
    // Headings use levels 0 to 8, so 9 lies past them and marks a style without a level.
    if (IsAttrUndefined(pars, kParOutlineLevel)) SetAttr(pars, kParOutlineLevel, 9);
    // A list level means nothing without a list. The built-in third heading, for example, stores
    // level 2 but no list, and resolves to level 0 here.
    if (!linksList) SetAttr(pars, kParListLevel, 0);
  } else if (!linksList) {
    ClearAttr(pars, kParListLevel);
  }
  if ((options & kResolveKeepLanguage) == 0) chars[kCharLanguage] = kUndefined;
}

}  // namespace

void ResolveStyleFormat(const TStyle& style, TFontFormat* charFormat, TParFormat* parFormat,
                        unsigned options, const IListLevelFormats* lists) {
  // Works in local copies and writes the results at the end, so either output may be null and may
  // even be the style's own format.
  TFontFormat resolvedChar;
  TParFormat resolvedPar;
  StartResolution(options, resolvedChar, resolvedPar);
  const TStyleList& list = style.List();
  const std::vector<int> bases = BaseIndices(list, style);
  // The bases come nearest first, so they are merged in reverse: the root goes first, and each
  // style overrides what it is based on.
  for (auto base = bases.rbegin(); base != bases.rend(); ++base)
    MergeStyle(list[*base], resolvedChar, resolvedPar);
  MergeStyle(style, resolvedChar, resolvedPar);
  FinishResolution(style, options, lists, resolvedChar, resolvedPar);
  if (charFormat != nullptr) *charFormat = resolvedChar;
  if (parFormat != nullptr) *parFormat = resolvedPar;
}

// ---- TStyleResolver ------------------------------------------------------------------

TStyleResolver::TStyleResolver(const TStyleList& list, unsigned options,
                               const IListLevelFormats* lists)
    : list_(list),
      options_(options),
      lists_(lists),
      chains_(static_cast<std::size_t>(list.Count())) {}

// Cached chains are not recomputed and the cache has the size of the list at construction, so the
// list and its styles must stay unchanged while the resolver is in use.
void TStyleResolver::Resolve(const TStyle& style, TFontFormat* charFormat, TParFormat* parFormat) {
  const int index = style.Index();
  // The cache serves only the list's own objects. A loose copy can carry the index of an entry and
  // yet hold other formats, so it is resolved in full.
  const TChain* chain =
      &style.List() == &list_ && index >= 0 && index < list_.Count() && &list_[index] == &style
          ? ChainOf(index)
          : nullptr;
  if (chain == nullptr) {
    ResolveStyleFormat(style, charFormat, parFormat, options_, lists_);
    return;
  }
  // FinishResolution works on copies because the cached chain is also the starting point for
  // derived styles, which must not inherit what this style decides for itself.
  TFontFormat chars = chain->chars;
  TParFormat pars = chain->pars;
  FinishResolution(style, options_, lists_, chars, pars);
  if (charFormat != nullptr) *charFormat = chars;
  if (parFormat != nullptr) *parFormat = pars;
}

// The merged chain of a style, from the styles it is based on that were
// merged already; nothing for a chain that runs into a cycle, whose result
// depends on where the walk starts.
const TStyleResolver::TChain* TStyleResolver::ChainOf(int index) {
  std::vector<int> path;
  int at = index;
  // Climbs until it meets a style with a known state or passes the root. Every style on the way is
  // marked, so meeting a marked one again reveals a loop.
  while (at >= 0 && chains_[static_cast<std::size_t>(at)].state == TChain::kUnknown) {
    chains_[static_cast<std::size_t>(at)].state = TChain::kOnPath;
    path.push_back(at);
    at = list_[at].basedOn;
    if (at >= 0) CheckStyleIndex(list_, at);  // a base outside the list is our own fault
  }
  // Stopping at a style on the path, or at one already known to be cyclic, makes the whole path
  // cyclic, including styles that merely lead into the loop. Resolve then takes the uncached way.
  const bool cyclic = at >= 0 && chains_[static_cast<std::size_t>(at)].state != TChain::kMerged;
  // Goes from the top of the chain down, so a base is merged before the style that needs it. With
  // 2 based on 1 and 1 on 0, the path is 2, 1, 0 and the merging order 0, 1, 2; a later request
  // for 1 finds it done.
  for (auto step = path.rbegin(); step != path.rend(); ++step) {
    TChain& chain = chains_[static_cast<std::size_t>(*step)];
    if (cyclic) {
      chain.state = TChain::kCyclic;
      continue;
    }
    const int base = list_[*step].basedOn;
    if (base >= 0) {
      chain.chars = chains_[static_cast<std::size_t>(base)].chars;
      chain.pars = chains_[static_cast<std::size_t>(base)].pars;
    } else {
      StartResolution(options_, chain.chars, chain.pars);
    }
    MergeStyle(list_[*step], chain.chars, chain.pars);
    chain.state = TChain::kMerged;
  }
  const TChain& chain = chains_[static_cast<std::size_t>(index)];
  return chain.state == TChain::kMerged ? &chain : nullptr;
}

// ---- TStyleList: records ----------------------------------------------------------

TStyle& TStyleList::operator[](int index) {
  CheckStyleIndex(*this, index);
  // The list holds its styles by pointer, so this reference survives adding others, though not the
  // deletion of this style.
  return *styles[static_cast<std::size_t>(index)];
}

const TStyle& TStyleList::operator[](int index) const {
  CheckStyleIndex(*this, index);
  return *styles[static_cast<std::size_t>(index)];
}

// The style is bound to this list but is not in it until Add takes it. Its links and index are
// those of the source.
std::unique_ptr<TStyle> TStyleList::NewStyle(const TStyle* source) {
  std::unique_ptr<TStyle> style(new TStyle(*this));
  if (source != nullptr) {
    style->Assign(*source);
    // A copy stays the kind of style it was: list copies and imports must not
    // turn character styles into paragraph styles.
    style->characterStyle = source->characterStyle;
  }
  return style;
}

TStyle& TStyleList::Add(std::unique_ptr<TStyle> style) {
  // Each style points to its list and finds its base there, so one made by another list would look
  // up wrong styles.
  Check(style != nullptr && style->list == this, "style added to a list that did not make it");
  Check(Count() < limits::kMaxStyles, "style list full");
  const int index = Count();
  SetAttr(style->parFormat, kParStyle, index);
  // A style without a next style is followed by itself. A next style copied from a source is kept,
  // even if its index has no meaning in this list.
  if (style->nextStyle < 0) style->nextStyle = index;
  styles.push_back(std::move(style));
  return *styles.back();
}

TStyle& TStyleList::AddNewStyle(const TStyle* source) { return Add(NewStyle(source)); }

void TStyleList::Assign(const TStyleList& source) {
  // Clearing would destroy the source as well if both were the same list.
  if (&source == this) return;
  styles.clear();
  // Adding in the source's order gives every style its old index, so the copied base and next
  // links stay right.
  for (const auto& style : source.styles) AddNewStyle(style.get());
}

void TStyleList::Renumber() {
  for (int i = 0; i < Count(); ++i)
    SetAttr(styles[static_cast<std::size_t>(i)]->parFormat, kParStyle, i);
}

// ---- TStyleList: lookups ----------------------------------------------------------

namespace {

template <class TPredicate>
int LastIndexWhere(const TStyleList& list, TPredicate matches) {
  // Searches from the end, so where several styles match, the last one is found by all the lookups
  // below.
  for (int i = list.Count() - 1; i >= 0; --i) {
    if (matches(list[i])) return i;
  }
  return -1;
}

}  // namespace

int TStyleList::IndexOfName(std::u16string_view text) const {
  return LastIndexWhere(
      *this, [text](const TStyle& style) { return SameTextIgnoringCase(style.name, text); });
}

int TStyleList::IndexOfCaption(std::u16string_view text) const {
  return LastIndexWhere(
      *this, [text](const TStyle& style) { return SameTextIgnoringCase(style.displayName, text); });
}

// A match by stored name beats one by display name, even if the latter stands later in the list.
int TStyleList::FindStyle(std::u16string_view text) const {
  const int byName = IndexOfName(text);
  return byName >= 0 ? byName : IndexOfCaption(text);
}

// Asking for -1 finds the last style that is not built in, since that is the identifier
// translation gives such styles.
int TStyleList::IndexOfId(std::int32_t identifier) const {
  return LastIndexWhere(
      *this, [identifier](const TStyle& style) { return style.identifier == identifier; });
}

// A hot key of 0 stands for none, so asking for 0 finds the last style without a key.
int TStyleList::IndexOfHotKey(std::int32_t hotKey) const {
  return LastIndexWhere(*this, [hotKey](const TStyle& style) { return style.hotKey == hotKey; });
}

int TStyleList::IndexOfListStyle(std::int32_t listRef, int level) const {
  return LastIndexWhere(*this, [listRef, level](const TStyle& style) {
    return GetAttr(style.parFormat, kParList) == listRef &&
           GetAttr(style.parFormat, kParListLevel) == level;
  });
}

// Appends to `chain` without clearing it, nearest base first.
void TStyleList::GetBaseChain(int index, std::vector<int>& chain) const {
  const std::vector<int> bases = BaseIndices(*this, (*this)[index]);
  chain.insert(chain.end(), bases.begin(), bases.end());
}

void TStyleList::GetDerived(int index, std::vector<int>& derived, bool recursive) const {
  CheckStyleIndex(*this, index);
  // Marking the start and each style found keeps loops finite and the start out of its own result.
  std::vector<bool> taken(static_cast<std::size_t>(Count()), false);
  taken[static_cast<std::size_t>(index)] = true;
  const auto appendChildren = [&](int parent) {
    for (int i = Count() - 1; i >= 0; --i) {
      if (!taken[static_cast<std::size_t>(i)] && (*this)[i].basedOn == parent) {
        taken[static_cast<std::size_t>(i)] = true;
        derived.push_back(i);
      }
    }
  };
  const std::size_t first = derived.size();
  appendChildren(index);
  if (!recursive) return;
  // `derived` grows while this loop runs, so each round adds the children of one more style. With
  // 1 and 2 based on 0 and 3 based on 1, asking for 0 gives 2, 1, 3. Entries the caller already
  // had before `first` are not expanded.
  for (std::size_t k = first; k < derived.size(); ++k) appendChildren(derived[k]);
}

std::vector<int> TStyleList::GetDerived(int index, bool recursive) const {
  std::vector<int> derived;
  GetDerived(index, derived, recursive);
  return derived;
}

bool TStyleList::IsValidNewBase(int index, int candidate) const {
  const TStyle& style = (*this)[index];
  if (candidate >= 0) CheckStyleIndex(*this, candidate);
  // The current base is refused because nothing would change. A candidate of -1 makes the style a
  // root and is accepted unless it is one already.
  if (candidate == index || candidate == style.basedOn) return false;
  // Basing a style on one derived from it, directly or through others, would close a loop.
  const std::vector<int> derived = GetDerived(index, true);
  return std::find(derived.begin(), derived.end(), candidate) == derived.end();
}

std::vector<TStyleCaption> TStyleList::GetCaptions() const {
  std::vector<TStyleCaption> captions;
  captions.reserve(styles.size());
  // Runs from the last style to the first, so a position in the result is not a style index; each
  // caption carries its own.
  for (int i = Count() - 1; i >= 0; --i) captions.push_back({(*this)[i].displayName, i});
  return captions;
}

// ---- TStyleList: changes ----------------------------------------------------------

void TStyleList::DeleteStyle(int index) {
  TStyle& deleted = (*this)[index];
  // Styles based on the deleted one move to its base. The deleted style's own formats are not
  // handed on, so what those styles resolve to may change.
  const int newBase = deleted.basedOn == index ? -1 : deleted.basedOn;
  for (int i = 0; i < Count(); ++i) {
    if (i == index) continue;
    TStyle& style = (*this)[i];
    // Links are redirected first and shifted afterwards, so a new index is shifted too. If 2 is
    // deleted and was based on 4, a style based on 2 goes to 4 and then to 3, where the old 4 ends
    // up. A style that would become its own base becomes a root instead.
    if (style.basedOn == index) style.basedOn = newBase == i ? -1 : newBase;
    if (style.basedOn > index) --style.basedOn;
    // A style that was followed by the deleted one is now followed by itself; the next line shifts
    // that index as well if it lies behind the gap.
    if (style.nextStyle == index) style.nextStyle = i;
    if (style.nextStyle > index) --style.nextStyle;
  }
  styles.erase(styles.begin() + index);
  Renumber();
}

std::u16string TStyleList::NewStyleName() const {
  int number = 1;
  return NextFreeStyleName(*this, number);
}

void TStyleList::FixDuplicateNames() {
  // Holds folded names, so names that differ only in case clash here just as they do in the
  // lookups.
  std::unordered_set<std::u16string> namesSeen;
  std::unordered_set<std::int32_t> hotKeysSeen;
  int nameNumber = 1;
  for (const auto& style : styles) {
    // The first holder of a name keeps it, while later ones and unnamed styles get a new one. The
    // free name is sought in the whole list, so it does not clash with a style still to come.
    if (style->name.empty() || namesSeen.contains(FoldCase(style->name))) {
      style->name = NextFreeStyleName(*this, nameNumber);
      style->displayName = style->name;
    }
    namesSeen.insert(FoldCase(style->name));
    // The first holder keeps a hot key and later ones lose theirs. Zero means no key and may
    // repeat.
    if (style->hotKey != 0 && !hotKeysSeen.insert(style->hotKey).second) style->hotKey = 0;
  }
}

bool TStyleList::ImportStyles(TImportStylesInfo& info, IStyleListUndoInfo* undo, bool ask) {
  std::unique_ptr<TStyleList> copy;
  TStyleList* work = this;
  // Only a question can cancel the import, so only then is the work done on a copy that can be
  // dropped, leaving this list untouched. Otherwise the list is changed directly.
  if (ask) {
    copy = std::make_unique<TStyleList>(document);
    copy->Assign(*this);
    work = copy.get();
  }
  TStyleImport import(info, *work, ask);
  import.Run();
  if (import.Cancelled()) {
    if (copy) info.changed.clear();  // they named styles of the discarded copy
    return false;
  }

  const bool changed = !info.changed.empty();
  if (changed) {
    if (copy) {
      // The import only overwrites or appends, so the first `kept` styles have the same index in
      // both lists. The others are added in order and get the indices the links in the copy
      // already use.
      const int kept = Count();
      for (int i = 0; i < kept; ++i) (*this)[i].Assign((*copy)[i]);
      for (int i = kept; i < copy->Count(); ++i) AddNewStyle(&(*copy)[i]);
    }
    if (undo != nullptr) {
      // The indices in `changed` exist in this list only after the copy was carried over, hence
      // the undo call comes last.
      for (int index : info.changed) undo->AddStyleFamily(index);
    }
  }
  // Runs even when nothing was imported. Names come first because translation can turn a name into
  // an English one that another style already has, and that duplicate is then resolved.
  StyleManager().TranslateStyleNames(*this);
  FixDuplicateNames();
  return changed;
}

void TStyleList::AddDefaultStyles() {
  if (!styles.empty() && styles.front()->name == BuiltinName(kStyleNormal)) {
    StyleManager().TranslateStyleNames(*this);
    return;
  }
  // Style 0 of the built-in list is Normal. It has no base and is its own next style, so the
  // import brings in no other style.
  TImportStylesInfo info(StyleManager().Styles());
  info.pending.push_back(0);
  ImportStyles(info, nullptr, false);
}

bool TStyleList::ParseTOCStyleLevels(std::u16string_view text, std::vector<int>& levels) const {
  // Level 0 marks a style that is not listed. The levels are reset even if the text is then
  // refused for an odd number of items.
  levels.assign(styles.size(), 0);
  const std::vector<std::u16string_view> items = SplitSettingItems(text);
  if (items.size() % 2 != 0) return false;
  bool stored = false;
  // Pairs are read from the end, so the first pair for a style is written last and wins:
  // "Title,2,Title,3" gives Title level 2. Stepping down by two ends at 0, which also keeps the
  // unsigned counter from wrapping.
  for (std::size_t end = items.size(); end >= 2; end -= 2) {
    int level = 0;
    // A pair with a bad level, an unknown style or a table-of-contents style is skipped, and the
    // others still count.
    if (!ParseSmallInteger(items[end - 1], level) || level < 1 || level > 9) continue;
    const int index = FindStyle(items[end - 2]);
    if (index < 0 || IsTocStyle((*this)[index].identifier)) continue;
    levels[static_cast<std::size_t>(index)] = level;
    stored = true;
  }
  return stored;
}

// ---- TStyleManager ----------------------------------------------------------------

namespace {

constexpr std::int32_t kIndexIndentStep = 240;
constexpr std::int32_t kNormalSize = 20;
constexpr std::int32_t kNoteTextSize = 20;
constexpr std::int32_t kTocTitleSize = 24;
constexpr std::int32_t kCentred = 1;

// Leaves the display name empty; TranslateStyleNames fills it in afterwards. Add makes the style
// its own next style.
TStyle& AddBuiltin(TStyleList& list, std::int32_t identifier, std::int32_t basedOn = -1) {
  TStyle& style = list.AddNewStyle();
  style.identifier = identifier;
  style.name = BuiltinName(identifier);
  style.basedOn = basedOn;
  return style;
}

void BuildBuiltinStyles(TStyleList& list) {
  // Normal has to be the first style: AddDefaultStyles imports index 0, and FollowDefaultFont
  // writes to it.
  TStyle& normal = AddBuiltin(list, kStyleNormal);
  TFontFormat defaults;
  SetDefaultCharFormatWithFont(defaults);
  normal.charFormat[kCharFont] = defaults[kCharFont];
  normal.charFormat[kCharSize] = kNormalSize;
  const int normalIndex = normal.Index();

  for (std::int32_t level = 0; level < 9; ++level) {
    TStyle& heading = AddBuiltin(list, kStyleHeading1 + level, normalIndex);
    heading.nextStyle = normalIndex;
    SetAttr(heading.parFormat, kParOutlineLevel, level);
    SetAttr(heading.parFormat, kParListLevel, level);
  }

  // Header, footer, contents and note styles get no base, so changes to Normal do not reach them,
  // unlike the heading and index styles.
  AddBuiltin(list, kStyleHeader);
  AddBuiltin(list, kStyleFooter);

  TStyle& tocTitle = AddBuiltin(list, kStyleTocTitle);
  tocTitle.charFormat[kCharSize] = kTocTitleSize;
  tocTitle.charFormat[kCharBold] = 1;
  SetAttr(tocTitle.parFormat, kParAlignment, kCentred);
  SetAttr(tocTitle.parFormat, kParKeepWithNext, 1);
  SetAttr(tocTitle.parFormat, kParSpaceBefore, 120);

  for (std::int32_t k = 1; k <= 9; ++k) {
    TStyle& toc = AddBuiltin(list, kStyleToc1 + k - 1);
    SetAttr(toc.parFormat, kParLeftIndent, kTocIndentStep * (k - 1));
  }

  for (std::int32_t k = 1; k <= 9; ++k) {
    TStyle& index = AddBuiltin(list, kStyleIndex1 + k - 1, normalIndex);
    // The hanging first line starts one step left of the text: for k = 1 the left indent is 480
    // and the first line starts at 240, for k = 2 they are 720 and 480.
    SetAttr(index.parFormat, kParLeftIndent, kIndexIndentStep * (k + 1));
    SetAttr(index.parFormat, kParFirstIndent, -kIndexIndentStep);
    SetAttr(index.parFormat, kParWidowControl, 1);
  }

  TStyle& indexHeading = AddBuiltin(list, kStyleIndexHeading, normalIndex);
  indexHeading.charFormat[kCharBold] = 1;
  SetAttr(indexHeading.parFormat, kParAlignment, kCentred);
  SetAttr(indexHeading.parFormat, kParKeepWithNext, 1);
  SetAttr(indexHeading.parFormat, kParSpaceBefore, 144);
  SetAttr(indexHeading.parFormat, kParSpaceAfter, 72);

  AddBuiltin(list, kStyleFootnoteText).charFormat[kCharSize] = kNoteTextSize;
  AddBuiltin(list, kStyleEndnoteText).charFormat[kCharSize] = kNoteTextSize;
}

}  // namespace

TStyleManager::TStyleManager() {
  BuildBuiltinStyles(builtins);
  TranslateStyleNames(builtins);
}

void TStyleManager::TranslateStyleNames(TStyleList& list) const {
  if (keepNames) return;
  for (int i = 0; i < list.Count(); ++i) {
    TStyle& style = list[i];
    const std::string name = Utf16ToUtf8(style.name);
    // Tries the current name table first and the English one second, so a name from either is
    // recognised.
    int identifier = BuiltinStyleNames().NumberOf(name);
    if (identifier < 0) identifier = BuiltinStyleNamesEnglish().NumberOf(name);
    // An unknown name makes it a user's style, even if it had a built-in identifier before, and it
    // is shown under its own name.
    if (identifier < 0) {
      style.identifier = -1;
      style.displayName = style.name;
      continue;
    }
    style.identifier = identifier;
    // The stored name becomes the English one, whichever table matched, and only the display name
    // depends on the interface language.
    style.name = BuiltinName(identifier);
    style.displayName = LocalizedBuiltinName(identifier);
    // Headings count from 1 and outline levels from 0, so the first heading gets level 0. This
    // overwrites a level the style brought along.
    if (HasOutlineLevel(style)) SetAttr(style.parFormat, kParOutlineLevel, identifier - 1);
  }
}

void TStyleManager::FollowDefaultFont() {
  if (builtins.Count() == 0) return;
  TFontFormat defaults;
  SetDefaultCharFormatWithFont(defaults);
  // Only Normal takes the default font; the built-in styles based on it get it when their chain is
  // merged.
  builtins[0].charFormat[kCharFont] = defaults[kCharFont];
}

TStyleManager& StyleManager() {
  TStyleManager& manager = ProgramState().Part<TStyleManager>();
  // Done on every call, so the built-in Normal follows a changed default font without being told.
  // A font set on it by other means lasts only until the next call.
  manager.FollowDefaultFont();
  return manager;
}

}  // namespace qm
