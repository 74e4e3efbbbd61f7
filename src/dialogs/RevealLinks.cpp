/*
 * Carries out clicks on the links of the formatting report and words their hints. RunRevealLink
 * chooses by the link's id, looks up the fragment by the click's value and hands both to a worker
 * that selects text, opens a dialog, removes direct formatting or changes styles. Workers read the
 * report passed in and the records in document.Reveal, and change text formats and styles through
 * document commands. Those that need another selection for a moment save the user's and put it
 * back. The dialogs they open are functions kept in the program state, so they can be replaced.
 */
#include "dialogs/RevealLinks.h"

#include <algorithm>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/EditStyleDialog.h"
#include "dialogs/FontDialog.h"
#include "dialogs/LanguageDialog.h"
#include "dialogs/ParagraphDialog.h"
#include "dialogs/StyleListWork.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/FragmentHighlight.h"
#include "language/SpellcheckManager.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionFormats.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "program/OptionHooks.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"

namespace qm {

namespace {

constexpr std::uint8_t kOpPasteAllFormatting = 14;
constexpr std::uint8_t kOpChangeLanguage = 38;
constexpr std::int32_t kCmdChooseStyle = 9300;
constexpr std::int32_t kCmdSelectPicture = 15045;
constexpr std::int32_t kFontHelpTopic = 9000;
constexpr std::int32_t kParHelpTopic = 10000;
constexpr std::int32_t kLanguageHelpTopic = 16000;
constexpr std::uint8_t kParDialogHeadingFlags = 2;

// Held as a part of the program state, so dialogs set through SetRevealDialogs stay in force from
// one click to the next.
struct TRevealLinkState {
  TRevealDialogs dialogs;
};

TRevealLinkState& LinkState() { return ProgramState().Part<TRevealLinkState>(); }

bool RevealHighlightRunning(TDoc& document) { return ViewOf(document).FragmentShow.state != 0; }

// RunRevealLink calls this before it looks at the id, and for some links the value is a style or
// picture index. A value outside the list therefore gives null instead of an error: with three
// fragments, both -1 and 3 do.
const TCompoundFragment* LinkFragment(const TRevealReport& report, std::int32_t value) {
  if (value < 0 || static_cast<std::size_t>(value) >= report.fragments.size()) return nullptr;
  return &report.fragments[static_cast<std::size_t>(value)];
}

void InformUser(const std::string& text) {
  UserInterface().MessageBox(text, TMsgKind::kInformation, kBtnOK);
}

// Moves the caret to the fragment's start and brings it into view.
void ShowFragmentStart(TDoc& document, const TCompoundFragment& fragment) {
  if (fragment.Count() == 0) return;
  SetCaret(document, fragment.Range(0).start, kCaretCollapseSelection);
}

void SelectFragment(TDoc& document, const TCompoundFragment& fragment) {
  if (fragment.Count() == 0) return;
  // A running highlight is ended before the selection is replaced, here and in the other workers
  // that put a fragment into the selection.
  if (RevealHighlightRunning(document)) EndShowFragment(document);
  document.Selection.Assign(fragment);
  {
    // The flag covers only the change of selection. Whether to scroll is decided below, after the
    // scope has ended.
    TFlagScope noScroll(document, kFlagNoScrollToCaret);
    document.Caret = fragment.Range(0).start;
    document.SelectionAnchor = fragment.Range(0).start;
    SelectionChanged(document);
  }
  bool visible = false;
  // One visible range is enough to leave the view where it is; with three ranges of which only the
  // last is on screen, nothing scrolls.
  for (const TDocRange& range : fragment.Ranges()) visible = visible || IsRangeVisible(document, range);
  if (!visible) ScrollToSelection(document);
  Repaint(document);
}

// Ctrl+click: the fragment's lock goes on, or off where it is locked
// already; the selection stays what it was.
void ToggleFragmentLock(TDoc& document, const TCompoundFragment& fragment) {
  if (RevealHighlightRunning(document)) EndShowFragment(document);
  // The lock command is run with the fragment as the selection, so selection, caret and anchor are
  // all saved here and restored together afterwards.
  TCompoundFragment saved;
  saved.Assign(document.Selection);
  const TDocPos caret = document.Caret;
  const TDocPos anchor = document.SelectionAnchor;
  std::vector<TField*> locked;
  // A lock belongs to the fragment only if its range is exactly one of the fragment's ranges; an
  // overlap does not count. For ranges A and B with only A locked, the command gets a list holding
  // A's field; it gets null only when neither matches.
  for (TField* field : document.LockedRangeObjects)
    for (const TDocRange& range : fragment.Ranges())
      if (SameRange(field->Range(), range)) locked.push_back(field);
  document.Selection.Assign(fragment);
  SelectionChanged(document);
  PerformCommand(document, dcLockSelection, locked.empty() ? nullptr : &locked);
  document.Selection.Assign(saved);
  document.Caret = caret;
  document.SelectionAnchor = anchor;
  SelectionChanged(document);
  Repaint(document);
}

void RunSelect(TDoc& document, const TCompoundFragment& fragment, bool ctrl) {
  if (ctrl) return ToggleFragmentLock(document, fragment);
  // A click on a fragment that is selected already does not select it again: it ends the highlight
  // if one is running, and otherwise scrolls back to the selection.
  if (HasSelection(document) && fragment.Equals(document.Selection)) {
    if (RevealHighlightRunning(document)) {
      EndShowFragment(document);
    } else {
      ScrollToSelection(document);
    }
    return;
  }
  SelectFragment(document, fragment);
}

// The fragment of an object kind, a field type or the floating pictures.
TCompoundFragment ObjectFragment(TDoc& document, std::int32_t id) {
  TCompoundFragment fragment;
  fragment.SetCount(0);
  const TFormattingReveal& reveal = document.Reveal;
  auto add = [&](const TDocRange& range) { fragment.Insert(fragment.Count(), range); };
  const int kind = id - kRevealLinkObjectKinds;
  // The offset of the id from kRevealLinkObjectKinds is the position in this table, and the code
  // found there is the key into the specials record. Offset 3, for example, looks up code 7. The
  // -1 at offset 14 has no code and falls through to the tests below. The order of entries is thus
  // tied to the link ids and must not change alone.
  static constexpr int kCodes[] = {3, 6, 8, 7, 9, 11, 12, 0x2014, 0x2013, 0x2003, 0x2002, 0x2005,
                                   15, 10, -1, 1000};
  if (kind >= 0 && kind < static_cast<int>(std::size(kCodes)) && kCodes[kind] >= 0) {
    // A code without a record leaves the fragment empty, and RunRevealLink then does nothing.
    if (const auto* pair = reveal.records[kRevealSpecials].Find(kCodes[kind], 0))
      fragment.Assign(pair->where);
    return fragment;
  }
  if (kind == 16) {
    for (const TDocRange& table : reveal.tables) add(table);
    return fragment;
  }
  // Field links carry the field type in the id: kRevealLinkFieldTypes plus 5 collects the fields
  // whose fieldType is 5. Offsets 17, 18 and 20 stand for footnote references, endnote references
  // and drop caps.
  for (TField* field : reveal.objects) {
    const bool wanted =
        (kind == 17 && field->kind == kFieldNoteReference && field->noteKind == kFootnote) ||
        (kind == 18 && field->kind == kFieldNoteReference && field->noteKind == kEndnote) ||
        (kind == 20 && field->kind == kFieldDropCap) ||
        (id >= kRevealLinkFieldTypes && field->kind == kFieldField &&
         field->fieldType == id - kRevealLinkFieldTypes);
    if (wanted) add(field->Range());
  }
  return fragment;
}

// The formats the direct formatting goes back to: the resolved formats of
// the style of the paragraph in which the fragment's last range starts
// (ends, for a single range).
void StyleFormats(TDoc& document, const TCompoundFragment& fragment, bool atEnd,
                  TFontFormat& chars, TParFormat& pars) {
  // The defaults go in first, so both formats are complete even when no valid style is found for
  // the fragment.
  chars = DefaultCharFormat();
  pars = DefaultParFormat();
  const std::int32_t style = RevealStyleOf(document, fragment, atEnd);
  if (style >= 0 && style < document.Styles.Count()) ResolveStyle(document, style, &chars, &pars);
}

// The revealed entries of a record whose fragment is the given one.
template <class Each>
void ForEntriesOf(const TDoc& document, int record, const TCompoundFragment& fragment, Each each) {
  // The fragments must be equal as a whole; an entry that merely overlaps the given one is not
  // visited.
  for (const auto& pair : document.Reveal.records[static_cast<std::size_t>(record)].pairs)
    if (pair.where.Equals(fragment)) each(pair);
}

// The whole fragment that a single range belongs to, among the record's.
const TCompoundFragment* FragmentHolding(const TDoc& document, int record,
                                         const TDocRange& range) {
  // The returned pointer leads into the reveal records and is good only as long as they stay
  // unchanged, so the caller copies the fragment before it runs a command.
  for (const auto& pair : document.Reveal.records[static_cast<std::size_t>(record)].pairs)
    for (const TDocRange& own : pair.where.Ranges())
      if (SameRange(own, range)) return &pair.where;
  return nullptr;
}

// Direct formatting is removed by writing the style's own values over it, for just the attributes
// revealed on the fragment. With singleRange the entries are found through the whole fragment the
// range belongs to, but the command still gets only the linked range. If bold is revealed on
// ranges A and B and the link is for A, the entry is found under A and B together and bold is
// reset on A alone.
void RemoveDirectFormatting(TDoc& document, const TCompoundFragment& linked, bool font,
                            bool singleRange) {
  if (document.WarnIfReadOnly()) return;
  const int record = font ? kRevealChars : kRevealPars;
  const TCompoundFragment* whole =
      singleRange ? FragmentHolding(document, record, linked.Range(0)) : &linked;
  if (!whole) return;
  TFontFormat styleChars;
  TParFormat stylePars;
  StyleFormats(document, linked, singleRange, styleChars, stylePars);
  // Both formats start out undefined, so an attribute with no entry on this fragment does not get
  // the style's value.
  TFontFormat chars = AllUndefinedCharFormat();
  TParFormat pars = AllUndefinedParFormat();
  bool any = false;
  const TCompoundFragment wholeCopy = *whole;
  ForEntriesOf(document, record, wholeCopy, [&](const auto& pair) {
    if (font) {
      // Language and character style are not reset here, nor is the paragraph style below. If the
      // fragment has no other entries, any stays false and no command is run.
      if (pair.kind == kCharLanguage || pair.kind == kCharStyle) return;
      chars[pair.kind] = styleChars[pair.kind];
    } else {
      if (pair.kind == kParStyle) return;
      SetAttr(pars, pair.kind, GetAttr(stylePars, pair.kind));
      // Two attributes have a partner that no entry of their own needs to announce: the first line
      // indent follows the left indent, and the multiple follows the line spacing. Resetting one
      // without the other would mix direct and style values.
      if (pair.kind == kParLeftIndent)
        SetAttr(pars, kParFirstIndent, GetAttr(stylePars, kParFirstIndent));
      if (pair.kind == kParLineSpacing)
        SetAttr(pars, kParLineSpacingMultiple, GetAttr(stylePars, kParLineSpacingMultiple));
    }
    any = true;
  });
  if (!any) return;
  // The linked fragment belongs to the report, so the command is given a copy.
  TCompoundFragment target = linked;
  if (font) {
    PerformCommand(document, dcFormatFont, &target, 0, PointerArg(&chars), 0);
  } else {
    PerformCommand(document, dcFormatPars, &target, 0, PointerArg(&pars));
  }
  ShowFragmentStart(document, linked);
}

// The direct formatting of the fragment becomes part of its paragraph
// style; the style list goes to the document as one step.
void IncludeIntoStyle(TDoc& document, const TCompoundFragment& linked, bool font) {
  if (document.WarnIfReadOnly()) return;
  const std::int32_t style = RevealStyleOf(document, linked);
  if (style < 0 || style >= document.Styles.Count()) return;
  // The changes are made in a style list built from the document and reach the document only with
  // the command at the end; a return before that leaves the styles alone.
  TStyleListChange change;
  change.info = std::make_unique<TFormatStyleListInfo>(&document);
  TStyle& copy = change.info->List[style];
  // An entry holds only its own value, so the partner values for indent and line spacing are read
  // from the paragraph where the fragment starts. Paragraph 0 is used when the fragment is empty.
  const TParFormat& first = document.Par(linked.Count() ? linked.Range(0).start.paragraph : 0).format;
  ForEntriesOf(document, font ? kRevealChars : kRevealPars, linked, [&](const auto& pair) {
    if (font) {
      // The language of the text is left out, so including font formatting does not change the
      // style's language.
      if (pair.kind != kCharLanguage) copy.charFormat[pair.kind] = pair.value;
      return;
    }
    if (pair.kind == kParStyle) return;
    SetAttr(copy.parFormat, pair.kind, pair.value);
    if (pair.kind == kParLeftIndent)
      SetAttr(copy.parFormat, kParFirstIndent, GetAttr(first, kParFirstIndent));
    if (pair.kind == kParLineSpacing)
      SetAttr(copy.parFormat, kParLineSpacingMultiple, GetAttr(first, kParLineSpacingMultiple));
  });
  change.info->AddStyleFamily(style);
  TFlagScope noScroll(document, kFlagNoScrollToCaret);
  PerformCommand(document, dcDocumentStyles, &change);
}

// The Edit Style dialog on the style, in a visit of the document's styles
// of its own, so its hot keys and lists are carried out or dropped with it.
void EditStyleInDialog(TDoc& document, std::int32_t style) {
  TStyleListVisit visit(document);
  if (!ExecEditStyleDialog(visit, style, false)) {
    visit.Cancel();
    return;
  }
  // Translating the names and adding the style's family both work on the visit's copy, so they
  // have to come before Perform.
  StyleManager().TranslateStyleNames(visit.Styles());
  visit.Copy().AddStyleFamily(style);
  TFlagScope noScroll(document, kFlagNoScrollToCaret);
  visit.Perform();
}

void EditStyle(TDoc& document, std::int32_t style) {
  // The index comes straight from the clicked link, so it is checked against the current styles
  // before anything opens.
  if (style < 0 || style >= document.Styles.Count()) return;
  if (document.WarnIfReadOnly()) return;
  const auto& editor = RevealDialogs().editStyle;
  // RevealDialogs supplies no default for editStyle; an empty one means the Edit Style dialog with
  // its own visit. An installed one edits a style in a copied list, and when it returns false that
  // copy is dropped without a command.
  if (!editor) return EditStyleInDialog(document, style);
  TStyleListChange change;
  change.info = std::make_unique<TFormatStyleListInfo>(&document);
  if (!editor(document, change.info->List[style])) return;
  StyleManager().TranslateStyleNames(change.info->List);
  change.info->AddStyleFamily(style);
  TFlagScope noScroll(document, kFlagNoScrollToCaret);
  PerformCommand(document, dcDocumentStyles, &change);
}

void DeleteStyles(TDoc& document, const std::vector<std::u16string>& names) {
  if (document.WarnIfReadOnly() || names.empty()) return;
  TStyleListChange change;
  change.info = std::make_unique<TFormatStyleListInfo>(&document);
  bool any = false;
  // Each name is searched for afresh, so it does not matter if an earlier deletion has moved the
  // other styles to new indices.
  for (const std::u16string& name : names) {
    TStyleList& list = change.info->List;
    // The search starts at 1, so style 0 is never deleted, whatever names are passed. The break
    // limits each name to one style and stops the walk through a list that has just changed.
    for (int s = 1; s < list.Count(); ++s) {
      if (list[s].displayName != name) continue;
      list.DeleteStyle(s);
      any = true;
      break;
    }
  }
  if (!any) return;
  TFlagScope noScroll(document, kFlagNoScrollToCaret);
  PerformCommand(document, dcDocumentStyles, &change);
}

void ChooseStyle(TDoc& document, const TCompoundFragment& fragment) {
  if (!CommandContext().Offers(TProgramTool::kStyleDialogs))
    return InformUser(MissingToolReasonText(TProgramTool::kStyleDialogs));
  if (RevealHighlightRunning(document)) EndShowFragment(document);
  // The command below is run with the fragment as the selection. All three parts of the user's
  // selection are saved because all three are overwritten.
  TCompoundFragment saved;
  saved.Assign(document.Selection);
  const TDocPos caret = document.Caret;
  const TDocPos anchor = document.SelectionAnchor;
  {
    TFlagScope noScroll(document, kFlagNoScrollToCaret);
    document.Selection.Assign(fragment);
    document.Caret = fragment.Range(0).start;
    document.SelectionAnchor = fragment.Range(0).start;
    SelectionChanged(document);
  }
  Repaint(document);
  ExecuteCommand(kCmdChooseStyle);
  // The first scope closed before the command, which therefore ran without this function's flag.
  // This second one lasts to the end of the function, so restoring the selection does not scroll.
  TFlagScope noScroll(document, kFlagNoScrollToCaret);
  document.Selection.Assign(saved);
  document.Caret = caret;
  document.SelectionAnchor = anchor;
  SelectionChanged(document);
  Repaint(document);
}

void FontDialogOn(TDoc& document, const TCompoundFragment& fragment, TFontFormat format,
                  bool show) {
  // The read-only check comes before the dialog, so the user is not asked for a format that could
  // not be applied.
  if (document.WarnIfReadOnly() || fragment.Count() == 0) return;
  // Language is taken out before the copy for comparison is made; LanguageOn handles it through
  // links of its own.
  format[kCharLanguage] = kUndefined;
  const TFontFormat before = format;
  if (!RevealDialogs().fontFormat(format, 0, kFontHelpTopic)) return;
  // Only what the user changed goes to the command. If the size goes from 12 to 14 and bold is
  // untouched, just the size is applied, and bold stays as it is in each part of the fragment.
  // Pressing OK with no change ends at the next test.
  RemoveEqualCharAttrs(format, before);
  if (IsCharFormatEmpty(format)) return;
  TCompoundFragment target = fragment;
  PerformCommand(document, dcFormatFont, &target, 0, PointerArg(&format), 0);
  if (show) ShowFragmentStart(document, fragment);
}

void ParDialogOn(TDoc& document, TCompoundFragment fragment, TParFormat format, bool show) {
  if (document.WarnIfReadOnly()) return;
  // Where the font dialog gives up on an empty fragment, this one takes an empty range at the
  // caret, because a paragraph format can still apply to the caret's paragraph.
  if (fragment.Count() == 0) fragment.SetRange(document.Caret.paragraph, document.Caret.offset,
                                               document.Caret.paragraph, document.Caret.offset);
  // One paragraph whose style has an outline level is enough. The test of heading in the inner
  // loop also keeps later ranges from overwriting a true result.
  bool heading = false;
  for (const TDocRange& range : fragment.Ranges())
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph && !heading; ++p) {
      const std::int32_t style = GetAttr(document.Par(p).format, kParStyle);
      heading = style >= 0 && style < document.Styles.Count() &&
                HasOutlineLevel(document.Styles[style]);
    }
  const TParFormat before = format;
  if (!RevealDialogs().parFormat(format, heading ? kParDialogHeadingFlags : 0, kParHelpTopic))
    return;
  // The paragraph style goes back to its earlier value before the comparison, which then drops it
  // as unchanged, so this dialog cannot switch the style.
  SetAttr(format, kParStyle, GetAttr(before, kParStyle));
  RemoveEqualParAttrs(format, before);
  if (IsParFormatEmpty(format)) return;
  PerformCommand(document, dcFormatPars, &fragment, 0, PointerArg(&format));
  if (show) ShowFragmentStart(document, fragment);
}

void LanguageOn(TDoc& document, const TCompoundFragment& fragment, std::int32_t language) {
  if (document.WarnIfReadOnly() || fragment.Count() == 0) return;
  std::int32_t chosen = language;
  if (!RevealDialogs().language(chosen, 1, "Language", kLanguageHelpTopic)) return;
  // Choosing the language that was offered is no change and runs no command.
  if (chosen == language) return;
  TFontFormat format = AllUndefinedCharFormat();
  format[kCharLanguage] = chosen;
  TCompoundFragment target = fragment;
  // The override is in force for this one command. It is set back to 255 on the normal way out and
  // on an exception; otherwise later operations would be labelled as language changes too.
  document.KindOverride = kOpChangeLanguage;
  try {
    PerformCommand(document, dcFormatFont, &target, 0, PointerArg(&format), 0);
  } catch (...) {
    document.KindOverride = 255;
    throw;
  }
  document.KindOverride = 255;
}

// The scope of the 4900, 6250 and 11000 links.
TCompoundFragment ScopeFragment(const TDoc& document, const TRevealReport& report) {
  TCompoundFragment fragment;
  // Up to scope 2 the links act on the ranges the report was made from; above that they act on the
  // selection as it is at the time of the click.
  if (report.scope <= 2) {
    fragment.Assign(report.analysed);
  } else {
    fragment.Assign(document.Selection);
  }
  return fragment;
}

// The anchored pictures of the report (all of them, or the one of the
// index) become the shape selection, as Select picture selects them.
void SelectFloatingPictures(TDoc& document, int index) {
  std::vector<TShape*> floating;
  for (TShape* shape : document.Reveal.shapes)
    if (shape->props.wrapType != kWrapInline) floating.push_back(shape);
  // The index counts floating pictures only. With an inline shape followed by floating A and B,
  // index 1 means B. A negative index keeps them all, and one past the end does nothing.
  if (index >= static_cast<int>(floating.size())) return;
  if (index >= 0) floating = {floating[static_cast<std::size_t>(index)]};
  if (floating.empty()) return;
  SetCaret(document, document.Caret, kCaretCollapseSelection);
  document.SelectedShapes = floating;
  ExecuteCommand(kCmdSelectPicture);
}

// ---- Comparison ----

void RecordComparedFragment(TDoc& document) {
  // State 1 waits for the first fragment and state 2 for the second; in state 3 both are recorded.
  // In state 2 the same selection again is refused with a message, and a different one becomes the
  // second. A further click in state 3 replaces the second fragment.
  TFormatComparison& comparison = document.Extras.comparison;
  if (!HasSelection(document)) return;
  if (comparison.state == 2 && document.Selection.Equals(comparison.first)) {
    InformUser(UiText(kTxtMakeSelectionDifferentFirstRecorded));
    return;
  }
  (comparison.state == 1 ? comparison.first : comparison.second).Assign(document.Selection);
  // The selection is stored before this call, since collapsing it to its start would leave nothing
  // to record.
  SetCaret(document, document.Selection.Range(0).start, kCaretCollapseSelection);
  comparison.state = comparison.state == 1 ? 2 : 3;
}

void ApplyComparedFormatting(TDoc& document, int from) {
  if (document.WarnIfReadOnly()) return;
  TFormatComparison& comparison = document.Extras.comparison;
  // From 1 copies the first fragment's formatting to the second; any other value goes the opposite
  // way.
  TCompoundFragment source = from == 1 ? comparison.first : comparison.second;
  TCompoundFragment target = from == 1 ? comparison.second : comparison.first;
  TFontFormat chars;
  TParFormat pars;
  ComparisonFormats(document, source, chars, pars);
  // With the style cleared, the target paragraphs keep their own paragraph style and take only the
  // other attributes.
  ClearAttr(pars, kParStyle);
  const std::int32_t before = document.UndoIndex;
  PerformCommand(document, dcFormatFont, &target, 0, PointerArg(&chars), 0);
  PerformCommand(document, dcFormatPars, &target, 0, PointerArg(&pars));
  // The two commands may add no, one or two operations to the undo list. If the index goes from 4
  // to 6, entries 5 and 6 both get the paste kind and entry 6 is flagged as linked, so that the
  // pair counts as one action. If only one was added, it just gets the kind.
  const std::int32_t added = document.UndoIndex - before;
  if (added >= 1) {
    TOperation& last = *document.UndoList[static_cast<std::size_t>(document.UndoIndex)];
    last.Kind = kOpPasteAllFormatting;
    if (added == 2) {
      last.Flags |= kOpFlagLinked;
      document.UndoList[static_cast<std::size_t>(document.UndoIndex - 1)]->Kind =
          kOpPasteAllFormatting;
    }
  }
  ShowFragmentStart(document, target);
}

// ---- Settings ----

void ToggleGeneralFlag(std::uint32_t flag) {
  auto& flags = GetConfigMan().Options().general.flags;
  // The flags are stored signed, so the bit is flipped on an unsigned value and cast back.
  flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(flags) ^ flag);
}

