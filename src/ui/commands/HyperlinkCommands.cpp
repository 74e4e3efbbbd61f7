/*
 * Maps the hyperlink command numbers to work on the links marked in the selection or on the
 * document's link history. Opening is handled here, with a question before several links; the rest
 * goes to the shared mark routines, the history functions or the command dispatcher.
 */
#include "ui/commands/HyperlinkCommands.h"

#include <vector>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "document/Document.h"
#include "editing/Bookmarks.h"
#include "editing/CommandDispatcher.h"
#include "resources/UiTexts.h"
#include "ui/commands/MarkSelection.h"

namespace qm {

namespace {

enum : std::int32_t {
  kCmdOpenHyperlink = 4545,
  kCmdLinkBack = 4546,
  kCmdLinkForward = 4547,
  kCmdCloseLinkHistory = 4548,
  kCmdSelectHyperlink = 4550,
  kCmdCopyHyperlink = 4555,
  kCmdDeactivateHyperlink = 4560,
  kCmdHyperlinkToUrl = 4561,
  kCmdDeleteHyperlink = 4565,
};

constexpr int kManyHyperlinksMessageId = 42;

// Several links at once may each start another program: the user agrees
// first.
void OpenHyperlinks(TDoc& doc) {
  // A copy, so the loop below does not depend on the document's own list while links are being
  // followed.
  const std::vector<TField*> links = doc.MarkedHyperlinks;
  // A single link opens without the question, and any answer but Yes opens none of them.
  if (links.size() > 1 &&
      UserInterface().OptionalMessage(kManyHyperlinksMessageId, UiText(kTxtManyHyperlinksSlow),
                                      TMsgKind::kConfirmation,
                                      kBtnYes | kBtnNo) != kResultYes) {
    return;
  }
  for (TField* link : links) FollowHyperlink(doc, *link);
}

}  // namespace

// The result tells whether the number was recognised, not whether anything happened: a refused
// opening still gives true.
bool RunHyperlinkCommand(TDoc& doc, std::int32_t command) {
  switch (command) {
    case kCmdOpenHyperlink:
      OpenHyperlinks(doc);
      return true;
    case kCmdLinkBack:
      GoBackInLinkHistory(doc);
      return true;
    case kCmdLinkForward:
      GoForwardInLinkHistory(doc);
      return true;
    case kCmdCloseLinkHistory:
      doc.LinkHistory.clear();
      // The position is reset together with the list, so it never points into the emptied history.
      doc.LinkHistoryPos = -1;
      return true;
    case kCmdSelectHyperlink:
      SelectMarks(doc, doc.MarkedHyperlinks);
      return true;
    case kCmdCopyHyperlink:
      CopyMarks(doc, doc.MarkedHyperlinks);
      return true;
    case kCmdDeactivateHyperlink:
      PerformCommand(doc, dcDeactivateHyperlinks, nullptr);
      return true;
    case kCmdHyperlinkToUrl:
      PerformCommand(doc, dcFormatHyperlinks, nullptr);
      return true;
    case kCmdDeleteHyperlink:
      DeleteMarks(doc, doc.MarkedHyperlinks);
      return true;
    default:
      return false;
  }
}

}  // namespace qm
