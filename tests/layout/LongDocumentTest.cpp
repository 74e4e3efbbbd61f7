// A generated plain document of about 400 pages, laid out with the real
// line breaker and the installed Liberation Serif: its page breaks are the
// same on every run, after re-pagination from any page, and (for the same
// font file) on every machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "core/FontManager.h"
#include "document/PostActions.h"
#include "document/Undo.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"
#include "platform/fonts/FontCoverage.h"
#include "platform/fonts/FontFaces.h"
#include "support/ExternalTools.h"
#include "support/PlainDocument.h"

namespace qm::test {
namespace {

// Where each page starts (paragraph and line) and how many main-text lines
// it holds, one entry a page.
std::vector<std::string> PageBreaks(TDoc& document) {
  std::vector<std::string> breaks;
  for (TPage* page : Pages(document)) {
    const TLine* first = page->FirstLine(StoryBit(kStoryMain));
    breaks.push_back(first ? std::to_string(first->paragraph->Index()) + "." +
                                 std::to_string(first->index) + "+" +
                                 std::to_string(page->CountLines(StoryBit(kStoryMain)))
                           : "-");
  }
  return breaks;
}

std::uint64_t Fingerprint(const std::vector<std::string>& breaks) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (const std::string& entry : breaks) {
    for (const char c : entry + ";")
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return hash;
}

// The font file's own checksum (the head table's checkSumAdjustment): the
// pinned page breaks hold for this file.
std::uint32_t FontFileChecksum(const char* family) {
  const std::vector<std::uint8_t> head =
      platform::FaceFor(family, false, false)->FontData(platform::MakeTableTag("head"));
  if (head.size() < 12) return 0;
  return (std::uint32_t{head[8]} << 24) | (std::uint32_t{head[9]} << 16) |
         (std::uint32_t{head[10]} << 8) | head[11];
}

class LongDocumentTest : public ::testing::Test {
 protected:
  ILineBreaker* previousBreaker = nullptr;
  bool installed = false;

  void SetUp() override {
    if (!platform::IsFamilyInstalled("Liberation Serif"))
      SKIP_WITHOUT_TOOL() << "Liberation Serif is not installed (fonts-liberation2)";
    FontManager();
    previousBreaker = SetLineBreaker(&TheLineBreaker());
    installed = true;
  }
  void TearDown() override {
    if (!installed) return;
    SetLineBreaker(previousBreaker);
  }
};

TEST_F(LongDocumentTest, PaginatesTheSameOnEveryRunAndAfterRelayoutFromAnyPage) {
  TDoc document;
  testing::FillPlainDocument(document);
  Paginate(document, 0, 0x7FFFFFFF);
  ASSERT_TRUE(document.Flag(kFlagPaginationComplete));
  const std::vector<std::string> breaks = PageBreaks(document);
  EXPECT_GE(breaks.size(), 380u);
  EXPECT_LE(breaks.size(), 420u);
  for (const std::string& page : breaks) ASSERT_NE(page, "-") << "no page is empty";

  // Another document made the same way breaks the same way.
  {
    TDoc again;
    testing::FillPlainDocument(again);
    Paginate(again, 0, 0x7FFFFFFF);
    EXPECT_EQ(PageBreaks(again), breaks);
  }

  // Laid out again from pages across the document, and in pieces.
  const std::int32_t pages = static_cast<std::int32_t>(breaks.size());
  for (const std::int32_t from : {pages - 1, 200, 199, 1, 0, 123, pages / 2, 57, pages - 2}) {
    SCOPED_TRACE("from page " + std::to_string(from));
    Paginate(document, from, 0x7FFFFFFF);
    EXPECT_EQ(PageBreaks(document), breaks);
  }
  ClearPages(document);
  for (std::int32_t last = 9; !document.Flag(kFlagPaginationComplete); last += 50) {
    Paginate(document, PageCount(document), last);
  }
  EXPECT_EQ(PageBreaks(document), breaks);

  // Widths are the font file's design units scaled without hinting: the
  // same file gives the same breaks on every machine.
  constexpr std::uint32_t kPinnedFont = 0x25c87f09;
  constexpr std::uint64_t kPinnedBreaks = 0xe39a02df90825645;
  const std::uint32_t font = FontFileChecksum("Liberation Serif");
  if (font != kPinnedFont) {
    std::cout << "Liberation Serif checksum " << std::hex << font << ": breaks "
              << Fingerprint(breaks) << std::dec << ", " << breaks.size() << " pages\n";
    GTEST_SKIP() << "another Liberation Serif file than the one the breaks were pinned for";
  }
  EXPECT_EQ(Fingerprint(breaks), kPinnedBreaks);
}

// Text typed into a paragraph: its lines are broken again, and the pages
// are laid out again from the page the change marks, which is returned
// (kNone when the paragraph was patched in place).
std::int32_t TypeInto(TDoc& document, std::int32_t paragraph, std::u16string_view text) {
  TInsDelContent content;
  content.AddText(text);
  auto record = TInsDelOperation::Insertion(document, MakePos(paragraph, 4), std::move(content));
  record->Redo();
  TPostActions& actions = document.MainPostActions;
  const std::int32_t from = actions.RelayoutFrom;
  if (from != kNone) Paginate(document, from, 0x7FFFFFFF);
  actions.Reset();
  return from;
}

TEST_F(LongDocumentTest, AfterAnEditTheIncrementalPagesAreThoseOfAFullPagination) {
  TDoc edited, fresh;
  testing::FillPlainDocument(edited);
  testing::FillPlainDocument(fresh);
  Paginate(edited, 0, 0x7FFFFFFF);
  std::int32_t paragraph = 0;
  while (PageOfPar(edited, paragraph) < 200) ++paragraph;
  const TPage* before = Pages(edited)[150];

  // A word that keeps the line count (patched in place), then enough text
  // for more lines (laid out again from the page before the paragraph's).
  const struct {
    std::u16string_view text;
    std::int32_t relayoutFrom;
  } edits[] = {{u"x", kNone},
               {u" and a good many more words that make the paragraph longer by a line or "
                u"two so that the pages after it move",
                199}};
  for (const auto& [text, relayoutFrom] : edits) {
    EXPECT_EQ(TypeInto(edited, paragraph, text), relayoutFrom);
    TInsDelContent content;
    content.AddText(text);
    TInsDelOperation::Insertion(fresh, MakePos(paragraph, 4), std::move(content))->Redo();
    fresh.MainPostActions.Reset();
    Paginate(fresh, 0, 0x7FFFFFFF);
    EXPECT_EQ(PageBreaks(edited), PageBreaks(fresh));
  }
  EXPECT_EQ(Pages(edited)[150], before) << "the pages before the edit are kept";
}

}  // namespace
}  // namespace qm::test
