/*
 * Runs the commands that act on a document's map of headings and answers what the menus need to
 * know about it. Functions that work on headings refresh the map first and then pass on lists of
 * item indices, which hold for that refreshed map. The number of levels shown and the two font
 * options are settings, so their commands work without a document. The editing itself is left to
 * the map editing functions, which receive the marked headings.
 */
#include "ui/commands/DocumentMapCommands.h"

#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/DocMapItems.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "editing/Clipboard.h"
#include "editing/DocumentMapEditing.h"
#include "resources/UiTexts.h"

namespace qm {

namespace {

enum : std::int32_t {
  kCmdFirstLevels = 6520,
  kCmdAllLevels = 6528,
  kCmdExpandAll = 6550,
  kCmdCollapseAll = 6551,
  kCmdDeleteHeadings = 6570,
  kCmdDeleteWithBody = 6571,
  kCmdToBodyText = 6575,
  kCmdSelectHeadings = 6580,
  kCmdSelectWithBody = 6581,
  kCmdPromote = 6582,
  kCmdDemote = 6583,
  kCmdSendToClipboard = 6585,
  kCmdLargerFonts = 6586,
  kCmdLevel1Bold = 6587,
};

constexpr std::int32_t kSoundMapCopied = 2320;

// Flips one bit and leaves the other flags of the shared word as they are.
void FlipMapOption(std::uint32_t option) {
  auto& flags = GetConfigMan().Options().general.flagsDefaultOff;
  flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(flags) ^ option);
}

}  // namespace

bool MapOption(std::uint32_t option) {
  return (static_cast<std::uint32_t>(GetConfigMan().Options().general.flagsDefaultOff) & option) != 0;
}

// The refresh must come first: the result is a list of indices into the map's items, and the
// headings may have changed since the last one.
std::vector<std::int32_t> ShownMapHeadings(TDoc& document) {
  document.DocMap.Refresh(document);
  return VisibleMapItems(document.DocMap, MapLevelLimit());
}

std::vector<std::int32_t> MarkedMapHeadings(TDoc& document) {
  document.DocMap.Refresh(document);
  return MovingMapItems(document.DocMap, MapLevelLimit());
}

TDocumentMapState MapStateOf(TDoc* document, bool shown) {
  TDocumentMapState state;
  state.shown = shown;
  state.levelSetting = MapLevelLimit();
  // Without a document the level setting is still reported, while the heading fields keep their
  // defaults.
  if (!document) return state;
  state.listsHeadings = !ShownMapHeadings(*document).empty();
  const std::vector<std::int32_t> marked = MarkedMapHeadings(*document);
  state.selectedCanBePromoted = CanShiftMapLevels(*document, marked, -1, state.levelSetting);
  state.selectedCanBeDemoted = CanShiftMapLevels(*document, marked, +1, state.levelSetting);
  return state;
}

std::u16string MapText(TDoc& document) {
  // The indices belong to the map as ShownMapHeadings has just refreshed it, so nothing may edit
  // the document before MapAsText reads them.
  const std::vector<std::int32_t> shown = ShownMapHeadings(document);
  return MapAsText(document.DocMap, shown, Utf8ToUtf16(UiText(kTxtNoHeadingDocument)));
}

void SendMapToClipboard(TDoc& document) {
  Clipboard().SetData({{std::string(kClipUnicodeText), Utf16ToUtf8(MapText(document))}});
  CommandContext().PlaySoundEvent(kSoundMapCopied);
}

bool RunDocumentMapCommand(std::int32_t command, TDoc* document) {
  const std::int32_t limit = MapLevelLimit();
  // The limit is the distance from 6520: command 6523 sets 3 and 6528 sets 8.
  if (command >= kCmdFirstLevels && command <= kCmdAllLevels) {
    SetMapLevelLimit(command - kCmdFirstLevels);
    return true;
  }
  if (command == kCmdLargerFonts || command == kCmdLevel1Bold) {
    FlipMapOption(command == kCmdLargerFonts ? kMapLargerFonts : kMapLevel1Bold);
    return true;
  }
  // From here on a document is needed. Numbers inside the range that name no command, such as
  // 6560, end in the default branch and give false.
  if (!document || command < kCmdExpandAll || command > kCmdLevel1Bold) return false;
  TDoc& doc = *document;
  doc.DocMap.Refresh(doc);
  const std::vector<std::int32_t> marked = MovingMapItems(doc.DocMap, limit);
  switch (command) {
    case kCmdExpandAll:
    case kCmdCollapseAll:
      for (const TDocMapItem& item : doc.DocMap.Items()) {
        SetMapCollapsed(*item.par, command == kCmdCollapseAll);
        // Collapsing hides headings, and a hidden one that kept its mark would still be affected
        // by the next command on marked headings.
        if (command == kCmdCollapseAll) SetMapSelected(*item.par, false);
      }
      return true;
    case kCmdDeleteHeadings:
    case kCmdDeleteWithBody:
      DeleteMapHeadings(doc, marked, command == kCmdDeleteWithBody, limit);
      return true;
    case kCmdToBodyText:
      ClearMapHeadingLevels(doc, marked);
      return true;
    case kCmdSelectHeadings:
    case kCmdSelectWithBody:
      SelectMapHeadings(doc, marked, command == kCmdSelectWithBody, limit);
      return true;
    case kCmdPromote:
    case kCmdDemote:
      ShiftMapLevels(doc, marked, command == kCmdPromote ? -1 : 1, kOpFormatParagraph);
      return true;
    case kCmdSendToClipboard:
      SendMapToClipboard(doc);
      return true;
    default:
      return false;
  }
}

bool IsDocumentMapCheckCommand(std::int32_t command) {
  return (command >= kCmdFirstLevels && command <= kCmdAllLevels) || command == kCmdLargerFonts ||
         command == kCmdLevel1Bold;
}

// Expects a number that IsDocumentMapCheckCommand accepts, as others are compared with the level
// limit too. With a limit of 3, command 6523 is the checked one.
bool DocumentMapCommandChecked(std::int32_t command) {
  if (command == kCmdLargerFonts) return MapOption(kMapLargerFonts);
  if (command == kCmdLevel1Bold) return MapOption(kMapLevel1Bold);
  return MapLevelLimit() == command - kCmdFirstLevels;
}

void DocumentMapAfterCommand(TDoc& document, std::int32_t command) {
  // The two font options leave the marks alone, since they do not change which headings are
  // listed.
  if (command < kCmdFirstLevels || command > kCmdAllLevels) return;
  document.DocMap.Refresh(document);
  document.DocMap.ClearSelection();
}

}  // namespace qm
