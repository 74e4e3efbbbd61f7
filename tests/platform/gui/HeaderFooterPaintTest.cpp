// A page painted while its header is edited: the header in its own colour,
// the body dimmed; and the other way round once editing ends. The rendering
// is also written as a PNG file (QUILMERE_PAINT_OUT names the folder) to be
// looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/Fields.h"
#include "document/Sections.h"
#include "document/StateFlags.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "platform/gui/GuiPaintSupport.h"

namespace qm::painttest {
namespace {

class HeaderFooterPaint : public GuiPaintFixture {
 protected:
  // A header of one paragraph at the start of the header story, linked to
  // the section's default slot.
  TField* AddHeader(std::u16string_view text) {
    const std::int32_t at = doc.StoryStart(kStoryHeadersFooters);
    doc.Pars.insert(doc.Pars.begin() + at, doc.NewPar());
    ++doc.StoryLen[kStoryHeadersFooters];
    for (std::int32_t i = 0; i < doc.ParCount(); ++i) doc.Par(i).cachedIndex = i;
    doc.Fields.push_back(NewFieldOfKind(kFieldHeaderFooter));
    TField* header = doc.Fields.back().get();
    TPar& par = doc.Par(at);
    par.AppendTag(kTagFieldStart, header->Ref());
    Text(par, text);
    End(par);
    par.AppendTag(kTagFieldEnd, header->Ref());
    header->start = MakePos(at, 0);
    header->end = MakePos(at, par.length);
    doc.Sections.back()->SetHeaderFooter(kDefaultHeader, header);
    doc.SetFlag(kFlagSectionBoundsDirty, true);
    return header;
  }

  // The darkest grey level of each band of inked rows inside the page, top
  // to bottom (the test face draws each character as a box in the text
  // colour): the header line, then the body line.
  std::vector<int> InkBands(const QImage& image) {
    const TBoxPoint origin = PageOrigin();
    const TBoxRect page = Pages(doc).front()->ViewRect;
    std::vector<int> bands;
    bool inBand = false;
    for (int y = origin.y + 2; y < std::min(origin.y + page.Height() - 2, image.height()); ++y) {
      int darkest = 255;
      for (int x = origin.x + 2; x < std::min(origin.x + page.Width() - 2, image.width()); ++x) {
        darkest = std::min(darkest, qGray(image.pixel(x, y)));
      }
      if (darkest < 250 && !inBand) bands.push_back(darkest);
      if (darkest < 250) bands.back() = std::min(bands.back(), darkest);
      inBand = darkest < 250;
    }
    return bands;
  }

  void SaveForViewing(const char* name) {
    const char* folder = std::getenv("QUILMERE_PAINT_OUT");
    if (folder) RenderView().save(QString::fromUtf8(folder) + "/" + name + ".png", "PNG");
  }
};

TEST_F(HeaderFooterPaint, TheEditedHeaderIsDrawnInFullAndTheBodyDimmed) {
  Par(u"Body text of the page");
  TField* header = AddHeader(u"Header line");
  Show();
  TPage& page = *Pages(doc).front();
  ASSERT_EQ(page.HeaderField, header);

  const QImage normal = RenderView();
  SaveForViewing("header-inactive");
  const std::vector<int> inactive = InkBands(normal);
  ASSERT_EQ(inactive.size(), 2u);
  EXPECT_GT(inactive[0], inactive[1]) << "the body is edited: the header is dimmed";

  doc.EditedHeaderFooter = header;
  doc.EditedPage = 0;
  RelayoutHeaderFooter(page, header);
  const QImage edited = RenderView();
  SaveForViewing("header-edited");
  const std::vector<int> active = InkBands(edited);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_LT(active[0], active[1]) << "the header is edited: the body is dimmed";
  EXPECT_EQ(active[0], inactive[1]);

  // Dimming switched off: both in full.
  ViewOptions().dimInactiveHeadersFooters = false;
  const std::vector<int> full = InkBands(RenderView());
  ASSERT_EQ(full.size(), 2u);
  EXPECT_EQ(full[0], full[1]);
  ViewOptions().dimInactiveHeadersFooters = true;
  doc.EditedHeaderFooter = nullptr;
  ClearEditedHeaderFooter(page);
}

}  // namespace
}  // namespace qm::painttest
