/*
 * Turns the dialog's choice into the sequence of jobs, sides and entries a print run needs.
 * RunPrintPaths settles the paper, the grid and the margins question, then TPrintPaths picks one
 * path: booklet, two-sided by the printer, one-sided, or two-sided by hand in two passes. The
 * paths work on positions in the print list, not on page numbers, and leave drawing to the sheet
 * placer. Cancelling the wizard and failures of the sink travel as exceptions back to
 * RunPrintPaths, which turns them into a result.
 */
#include "output/print/PrintPaths.h"

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "output/print/PageRanges.h"
#include "resources/UiTexts.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace qm {
namespace {

// Thrown by Confirm and caught in RunPrintPaths. Confirm is called only while no job is open,
// before the first pass or between the two, so cancelling needs no abort.
struct TWizardCancelled {};

class TPrintPaths {
 public:
  // Copies below 1 count as 1. The mask keeps code_ within 0..3, which the branches on it rely on
  // to cover every case.
  TPrintPaths(TSheetPlacer& placer, const TPrintChoice& choice, std::int32_t columns)
      : placer_(placer),
        choice_(choice),
        columns_(columns),
        copies_(std::max(choice.copies, 1)),
        n_(placer.ListLength()),
        code_(choice.duplex.output & 3) {}

  // Booklet is tested first because it handles the printer's own duplex itself. The duplex test
  // comes before twoSided, so the manual paths run only when the printer doesn't turn the sheets.
  void Run() {
    if (choice_.booklet) return Booklet();
    if (choice_.duplex.duplex == 1) return ByPrinter();
    if (!choice_.twoSided) return OneSided();
    if (placer_.PagesPerSide() == 1) return ManualOnePerSide();
    ManualSeveralPerSide();
  }

 private:
  void Confirm(std::int32_t sheets, std::int32_t pass) {
    if (!PrintDialogs().ConfirmTwoSidedPass(choice_.printer.printerName, sheets, pass,
                                            choice_.duplex))
      throw TWizardCancelled{};
  }
  // Used only for the sheet count shown by the wizard; the printing loops run on copies_, which
  // can differ.
  std::int32_t Typed() const { return std::max(choice_.copiesTyped, 1); }

  void WholeList() {
    for (std::int32_t i = 0; i < n_; ++i) placer_.PrintEntry(i);
  }
  void EachEntryCopied() {
    for (std::int32_t i = 0; i < n_; ++i)
      for (std::int32_t c = 0; c < copies_; ++c) placer_.PrintEntry(i);
  }

  // Each collated copy is a job of its own, so it starts on a fresh sheet.
  void ByPrinter() {
    placer_.StartJob();
    if (choice_.collate) {
      for (std::int32_t c = 0; c < copies_; ++c) {
        if (c > 0) {
          placer_.EndJob();
          placer_.StartJob();
        }
        WholeList();
      }
    } else {
      EachEntryCopied();
    }
    placer_.EndJob();
  }

  // Unlike ByPrinter, all copies share one job, collated or not.
  void OneSided() {
    placer_.StartJob();
    if (choice_.collate) {
      for (std::int32_t c = 0; c < copies_; ++c) WholeList();
    } else {
      EachEntryCopied();
    }
    placer_.EndJob();
  }

  // Positions walked, those of the given parity (0 even, 1 odd) printed.
  void Walk(bool backwards, std::int32_t parity, std::int32_t timesEach) {
    for (std::int32_t k = 0; k < n_; ++k) {
      const std::int32_t i = backwards ? n_ - 1 - k : k;
      if (i % 2 != parity) continue;
      for (std::int32_t c = 0; c < timesEach; ++c) placer_.PrintEntry(i);
    }
  }
  void Blanks(std::int32_t count) {
    for (std::int32_t c = 0; c < count; ++c) placer_.BlankSide();
  }

  // Prints one half of the positions in a first job and the other half in a second, with a wizard
  // question before each. A single entry has no back, so it's printed without asking.
  void ManualOnePerSide() {
    if (n_ == 1) {
      placer_.StartJob();
      for (std::int32_t c = 0; c < copies_; ++c) placer_.PrintEntry(0);
      placer_.EndJob();
      return;
    }
    // Rounded up to whole sheets before multiplying: 5 entries in 2 copies need 3 * 2 = 6 sheets.
    const std::int32_t sheets = (n_ + 1) / 2 * Typed();
    const bool odd = n_ % 2 == 1;
    Confirm(sheets, 0);
    placer_.StartJob();
    const bool backwards = code_ == 0 || code_ == 3;
    // Codes 0 and 1 print the even positions first, codes 2 and 3 the odd ones. With 5 entries,
    // code 2 prints 1, 3 and a blank side for the missing back of the last sheet, then 4, 2, 0 in
    // the second pass.
    const std::int32_t parity = (code_ == 0 || code_ == 1) ? 0 : 1;
    const std::int32_t blanks = odd ? 1 : 0;
    if (choice_.collate) {
      for (std::int32_t c = 0; c < copies_; ++c) {
        if (backwards) Blanks(blanks);
        Walk(backwards, parity, 1);
        if (!backwards) Blanks(blanks);
      }
    } else {
      if (backwards) Blanks(blanks * copies_);
      Walk(backwards, parity, copies_);
      if (!backwards) Blanks(blanks * copies_);
    }
    placer_.EndJob();

    Confirm(sheets, 1);
    placer_.StartJob();
    // The opposite of the first pass's parity, so the two passes together cover the whole list.
    // This pass runs backwards for every code.
    const std::int32_t second = (code_ == 0 || code_ == 1) ? 1 : 0;
    if (choice_.collate) {
      for (std::int32_t c = 0; c < copies_; ++c) Walk(true, second, 1);
    } else {
      Walk(true, second, copies_);
    }
    placer_.EndJob();
  }