void ToggleSection(int section) {
  auto& bytes = GetConfigMan().Options().general.boardCategories;
  // Each section has one bit of the second byte, which has room for sections 0 to 7. Clicking
  // section 3 flips the value 8, and CurrentRevealOptions passes the same byte to the next report.
  bytes[1] = static_cast<std::uint8_t>(bytes[1] ^ (1u << section));
}

void SetExpandedKey(TDoc& document, const std::u16string& key, bool expanded) {
  auto& keys = document.Extras.revealExpandedKeys;
  // Looking first keeps each key in the list at most once, so one erase is enough to collapse it.
  // Collapsing a key that is not there does nothing.
  const auto found = std::find(keys.begin(), keys.end(), key);
  if (expanded && found == keys.end()) keys.push_back(key);
  if (!expanded && found != keys.end()) keys.erase(found);
}

std::u16string StyleDisplayName(const TDoc& document, std::int32_t style) {
  if (style < 0 || style >= document.Styles.Count()) return {};
  return document.Styles[style].displayName;
}

}  // namespace

const TRevealDialogs& RevealDialogs() {
  // Empty slots are filled at each call, so SetRevealDialogs may replace just one dialog and leave
  // the others to their defaults.
  TRevealDialogs& dialogs = LinkState().dialogs;
  if (!dialogs.fontFormat) dialogs.fontFormat = ExecFontFormatDialog;
  if (!dialogs.parFormat) dialogs.parFormat = ExecParFormatDialog;
  if (!dialogs.language) dialogs.language = ExecChooseLangDialog;
  return dialogs;
}

