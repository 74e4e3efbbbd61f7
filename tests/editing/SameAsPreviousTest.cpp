#include "editing/SameAsPrevious.h"

#include <gtest/gtest.h>

#include <string>

#include "document/FieldPlaces.h"
#include "document/Sections.h"
#include "editing/EditingTestSupport.h"
#include "editing/HeaderFooterEditing.h"
#include "layout/Pagination.h"

namespace qm::test {
namespace {

class SameAsPrevious : public EditingFixture {
 protected:
  void SetUp() override {
    EditingFixture::SetUp();
    doc.Styles.AddDefaultStyles();
    SectionEnd(u"letter");
    P(u"second");
    header = Header(*doc.Sections.front(), kDefaultHeader, u"head");
    RefreshObjectPlaces(doc);
    CompletePagination(doc);
    // The header is edited on the second section's page.
    doc.EditedHeaderFooter = header;
    doc.EditedPage = PageOfPar(doc, 1);
    ASSERT_EQ(&doc.SectionOfPage(doc.EditedPage), doc.Sections.back().get());
  }
  std::string Text(const TField* object) {
    RefreshObjectPlaces(doc);
    return PlainText(doc, object->start.paragraph);
  }
  TField* header = nullptr;
};

// Switching "Same as Previous" off gives the second section a copy of the
// header to change on its own; switching it on again drops the copy and
// the previous section's header shows again. Each is one undoable step.
TEST_F(SameAsPrevious, OffMakesAnOwnCopyAndOnDropsIt) {
  const std::string before = Dump();
  EXPECT_TRUE(EditedHeaderIsSameAsPrevious(doc));
  PerformCommand(doc, dcSameAsPrevious);
  TSection& second = *doc.Sections.back();
  TField* own = second.HeaderFooter(kDefaultHeader);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, header);
  EXPECT_EQ(doc.EditedHeaderFooter, own);
  EXPECT_FALSE(EditedHeaderIsSameAsPrevious(doc));
  EXPECT_EQ(Text(own), Text(header));
  EXPECT_EQ(doc.StoryLen[kStoryHeadersFooters], 2);
  const std::string copied = Dump();

  PerformCommand(doc, dcSameAsPrevious);
  EXPECT_EQ(second.HeaderFooter(kDefaultHeader), nullptr);
  EXPECT_EQ(doc.EditedHeaderFooter, header);
  EXPECT_EQ(doc.StoryLen[kStoryHeadersFooters], 1);
  ASSERT_EQ(doc.UndoList.size(), 2u);
  doc.Undo();
  EXPECT_EQ(Dump(), copied);
  doc.Undo();
  EXPECT_EQ(Dump(), before);
}

}  // namespace
}  // namespace qm::test