  // The last side may run past the list: with 10 entries and 4 to a side, side 2 asks for
  // positions 8 to 11. The placer has to accept positions beyond the end.
  void PrintSide(std::int32_t side) {
    const std::int32_t per = placer_.PagesPerSide();
    for (std::int32_t i = side * per; i < side * per + per; ++i) placer_.PrintEntry(i);
  }

  void ManualSeveralPerSide() {
    const std::int32_t per = placer_.PagesPerSide();
    // Everything fits on one side, so there is no second pass and no question.
    if (per >= n_) {
      placer_.StartJob();
      for (std::int32_t c = 0; c < copies_; ++c) WholeList();
      placer_.EndJob();
      return;
    }
    // Sides and sheets are both rounded up. For 10 entries at 4 a side that is 3 sides on 2 sheets
    // for each typed copy; rest is 2, within 1..4, which means the last sheet has a front but no
    // back.
    const std::int32_t sides = (n_ + per - 1) / per;
    const std::int32_t sheets = (n_ + 2 * per - 1) / (2 * per) * Typed();
    const std::int32_t rest = n_ % (2 * per);
    const bool blank = rest >= 1 && rest <= per;
    Confirm(sheets, 0);
    placer_.StartJob();
    for (std::int32_t c = 0; c < copies_; ++c) {
      // Codes 0 and 3 run from the last side to the first, 1 and 2 from the first to the last;
      // codes 2 and 3 take the odd sides now and leave the even ones to the second pass.
      if (code_ == 0 || code_ == 3) {
        if (blank) placer_.BlankSide();
        for (std::int32_t s = sides - 1; s >= 0; --s)
          if ((s % 2 == 1 && code_ == 3) || (s % 2 == 0 && code_ == 0)) PrintSide(s);
      } else {
        for (std::int32_t s = 0; s < sides; ++s)
          if ((s % 2 == 1 && code_ == 2) || (s % 2 == 0 && code_ == 1)) PrintSide(s);
        if (blank) placer_.BlankSide();
      }
    }
    placer_.EndJob();
    Confirm(sheets, 1);
    placer_.StartJob();
    for (std::int32_t c = 0; c < copies_; ++c) {
      for (std::int32_t s = sides - 1; s >= 0; --s)
        if ((s % 2 == 1 && code_ <= 1) || (s % 2 == 0 && code_ >= 2)) PrintSide(s);
    }
    placer_.EndJob();
  }

  // Cuts the booklet order into runs of per entries, one run a side, with sides s and s + 1 (s
  // even) sharing a sheet. A printer that does duplex gets all sides in order in one job;
  // otherwise the sides are split over two passes as in ManualSeveralPerSide, but with no blank
  // sides added.
  void Booklet() {
    const std::int32_t per = placer_.PagesPerSide();
    const std::vector<std::int32_t> order =
        BookletSheetOrder(n_, choice_.bookletSize, per, columns_);
    const auto entry = [&](std::size_t k) { placer_.PrintEntry(order[k]); };
    const std::int32_t sides = static_cast<std::int32_t>(order.size()) / per;
    const auto side = [&](std::int32_t s, bool cutLines) {
      for (std::int32_t k = s * per; k < s * per + per; ++k) {
        // The flag is read when the side completes, on its last entry.
        if (cutLines) placer_.SetCutLines(true);
        entry(static_cast<std::size_t>(k));
      }
    };
    if (choice_.duplex.duplex == 1) {
      placer_.StartJob();
      // Cut lines are requested on even sides only, once for each sheet.
      for (std::int32_t c = 0; c < copies_; ++c)
        for (std::int32_t s = 0; s < sides; ++s) side(s, s % 2 == 0);
      placer_.EndJob();
      return;
    }
    if (n_ == 1) {
      placer_.StartJob();
      for (std::int32_t c = 0; c < copies_; ++c) placer_.PrintEntry(0);
      placer_.EndJob();
      return;
    }
    const std::int32_t sheets = static_cast<std::int32_t>(order.size()) / (2 * per) * Typed();
    Confirm(sheets, 0);
    placer_.StartJob();
    for (std::int32_t c = 0; c < copies_; ++c) {
      if (code_ == 0 || code_ == 3) {
        // Eight sides with code 0 print 6, 4, 2, 0 here and 7, 5, 3, 1 in the second pass; code 3
        // swaps the two sets.
        for (std::int32_t s = sides - 1; s >= 0; --s)
          if ((s % 2 == 1) == (code_ == 3)) side(s, false);
      } else {
        for (std::int32_t s = 0; s < sides; ++s)
          if ((s % 2 == 1) == (code_ == 2)) side(s, false);
      }
    }
    placer_.EndJob();
    Confirm(sheets, 1);
    placer_.StartJob();
    // Only this pass asks for cut lines, so here too a sheet gets the request for one of its
    // sides.
    for (std::int32_t c = 0; c < copies_; ++c)
      for (std::int32_t s = sides - 1; s >= 0; --s)
        if ((s % 2 == 1) == (code_ <= 1)) side(s, true);
    placer_.EndJob();
  }

