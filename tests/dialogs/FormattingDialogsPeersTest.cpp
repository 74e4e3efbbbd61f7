// A document formatted only through the Font and the Borders and Shading
// dialogs: each underline kind of the underline box, each effect, expanded
// and condensed character spacing, and a boxed paragraph on grey, saved as
// DOCX and as RTF. python-docx reads each value back from our DOCX and from
// the DOCX LibreOffice makes of our RTF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Fonts.h"
#include "dialogs/DialogPeers.h"
#include "dialogs/FontRecord.h"
#include "ui/controls/ColorPalette.h"

namespace qm {
namespace {

using dialogtest::Choose;
using dialogtest::PeerOK;
using dialogtest::TPeerDialogWorld;

constexpr std::int32_t kPeerFontCommand = 12000;
constexpr std::int32_t kPeerBordersCommand = 9285;
constexpr std::int32_t kPeerGrey = 0xC0C0C0;

// One line a paragraph: its text, then its first run's underline
// (python-docx gives True for a single line and an enum for the others),
// the effects python-docx names that are on, the run's character spacing
// and the paragraph's borders and shading fill, the last three read from the
// XML as python-docx has no property for them (the fill's hex digits in
// capitals, as either case is valid).
constexpr const char* kPeerRunListing = R"(import sys, docx
from docx.oxml.ns import qn
EFFECTS = ['bold', 'italic', 'strike', 'double_strike', 'small_caps', 'all_caps',
           'superscript', 'subscript', 'shadow', 'outline', 'emboss', 'imprint']
def child(parent, name):
    return None if parent is None else parent.find(qn(name))
for p in docx.Document(sys.argv[1]).paragraphs:
    runs = [r for r in p.runs if r.text]
    if not runs:
        continue
    run = runs[0]
    u = run.font.underline
    underline = 'single' if u is True else 'none' if not u else str(u)
    effects = ','.join(e for e in EFFECTS if getattr(run.font, e))
    spacing = child(run._r.rPr, 'w:spacing')
    spacing = '0' if spacing is None else spacing.get(qn('w:val'))
    pPr = p._p.pPr
    borders = child(pPr, 'w:pBdr')
    borders = '' if borders is None else ','.join('%s:%s:%s' % (
        b.tag.split('}')[1], b.get(qn('w:val')), b.get(qn('w:sz'))) for b in borders)
    shading = child(pPr, 'w:shd')
    shading = '' if shading is None else shading.get(qn('w:fill')).upper()
    print('|'.join([p.text, underline, effects, spacing, borders, shading]))
)";

// The underline box's entries as python-docx names them, in the box's order.
const char* const kPeerUnderlineNames[] = {"none",
                                           "WORDS (2)",
                                           "single",
                                           "DOUBLE (3)",
                                           "THICK (6)",
                                           "DOTTED (4)",
                                           "DOTTED_HEAVY (20)",
                                           "DASH (7)",
                                           "DASH_HEAVY (23)",
                                           "DASH_LONG (39)",
                                           "DASH_LONG_HEAVY (55)",
                                           "DOT_DASH (9)",
                                           "DOT_DASH_HEAVY (25)",
                                           "DOT_DOT_DASH (10)",
                                           "DOT_DOT_DASH_HEAVY (26)",
                                           "WAVY (11)",
                                           "WAVY_HEAVY (27)",
                                           "WAVY_DOUBLE (43)"};
static_assert(std::size(kPeerUnderlineNames) == std::size(kUnderlineStyleOrder));

// The effect boxes by their key (subscript's is the negated superscript
// slot) and python-docx's name for each.
const struct {
  int key;
  const char* name;
} kPeerEffects[] = {
    {kCharBold, "bold"},
    {kCharItalic, "italic"},
    {kCharStrike, "strike"},
    {kCharDoubleStrike, "double_strike"},
    {kCharSmallCaps, "small_caps"},
    {kCharAllCaps, "all_caps"},
    {kCharVerticalPosition, "superscript"},
    {-kCharVerticalPosition, "subscript"},
    {kCharShadow, "shadow"},
    {kCharOutline, "outline"},
    {kCharEmboss, "emboss"},
    {kCharEngrave, "imprint"},
};

class FormattingDialogsPeersTest : public dialogtest::TDialogPeersTest {};

// Paragraph `p` holding `text`, all of it selected, through the Font
// dialog. The text is in an installed font, as the dialog refuses OK on a
// font name it cannot show.
void FontOnPeerParagraph(TPeerDialogWorld& w, std::int32_t p, const std::u16string& text,
                         const std::function<void(TFontFormatForm&)>& act) {
  TPar& par = w.P(u"");
  par.content.clear();
  par.AppendTag(kCharFont, FindOrAddFont(u"Liberation Serif").ref);
  par.AppendText(text);
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
  w.Sel(p, 0, p, static_cast<std::int32_t>(text.size()));
  w.Visit(kPeerFontCommand, [&act](QWidget& modal) {
    act(dynamic_cast<TFontFormatForm&>(modal));
    PeerOK(modal);
  });
}

TEST_F(FormattingDialogsPeersTest, WhatTheFontAndBorderDialogsSetArrivesInBothDocx) {
  TPeerDialogWorld w;
  std::vector<std::string> ours;
  std::int32_t p = 0;
  for (std::size_t i = 1; i < std::size(kUnderlineStyleOrder); ++i, ++p) {
    const std::string text = "underline " + std::to_string(kUnderlineStyleOrder[i]);
    FontOnPeerParagraph(w, p, std::u16string(text.begin(), text.end()),
                        [i](TFontFormatForm& f) { Choose(f.UnderlineBox(), static_cast<int>(i)); });
    ours.push_back(text + "|" + kPeerUnderlineNames[i] + "||0||");
  }
  for (const auto& effect : kPeerEffects) {
    const std::string text = effect.name;
    FontOnPeerParagraph(w, p++, std::u16string(text.begin(), text.end()),
                        [&effect](TFontFormatForm& f) { f.Effect(effect.key).click(); });
    ours.push_back(text + "|none|" + text + "|0||");
  }
  FontOnPeerParagraph(w, p++, u"expanded", [](TFontFormatForm& f) {
    Choose(f.SpacingKindBox(), 1);
    f.SpacingEdit().setText(QStringLiteral("3"));
  });
  FontOnPeerParagraph(w, p++, u"condensed", [](TFontFormatForm& f) {
    f.SpacingEdit().setText(QStringLiteral("1.5"));
    Choose(f.SpacingKindBox(), 2);
  });
  ours.push_back("expanded|none||60||");
  ours.push_back("condensed|none||-30||");
  w.P(u"boxed grey");
  w.Caret(p, 1);
  w.Visit(kPeerBordersCommand, [](QWidget& modal) {
    auto& form = dynamic_cast<TBorderForm&>(modal);
    form.PresetButton(TBorderPreset::kOutside).click();
    form.ShadingBox().SetValue(static_cast<TColor>(kPeerGrey));
    form.ShadingBox().onChange(form.ShadingBox());
    PeerOK(modal);
  });
  ours.push_back(
      "boxed grey|none||0|top:single:4,left:single:4,bottom:single:4,right:single:4|C0C0C0");
  if (HasFatalFailure()) return;

  // LibreOffice reads our RTF's words-only, long-dash and emboss controls
  // but its DOCX loses them: words-only becomes a single line, the long
  // dash its heavy kind, and emboss is left out.
  std::vector<std::string> theirs = ours;
  for (std::string& line : theirs) {
    if (line == "underline 2|WORDS (2)||0||") line = "underline 2|single||0||";
    if (line == "underline 39|DASH_LONG (39)||0||") line = "underline 39|DASH_LONG_HEAVY (55)||0||";
    if (line == "emboss|none|emboss|0||") line = "emboss|none||0||";
  }
  const auto [ourDocx, theirDocx] = SaveBoth(w.doc);
  {
    SCOPED_TRACE("ours");
    ExpectLines(Listing(kPeerRunListing, ourDocx), ours);
  }
  SCOPED_TRACE("LibreOffice's");
  ExpectLines(Listing(kPeerRunListing, theirDocx), theirs);
}

}  // namespace
}  // namespace qm
