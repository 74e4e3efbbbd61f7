// A caret sent into a freshly opened long document lays out only as many
// pages as it needs, in batches of 2, 4, 8 ... pages from the end of what is
// laid out, up to the document's end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "document/Paragraph.h"
#include "formats/Open.h"
#include "layout/CaretAndScroll.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"
#include "support/ExternalTools.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

bool Open(TDoc& document) {
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(testing::LongRtfPath().string());
  options.mode = kOpenComplete;
  return LoadFromFile(document, options);
}

// The first paragraph that starts on the page (of a complete layout).
std::int32_t FirstParOfPage(TDoc& document, std::int32_t page) {
  for (std::int32_t p = 0; p <= document.StoryEnd(kStoryMain); ++p) {
    if (PageOfPar(document, p) == page && document.Par(p).lines.front()->index == 0) return p;
  }
  return kNone;
}

TEST(LongDocumentCaret, LaysOutInDoublingBatchesUpToTheEnd) {
  if (!fs::exists(testing::LongRtfPath()))
    GTEST_SKIP() << "no " << testing::LongRtfPath() << " (QUILMERE_SHARED_DIR)";
  if (std::getenv("QUILMERE_SANITIZER_RUN"))
    GTEST_SKIP() << "laying out 313 pages twice is the main run's work";
  FontManager();
  InstallLineBreaker();
  TDoc whole(false);
  ASSERT_TRUE(Open(whole));
  CompletePagination(whole);
  const std::int32_t pages = PageCount(whole);
  ASSERT_GT(pages, 250);

  TDoc fresh(false);
  ASSERT_TRUE(Open(fresh));
  EXPECT_EQ(PageCount(fresh), 0);
  struct TCase {
    std::int32_t page;  // where the caret goes
    std::int32_t laid;  // pages laid out afterwards
  };
  // Each move starts a batch of 2 again: 2; 2 + 2 + 4 = 8;
  // 8 + 2 + 4 + 8 + 16 = 38; 38 + 2 + 4 + 8 = 52.
  const std::vector<TCase> cases = {{1, 2}, {5, 8}, {30, 38}, {45, 52}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.page);
    TDocPos position = MakePos(FirstParOfPage(whole, c.page), 0);
    LayOutToPos(fresh, position, false);
    EXPECT_EQ(PageCount(fresh), c.laid);
    EXPECT_EQ(position.pageHint, c.page);
    EXPECT_FALSE(fresh.Flag(kFlagPaginationComplete));
  }
  // To the end: 52 + 2 + 4 + ... until pagination completes.
  TDocPos end = MakePos(fresh.StoryEnd(kStoryMain), 0);
  LayOutToPos(fresh, end, false);
  EXPECT_TRUE(fresh.Flag(kFlagPaginationComplete));
  EXPECT_EQ(PageCount(fresh), pages);
  EXPECT_EQ(end.pageHint, pages - 1);
}

}  // namespace
}  // namespace qm
