// Built-in styles imported on demand, heading levels and locked ranges.
#include "editing/StyleImport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "core/TabStops.h"
#include "document/AutoLists.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "layout/Pages.h"

namespace qm {
namespace {

// Imports the built-in styles the document lacks from the style manager
// into one working copy; `adjust` may change each imported style. None
// imported: nothing recorded.
template <class Adjust>
void ImportMissing(TDoc& document, const std::vector<std::int32_t>& identifiers, Adjust adjust) {
  // The pending list holds indexes into the source list, not style ids. An id that the document
  // already has, or that the source does not know, is skipped without an error.
  const TStyleList& source = StyleManager().Styles();
  TImportStylesInfo import(source);
  for (const std::int32_t id : identifiers) {
    const int index = source.IndexOfId(id);
    if (document.Styles.IndexOfId(id) < 0 && index >= 0) import.pending.push_back(index);
  }
  if (import.pending.empty()) return;
  auto info = std::make_unique<TFormatStyleListInfo>(&document);
  if (!info->List.ImportStyles(import, info.get(), false)) return;
  for (const std::int32_t id : identifiers) {
    const int index = info->List.IndexOfId(id);
    // The document's own list stays unchanged until the operation below runs, so an id found in
    // the working copy but not in the document marks a style that just came in. Styles the
    // document already had are never passed to `adjust`.
    if (index >= 0 && document.Styles.IndexOfId(id) < 0) adjust(info->List[index]);
  }
  TSubOperation::Execute(std::make_unique<TFormatStyleListOperation>(document, std::move(info)));
}


// The title comes first, then the levels in rising order, which NewTocStyle relies on to find the
// level above. With levels = 3 the result is the title and TOC 1 to 3; 0 is raised to 1 and 12 is
// cut to 9.
std::vector<std::int32_t> TocStyleIds(std::int32_t levels) {
  std::vector<std::int32_t> ids{kStyleTocTitle};
  for (std::int32_t id = kStyleToc1; id < kStyleToc1 + std::clamp(levels, 1, 9); ++id)
    ids.push_back(id);
  return ids;
}

// Compares addresses only: the reference counts as the document's when it leads to one of the
// objects in its ListDefs, so an equal list in another document does not match.
bool IsDocumentList(const TDoc& document, std::int32_t reference) {
  const auto* list = ObjectFromRef<TAutoList>(static_cast<TObjectRef>(reference));
  return std::any_of(document.ListDefs.begin(), document.ListDefs.end(),
                     [list](const auto& own) { return own.get() == list; });
}

// Another document's styles of those ids, with links to lists of another
// document dropped: those the document lacks, or with `replace` all of them.
// `reapply` formats again the paragraphs whose style index stays.
void ImportSourceStyles(TDoc& document, const TStyleList& source,
                        const std::vector<std::int32_t>& ids, bool replace, bool reapply = true) {
  TImportStylesInfo import(source);
  if (replace) import.options = TImportStylesInfo::kReplaceSameName;
  for (const std::int32_t id : ids) {
    const int index = source.IndexOfId(id);
    // Without `replace` a style the document already has is left alone; with it, each id the
    // source knows is taken.
    if (index >= 0 && (replace || document.Styles.IndexOfId(id) < 0))
      import.pending.push_back(index);
  }
  if (import.pending.empty()) return;
  auto info = std::make_unique<TFormatStyleListInfo>(&document);
  if (!info->List.ImportStyles(import, info.get(), false)) return;
  for (int i = 0; i < info->List.Count(); ++i) {
    TStyle& style = info->List[i];
    // Runs over the whole working copy, but a style that uses one of the document's own lists
    // keeps it. A list of the source must not stay referenced, since a source read only for the
    // moment is freed after the import.
    if (style.HasList() && !IsDocumentList(document, GetAttr(style.parFormat, kParList)))
      SetAttr(style.parFormat, kParList, 0);
  }
  if (reapply) info->Options = kStyleListReapplyKept;
  TSubOperation::Execute(std::make_unique<TFormatStyleListOperation>(document, std::move(info)));
}

// Gives the loader a type of its own, by which ProgramState().Part finds it.
struct TInstalledFormatTemplateLoader {
  TFormatTemplateLoader loader;
};

TFormatTemplateLoader& TemplateLoader() {
  return ProgramState().Part<TInstalledFormatTemplateLoader>().loader;
}

// The styles of those ids that the document lacks, from the template of its
// format. A new style is used by no paragraph yet: nothing to format again.
void ImportMissingFromTemplate(TDoc& document, const std::vector<std::int32_t>& ids) {
  // Tested first so that the template is not read when nothing is missing.
  if (std::all_of(ids.begin(), ids.end(),
                  [&](std::int32_t id) { return document.Styles.IndexOfId(id) >= 0; })) {
    return;
  }
  // This local owns a template that was read for the moment, so it has to live until
  // ImportSourceStyles has finished with the source's style list.
  const TStyleSourceDoc formatTemplate = LoadFormatTemplate(document);
  const TDoc* source = formatTemplate.get();
  if (source && source != &document)
    ImportSourceStyles(document, source->Styles, ids, false, false);
}

std::int32_t ResolvedLeftIndent(const TStyle& style) {
  TParFormat resolved{};
  ResolveStyleFormat(style, nullptr, &resolved, 0);
  return GetAttr(resolved, kParLeftIndent);
}

// A TOC style made from the built-in one: a level follows the level above
// it, one step further in.
std::unique_ptr<TStyle> NewTocStyle(TStyleList& list, const TStyle& builtin) {
  auto style = list.NewStyle();
  style->identifier = builtin.identifier;
  style->name = builtin.name;
  style->displayName = builtin.displayName;
  if (builtin.identifier == kStyleTocTitle) {
    style->charFormat = builtin.charFormat;
    style->parFormat = builtin.parFormat;
    return style;
  }
  // TOC 1 has no level above, so it gets -1 here, as does a level whose predecessor is not in the
  // list.
  const int above = builtin.identifier > kStyleToc1 ? list.IndexOfId(builtin.identifier - 1) : -1;
  std::int32_t left = 0;
  if (above >= 0) {
    const TStyle& previous = list[above];
    style->basedOn = previous.basedOn;
    // A level above that is followed by itself would make the new style lead back to that upper
    // level, so -1 is stored instead. The new style's own index is not known before it is added to
    // the list.
    style->nextStyle = previous.nextStyle == above ? -1 : previous.nextStyle;
    style->charFormat = previous.charFormat;
    style->parFormat = previous.parFormat;
    // Measured from the resolved indent of the level above: if TOC 2 resolves to 240 twips, TOC 3
    // gets 480.
    left = ResolvedLeftIndent(previous) + kTocIndentStep;
  } else {
    // With no level above, the indent is counted from the first style in the list: TOC 1 gets
    // exactly that style's indent, and TOC 3 would get 480 twips more.
    left = (builtin.identifier - kStyleToc1) * kTocIndentStep +
           (list.Count() > 0 ? ResolvedLeftIndent(list[0]) : 0);
  }
  // Set last, because the paragraph format copied from the level above carries that level's
  // indent.
  SetAttr(style->parFormat, kParLeftIndent, left);
  return style;
}

std::int32_t OutlineLevelOf(const TParFormat& format) { return GetAttr(format, kParOutlineLevel); }

void SetOutlineLevel(TDoc& document, const TDocRange& range, std::int32_t level) {
  // Starting from an all-undefined format leaves the outline level as the one attribute that is
  // changed.
  TParFormat change = AllUndefinedParFormat();
  SetAttr(change, kParOutlineLevel, level);
  FormatPars(document, nullptr, &range, change);
}

void ApplyStyleTo(TDoc& document, const TDocRange& range, int style) {
  ApplyStyle(document, nullptr, &range, nullptr, nullptr, false, style);
}

// The style's name with its last character (a level digit) replaced.
std::u16string WithLevelDigit(const std::u16string& name, std::int32_t level) {
  // Levels count from 0 and the digits from 1, so level 2 turns "Part 1" into "Part 3". The name
  // must not be empty and the level must be 0 to 8; SetHeadingLevel checks both before calling.
  std::u16string result = name;
  result.back() = static_cast<char16_t>(u'1' + level);
  return result;
}

// Both ends count as inside, so a caret right at the end of a range is contained.
bool Contains(const TDocRange& range, const TDocPos& position) {
  return ComparePos(range.start, position) <= 0 && ComparePos(position, range.end) <= 0;
}

// 81: locked ranges to remove = data (std::vector<TField*>*), none to lock.
std::uint32_t LockSelectionWorker(TDoc& document, const TCommandArgs& args) {
  LockSelection(document, static_cast<const std::vector<TField*>*>(args.data));
  return 0;
}

}  // namespace

void SetFormatTemplateLoader(TFormatTemplateLoader loader) { TemplateLoader() = std::move(loader); }

// A template takes nothing from itself.
TStyleSourceDoc LoadFormatTemplate(const TDoc& document) {
  const TFormatTemplateLoader& loader = TemplateLoader();
  // Calling an empty std::function throws, so the loader is tested before use.
  if (!loader || document.IsTemplateDocument()) return {};
  return loader(document.Format);
}

int ImportStyleIfMissing(TDoc& document, std::int32_t identifier) {
  // The order gives the template precedence: once it has supplied the style, ImportMissing finds
  // the id present and does nothing.
  ImportMissingFromTemplate(document, {identifier});
  ImportMissing(document, {identifier}, [](TStyle&) {});
  return document.Styles.IndexOfId(identifier);
}

void ImportHeaderFooterStyles(TDoc& document) {
  const TPageParams& page = document.Sections.front()->pageSetup;
  const std::int32_t width = TextWidthOf(page);
  ImportMissingFromTemplate(document, {kStyleHeader, kStyleFooter});
  // Reaches only styles that come from the style manager, so those from the template keep their
  // own tabs. A text width of 9000 gives stops at 4500 and 9000.
  ImportMissing(document, {kStyleHeader, kStyleFooter}, [&](TStyle& style) {
    TTabTable tabs;
    TabListAddStop(tabs, width / 2, 1, 0);
    TabListAddStop(tabs, width, 2, 0);
    SetAttr(style.parFormat, kParTabTable, SharedTabManager().Share(tabs));
  });
}

void ImportStylesReplacing(TDoc& document, const TStyleList& source,
                           const std::vector<std::int32_t>& ids) {
  ImportSourceStyles(document, source, ids, true);
}

void ImportTocStyles(TDoc& document, const TDoc* styleSource, const TDoc* formatTemplate,
                     std::int32_t levels, bool rebuild) {
  const std::vector<std::int32_t> ids = TocStyleIds(levels);
  // When the table is rebuilt, `replace` is false, so the document's existing TOC styles survive
  // and only gaps are filled.
  if (styleSource && styleSource != &document)
    ImportSourceStyles(document, styleSource->Styles, ids, !rebuild);
  if (formatTemplate && formatTemplate != &document)
    ImportSourceStyles(document, formatTemplate->Styles, ids, false);
  const TStyleList& builtins = StyleManager().Styles();
  // Made only after both imports, so the working copy already holds what they brought in.
  auto info = std::make_unique<TFormatStyleListInfo>(&document);
  bool created = false;
  for (const std::int32_t id : ids) {
    const int builtin = builtins.IndexOfId(id);
    // Looks in the working copy, which also holds the levels added earlier in this loop.
    if (info->List.IndexOfId(id) >= 0 || builtin < 0) continue;
    const TStyle& added = info->List.Add(NewTocStyle(info->List, builtins[builtin]));
    info->AddStyleFamily(added.Index());
    created = true;
  }
  if (!created) return;
  StyleManager().TranslateStyleNames(info->List);
  TSubOperation::Execute(std::make_unique<TFormatStyleListOperation>(document, std::move(info)));
}

void SetHeadingLevel(TDoc& document, std::int32_t firstPar, std::int32_t lastPar,
                     std::int32_t level) {
  Check(level >= 0 && level <= 9, "heading level out of range");
  // Ending at offset 1 of the last paragraph keeps the range non-empty even when it covers a
  // single paragraph.
  const TDocRange range{MakePos(firstPar, 0), MakePos(lastPar, 1)};
  TPar& first = document.Par(firstPar);
  first.ResolveFormats();
  // The first paragraph decides how the whole range is treated. A negative style index counts as
  // style 0.
  const int styleIndex = std::max(GetAttr(first.format, kParStyle), 0);
  const TStyle& style = document.Styles[styleIndex];
  const std::int32_t styleLevel = OutlineLevelOf(style.parFormat);

  if (level == 9) {
    if (styleLevel != kUndefined && styleLevel != 9) ApplyStyleTo(document, range, 0);
    // Read again from the document, since applying style 0 may already have made it body text; the
    // attribute is set only if it has not.
    if (OutlineLevelOf(document.Par(firstPar).format) != 9) SetOutlineLevel(document, range, 9);
    return;
  }
  // A built-in heading moves to the built-in heading of the new level, so level 2 leads to
  // "Heading 3". If that style cannot be had, the paragraphs stay as they are.
  if (style.identifier >= kStyleHeading1 && style.identifier <= kStyleHeading9) {
    const int heading = ImportStyleIfMissing(document, kStyleHeading1 + level);
    if (heading >= 0) ApplyStyleTo(document, range, heading);
    return;
  }
  const std::int32_t ownLevel = OutlineLevelOf(first.format);
  const std::u16string& name = style.name;
  // Recognises a numbered style family by name: a paragraph of level 1 in "Part 2" that goes to
  // level 3 looks for "Part 4". That style is used only if its outline level really is 3;
  // otherwise the level is set as a paragraph attribute.
  if (ownLevel != 9 && ownLevel >= 0 && ownLevel <= 8 && !name.empty() &&
      name.back() == static_cast<char16_t>(u'1' + ownLevel)) {
    const int candidate = document.Styles.FindStyle(WithLevelDigit(name, level));
    if (candidate >= 0 && OutlineLevelOf(document.Styles[candidate].parFormat) == level) {
      ApplyStyleTo(document, range, candidate);
      return;
    }
  }
  SetOutlineLevel(document, range, level);
}

void LockSelection(TDoc& document, const std::vector<TField*>* lockedRanges) {
  if (lockedRanges) {
    for (auto it = lockedRanges->rbegin(); it != lockedRanges->rend(); ++it) {
      TSubOperation::Execute(std::make_unique<TInsDelFieldOperation>(document, **it, kMarkBoth));
    }
    document.SavePostSelection();
    return;
  }
  // Done before the fields' ranges are read below, which rely on up-to-date places.
  RefreshObjectPlaces(document);
  std::vector<TDocRange> existing;
  for (const auto& field : document.Fields) {
    if (field->kind == kFieldLockedRange) existing.push_back(field->Range());
  }
  const TCompoundFragment& selection = document.Selection;
  for (int i = selection.Count() - 1; i >= 0; --i) {
    const TDocRange& range = selection.Range(i);
    // Only an identical range is skipped; one that merely overlaps a locked range is still locked.
    if (std::any_of(existing.begin(), existing.end(),
                    [&](const TDocRange& r) { return SameRange(r, range); })) {
      continue;
    }
    TSubOperation::Execute(NewInsDelFieldOperation(document, NewFieldOfKind(kFieldLockedRange),
                                                   range.start, range.end, 0, 0));
  }
  TPostActions& post = document.PostActions();
  const bool caretInside =
      std::any_of(selection.Ranges().begin(), selection.Ranges().end(),
                  [&](const TDocRange& r) { return Contains(r, document.Caret); });
  // The caret stays if it lies in a selected range, ends included; otherwise it goes to the start
  // of the first one.
  post.Caret = caretInside ? document.Caret : selection.Range(0).start;
  ClearFragment(post.Selection);
}

void InstallLockWorker() { SetCommandWorker(dcLockSelection, LockSelectionWorker); }

}  // namespace qm