void SetRevealDialogs(TRevealDialogs dialogs) { LinkState().dialogs = std::move(dialogs); }

TRevealReportOptions CurrentRevealOptions() {
  const TGeneralOptions& general = GetConfigMan().Options().general;
  return RevealReportOptions(static_cast<std::uint32_t>(general.flags),
                             general.boardCategories[1]);
}

TRevealReportServices ProgramRevealServices() {
  TRevealReportServices services;
  services.describe = OptionsStyleDescription().describeFormat;
  services.hasSpellchecker = [](std::int32_t language) {
    // This asks only for a manager that exists already, so building a report does not create one;
    // without it the answer is no.
    TSpellcheckManager* manager = ExistingSpellcheckManager();
    return manager && manager->FindSpellchecker(language, false, false) != nullptr;
  };
  return services;
}

void RunRevealLink(TDoc& document, const TRevealReport& report, const TRevealClick& click) {
  const std::int32_t id = click.id;
  const TCompoundFragment* fragment = LinkFragment(report, click.value);
  // The lowest ids are the section numbers themselves, so they are dealt with before the switch.
  if (id >= 0 && id <= kRevealLinkSectionLast) return ToggleSection(id);
  switch (id) {
    case kRevealLinkDirectOnly:
      ToggleGeneralFlag(kRevealDirectOnlyFlag);
      // Unlike a section toggle, this switch also marks the collected reveal data as out of date.
      document.Reveal.valid = false;
      return;
    case kRevealLinkExpand:
    case kRevealLinkCollapse:
      return SetExpandedKey(document, click.data, id == kRevealLinkExpand);
    case kRevealLinkFragment:
    case kRevealLinkRange:
    case kRevealLinkStyleParagraphs:
      if (fragment) RunSelect(document, *fragment, click.ctrl);
      return;
    case kRevealLinkFontScope:
      // The scope links start from the common format the report has worked out and leave the caret
      // alone. The group and range links compute the format from their own fragment and then show
      // its start.
      return FontDialogOn(document, ScopeFragment(document, report), report.commonChars, false);
    case kRevealLinkFontGroup:
    case kRevealLinkFontStyleWhole:
    case kRevealLinkFontRange:
      if (fragment) FontDialogOn(document, *fragment, CharFormatOfFragment(document, *fragment), true);
      return;
    case kRevealLinkParScope:
      return ParDialogOn(document, ScopeFragment(document, report), report.commonPars, false);
    case kRevealLinkParGroup:
    case kRevealLinkParStyleWhole:
    case kRevealLinkParRange:
      if (fragment) ParDialogOn(document, *fragment, ParFormatOfFragment(document, *fragment), true);
      return;
    case kRevealLinkFontRemove:
    case kRevealLinkParRemove:
    case kRevealLinkFontRangeRemove:
    case kRevealLinkParRangeRemove:
      // Four links share one worker, and the id is turned into its two switches:
      // kRevealLinkParRangeRemove, for instance, gives font false and singleRange true.
      if (fragment)
        RemoveDirectFormatting(document, *fragment,
                               id == kRevealLinkFontRemove || id == kRevealLinkFontRangeRemove,
                               id == kRevealLinkFontRangeRemove || id == kRevealLinkParRangeRemove);
      return;
    case kRevealLinkFontInclude:
    case kRevealLinkParInclude:
      if (fragment) IncludeIntoStyle(document, *fragment, id == kRevealLinkFontInclude);
      return;
    case kRevealLinkCaretStyle:
    case kRevealLinkUnusedStyle:
    case kRevealLinkFontStyle:
    case kRevealLinkParStyle:
      return EditStyle(document, click.value);
    case kRevealLinkDeleteStyle:
      return DeleteStyles(document, {StyleDisplayName(document, click.value)});
    case kRevealLinkDeleteUnused: {
      std::vector<std::u16string> names = report.unusedStyles;
      // The name of style 0 is taken out of a copy of the report's list, so that no other style is
      // deleted under that name.
      std::erase(names, StyleDisplayName(document, 0));
      return DeleteStyles(document, names);
    }
    case kRevealLinkChooseStyle:
    case kRevealLinkChooseStyleRange:
      if (fragment) ChooseStyle(document, *fragment);
      return;
    case kRevealLinkLanguage: {
      const TCompoundFragment scope = ScopeFragment(document, report);
      // The language offered comes from the analysed ranges, while the change is applied to the
      // scope, which can be the current selection.
      return LanguageOn(document, scope, CharFormatOfFragment(document, report.analysed)[kCharLanguage]);
    }
    case kRevealLinkLanguageGroup:
    case kRevealLinkLanguageRange:
      if (fragment)
        LanguageOn(document, *fragment, CharFormatOfFragment(document, *fragment)[kCharLanguage]);
      return;
    case kRevealLinkShapes:
    case kRevealLinkShape:
      return SelectFloatingPictures(document, id == kRevealLinkShape ? click.value : -1);
    case kRevealLinkCompareRecord:
      return RecordComparedFragment(document);
    case kRevealLinkCompareEnd:
      document.Extras.comparison.state = 0;
      return;
    case kRevealLinkCompareApply:
      return ApplyComparedFormatting(document, click.value);
    default:
      break;
  }
  // Object kinds and field types are coded in the id itself, up to 1999 for the kinds and up to
  // 3999 for the types, so they are tested by range instead of by case.
  if ((id > kRevealLinkObjectKinds && id < 2000) || id == kRevealLinkObjectKinds ||
      (id >= kRevealLinkFieldTypes && id < 4000)) {
    const TCompoundFragment objects = ObjectFragment(document, id);
    if (objects.Count() > 0) RunSelect(document, objects, click.ctrl);
  }
}