  TSheetPlacer& placer_;
  const TPrintChoice& choice_;
  std::int32_t columns_;
  std::int32_t copies_;
  std::int32_t n_;
  std::int32_t code_;
};

// Yes prints the pages shrunk, No as they are, Cancel nothing.
TMsgResult AskAboutMargins(const TMarginShrink& shrink, bool sheetChosen) {
  constexpr int kMessageSectionMargins = 19;
  constexpr int kMessageMarginsTooSmall = 20;
  if (sheetChosen) {
    return UserInterface().OptionalMessage(kMessageMarginsTooSmall,
                                           UiText(kTxtMarginsTooSmallForPrinting),
                                           TMsgKind::kConfirmation, kBtnYes | kBtnNo | kBtnCancel);
  }
  return UserInterface().OptionalMessage(
      kMessageSectionMargins, FormatUiText(kTxtSectionMarginsOutsidePrintable, shrink.section + 1),
      TMsgKind::kConfirmation, kBtnYes | kBtnNo | kBtnCancel);
}

}  // namespace

std::vector<std::int32_t> ExpandPrintList(const std::vector<TPageRange>& ranges, TPrintWhich which,
                                          bool reverse, std::int32_t pagesBeforeEnvelopes) {
  // No ranges means every page before the envelopes: 12 such pages give {0, 11}. Envelope pages
  // are therefore listed only when a range names them, and with no pages at all the list stays
  // empty.
  std::vector<TPageRange> pairs = ranges;
  if (pairs.empty() && pagesBeforeEnvelopes > 0) pairs.push_back({0, pagesBeforeEnvelopes - 1});
  return ExpandPageRanges(pairs, which, reverse);
}

// Both sizes must be positive; otherwise there is no chosen paper and each page keeps its own.
std::optional<TSheetPaper> ChosenPaper(const TPrintChoice& choice) {
  if (choice.printer.paperWidthTw <= 0 || choice.printer.paperHeightTw <= 0) return std::nullopt;
  return OrientPaper({choice.printer.paperWidthTw, choice.printer.paperHeightTw, false},
                     choice.printer.landscape);
}

TPrintResult RunPrintPaths(ISheetSink& sink, const std::vector<TPrintPage>& pages,
                           const std::vector<std::int32_t>& list, const TPrintChoice& choice,
                           const std::string& documentName,
                           std::function<void(std::int32_t)> progress) {
  const std::optional<TSheetPaper> chosen = ChosenPaper(choice);
  const TSheetGrid grid = ChooseSheetGrid(choice.pagesPerSheetIndex, pages, list, chosen);
  // Refused here, before any job starts, as is a cancelled margins question below.
  if (choice.booklet && grid.columns % 2 == 1) return {TPrintOutcome::kLandscapeBooklet, false};
  TSheetPlacer placer(sink, grid, pages, list, chosen, choice.cutLines, documentName);
  placer.SetProgress(std::move(progress));
  // A factor below 1 means the pages would have to shrink to fit. The answer has to be applied
  // before Run, which starts printing.
  const TMarginShrink shrink = CheckMargins(sink, grid, pages, list, chosen);
  if (shrink.factor < 1) {
    switch (AskAboutMargins(shrink, chosen.has_value() || grid.PagesPerSide() > 1)) {
      case kResultYes:
        placer.SetShrink(shrink.factor);
        break;
      case kResultNo:
        break;
      default:
        return {TPrintOutcome::kMarginsRefused, false};
    }
  }
  TPrintPaths paths(placer, choice, grid.columns);
  try {
    paths.Run();
  } catch (const TWizardCancelled&) {
    // A first pass that was already confirmed has ended its job by now and stays printed.
    return {TPrintOutcome::kWizardCancelled, false};
  } catch (const TSheetSinkFailure& failure) {
    // A sink failure can strike in the middle of a job, so the open job is dropped before
    // reporting.
    placer.AbortJob();
    return {TPrintOutcome::kFailed, failure.jobStarted};
  }
  return {};
}

}  // namespace qm
