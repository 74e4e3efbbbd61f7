// Pagination while the user pauses.
#include "editing/BackgroundPagination.h"

#include <algorithm>
#include <chrono>

#include "document/Document.h"
#include "document/DocumentServices.h"
#include "document/Shapes.h"
#include "document/StateFlags.h"
#include "editing/FieldUpdate.h"
#include "layout/Pagination.h"
#include "layout/StoryRanges.h"

namespace qm {
namespace {

constexpr std::int64_t kPaginateAfterIdleMs = 300;
constexpr std::int64_t kPageFieldsAfterIdleMs = 5000;
constexpr std::int32_t kPagesPerBatch = 5;
// One step's share of the timer, so that a keystroke waits for no more.
constexpr std::chrono::milliseconds kStepBudget{50};

// A draft view of a document with floating shapes lays its pages out only
// as they are shown.
bool PaginatedOnlyWhenShown(const TDoc& document) {
  if (document.ViewMode == 0) return false;
  return std::any_of(document.Shapes.begin(), document.Shapes.end(),
                     [](const auto& shape) { return shape->props.wrapType != kWrapInline; });
}

bool PaginationPending(TDoc& document) {
  return !document.Flag(kFlagPaginationComplete) && PageCount(document) < kBackgroundPageLimit &&
         !PaginatedOnlyWhenShown(document);
}

void PaginateForAWhile(TDoc& document) {
  const auto start = std::chrono::steady_clock::now();
  const std::int32_t pagesBefore = PageCount(document);
  while (PaginationPending(document) &&
         std::chrono::steady_clock::now() - start < kStepBudget) {
    const std::int32_t pages = PageCount(document);
    // Pagination stops once the page count exceeds its last page.
    Paginate(document, pages, pages + kPagesPerBatch - 1);
  }
  // The status bar's page count follows the pages laid out, and tells when
  // counting stopped at the limit.
  if (PageCount(document) != pagesBefore) document.NotifyStateChanged();
}

}  // namespace

bool BackgroundPaginate(TDoc& document, std::int64_t idleMs) {
  // A drag in the window may hold lines that pagination would release.
  if (IsBusy(document)) return true;
  if (idleMs >= kPaginateAfterIdleMs) PaginateForAWhile(document);
  if (idleMs >= kPageFieldsAfterIdleMs) UpdatePageFields(document, false);
  return BackgroundWorkPending(document);
}

bool BackgroundWorkPending(TDoc& document) {
  return PaginationPending(document) || document.Flag(kFlagPageFieldsPending);
}

}  // namespace qm
