// A page painted while its header is edited: the header in its own colour,
// the body dimmed; and the other way round once editing ends. The rendering
// is also written as a PNG file (QUILMERE_PAINT_OUT names the folder) to be
// looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

  // The colour the painter drew the first glyph of the text in.
  TColor ColourOf(char32_t first) {
    PaintView();
    for (const auto& text : Bitmap().texts) {
      if (!text.chars.empty() && text.chars.front() == first) return text.color;
    }
    ADD_FAILURE() << "no text starting with " << static_cast<char>(first) << " was drawn";
    return 0;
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

  const TColor bodyNormal = ColourOf(U'B');
  const TColor headerNormal = ColourOf(U'H');
  EXPECT_NE(bodyNormal, headerNormal) << "the header is dimmed while the body is edited";
  SaveForViewing("header-inactive");

  doc.EditedHeaderFooter = header;
  doc.EditedPage = 0;
  RelayoutHeaderFooter(page, header);
  EXPECT_EQ(ColourOf(U'H'), bodyNormal);
  EXPECT_EQ(ColourOf(U'B'), headerNormal);
  SaveForViewing("header-edited");

  // Dimming switched off: both in full.
  ViewOptions().dimInactiveHeadersFooters = false;
  EXPECT_EQ(ColourOf(U'B'), bodyNormal);
  EXPECT_EQ(ColourOf(U'H'), bodyNormal);
  ViewOptions().dimInactiveHeadersFooters = true;
  doc.EditedHeaderFooter = nullptr;
  ClearEditedHeaderFooter(page);
}

}  // namespace
}  // namespace qm::painttest