// The ids here have to be kept in step with RunRevealLink, or a hint would promise something other
// than what the click does. An id with no hint gives an empty text.
std::u16string RevealLinkHint(TDoc& document, const TRevealReport& report, std::int32_t id,
                              std::int32_t value) {
  const TCompoundFragment* fragment = LinkFragment(report, value);
  const bool one = fragment && fragment->Count() == 1;
  const auto styleOf = [&] {
    // Without a fragment the style index is -1, for which StyleDisplayName returns an empty name.
    return Utf16ToUtf8(StyleDisplayName(document, fragment ? RevealStyleOf(document, *fragment) : -1));
  };
  auto text = [](std::string_view s) { return Utf8ToUtf16(s); };
  auto named = [&](std::string_view pattern) {
    std::string out(pattern);
    // Only the first %s is replaced. For a style called Body, the pattern for selecting paragraphs
    // becomes: Click to select the "Body" paragraphs.
    const std::size_t at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, styleOf());
    return Utf8ToUtf16(out);
  };
  switch (id) {
    case kRevealLinkCaretStyle:
    case kRevealLinkUnusedStyle:
    case kRevealLinkFontStyle:
    case kRevealLinkParStyle:
      return text(UiText(kTxtClickEditStylesDefaultFormatting));
    case kRevealLinkDeleteStyle: return u"Click to delete the style";
    case kRevealLinkChooseStyle:
    case kRevealLinkChooseStyleRange: return u"Click to choose a different style";
    case kRevealLinkFragment:
      return one ? u"Click to select fragment in the document"
                 : u"Click to select fragments in the document";
    case kRevealLinkRange: return u"Click to select fragment in the document";
    case kRevealLinkShape: return u"Click to select object in the document";
    case kRevealLinkFontScope: return u"Click to change the font format";
    case kRevealLinkFontGroup:
      return one ? u"Click to change the font format of the fragment"
                 : u"Click to change the font format of the fragments";
    case kRevealLinkFontStyleWhole: return named("Click to change the font format of the \"%s\" paragraphs");
    case kRevealLinkFontRemove:
    case kRevealLinkParRemove:
    case kRevealLinkFontRangeRemove:
    case kRevealLinkParRangeRemove: return u"Click to remove direct formatting";
    case kRevealLinkFontInclude:
    case kRevealLinkParInclude:
      return named(
          "Click to include this direct formatting into the default formatting of the \"%s\" style");
    case kRevealLinkParScope: return u"Click to change the paragraph format";
    case kRevealLinkParGroup:
      return one ? u"Click to change the paragraph format of the fragment"
                 : u"Click to change the paragraph format of the fragments";
    case kRevealLinkParStyleWhole:
      return named("Click to change the paragraph format of the \"%s\" paragraphs");
    case kRevealLinkExpand: return u"Click to expand fragments";
    case kRevealLinkCollapse: return u"Click to collapse fragments";
    case kRevealLinkFontRange: return u"Click to change the font format of the fragment";
    case kRevealLinkParRange: return u"Click to change the paragraph format of the fragment";
    case kRevealLinkStyleParagraphs: return named("Click to select the \"%s\" paragraphs");
    case kRevealLinkLanguage: return u"Click to change language";
    case kRevealLinkLanguageGroup:
      return one ? u"Click to change language of the fragment"
                 : u"Click to change language of the fragments";
    case kRevealLinkLanguageRange: return u"Click to change language of the fragment";
    default: break;
  }
  if ((id >= kRevealLinkObjectKinds && id < 2000) || (id >= kRevealLinkFieldTypes && id < 4000) ||
      id == kRevealLinkShapes) {
    // The link for all pictures is not counted; the 2 merely picks the plural wording. For the
    // others the number of ranges decides, and zero reads as plural too.
    const std::int32_t count =
        id == kRevealLinkShapes ? 2 : ObjectFragment(document, id).Count();
    return count == 1 ? u"Click to select object in the document"
                      : u"Click to select objects in the document";
  }
  return {};
}

}  // namespace qm
