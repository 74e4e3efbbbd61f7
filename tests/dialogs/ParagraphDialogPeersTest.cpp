// A document formatted only through the Paragraph Format and Tabs dialogs
// (indents with a hanging first line, exact and multiple line spacing,
// space around, the keeps, a right dot-leader stop and a hyphen-leader
// centred one), saved as DOCX and as RTF. python-docx reads each value back
// from our DOCX and from the DOCX LibreOffice makes of our RTF.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <string>

#include "dialogs/DialogPeers.h"

namespace qm {
namespace {

using dialogtest::Child;
using dialogtest::Choose;
using dialogtest::PeerOK;
using dialogtest::TPeerDialogWorld;
using dialogtest::Type;

// A stop added through the position dialog, then its buttons clicked.
void AddPeerStop(QWidget& tabs, const char* inches, const char* alignment, const char* leader) {
  uitest::TOnModal position([inches](QWidget& p) {
    Type(p, "Edt", inches);
    PeerOK(p);
  });
  Child<QPushButton>(tabs, "AddTabStopBtn").click();
  Child<QRadioButton>(tabs, alignment).click();
  Child<QRadioButton>(tabs, leader).click();
}

// One line a paragraph: its text, then the values python-docx reads, in
// twips and as it names them, a value left out read as the default. Word's
// newer indent names (start, end), which LibreOffice writes, are read from
// the paragraph's XML; cleared default stops are left out.
constexpr const char* kPeerListing = R"(import sys, docx
from docx.oxml.ns import qn
def tw(length):
    return 0 if length is None else round(length / 635)
def indent(p, name, value):
    node = None if p._p.pPr is None else p._p.pPr.find(qn('w:ind'))
    if value is not None or node is None or node.get(qn(name)) is None:
        return tw(value)
    return int(node.get(qn(name)))
for p in docx.Document(sys.argv[1]).paragraphs:
    f = p.paragraph_format
    tabs = ','.join('%d:%s:%s' % (tw(t.position), t.alignment, t.leader)
                    for t in f.tab_stops if 'CLEAR' not in str(t.alignment))
    spacing = 1.0 if f.line_spacing is None else f.line_spacing
    spacing = tw(spacing) if hasattr(spacing, 'emu') else spacing
    rule = 'SINGLE (0)' if f.line_spacing_rule is None else f.line_spacing_rule
    print('|'.join(str(v) for v in [p.text, indent(p, 'w:start', f.left_indent),
        tw(f.first_line_indent), indent(p, 'w:end', f.right_indent), tw(f.space_before),
        tw(f.space_after), spacing, rule, bool(f.keep_with_next), bool(f.keep_together), tabs]))
)";

class ParagraphDialogPeersTest : public dialogtest::TDialogPeersTest {};

TEST_F(ParagraphDialogPeersTest, WhatTheDialogsSetArrivesInBothDocx) {
  TPeerDialogWorld w;
  w.P(u"hanging words");
  w.P(u"exact lines");
  w.P(u"kept together");
  w.P(u"name\tpage");
  w.P(u"wide lines");

  w.Caret(0, 1);
  w.Visit(9000, [](QWidget& f) {
    Type(f, "LIEdt", "1");
    Choose(f, "FIBx", kFirstLineOutdent);
    Type(f, "FIEdt", "0.25");
    Type(f, "RIEdt", "0.5");
    PeerOK(f);
  });
  w.Caret(1, 1);
  w.Visit(9000, [](QWidget& f) {
    Choose(f, "LSpBx", kLineExactly);
    Type(f, "LSpEdt", "18");
    Type(f, "SBEdt", "6");
    Type(f, "SAEdt", "12");
    PeerOK(f);
  });
  w.Caret(2, 1);
  w.Visit(9000, [](QWidget& f) {
    Child<QCheckBox>(f, "KWNChkBx").click();
    Child<QCheckBox>(f, "IntactBx").click();
    PeerOK(f);
  });
  w.Caret(3, 1);
  w.Visit(9280, [](QWidget& t) {
    AddPeerStop(t, "3", "RightAlignRadBtn", "DotsLeaderRadBtn");
    AddPeerStop(t, "1.5", "CenterAlignRadBtn", "HyphenLeaderRadBtn");
    PeerOK(t);
  });
  w.Caret(4, 1);
  w.Visit(9000, [](QWidget& f) {
    Choose(f, "LSpBx", kLineMultiple);
    Type(f, "LSpEdt", "2.5");
    PeerOK(f);
  });
  if (HasFatalFailure()) return;

  const std::vector<std::string> expected = {
      "hanging words|1800|-360|720|0|0|1.0|SINGLE (0)|False|False|",
      "exact lines|0|0|0|120|240|360|EXACTLY (4)|False|False|",
      "kept together|0|0|0|0|0|1.0|SINGLE (0)|True|True|",
      "name\tpage|0|0|0|0|0|1.0|SINGLE (0)|False|False|2160:CENTER (1):DASHES (2),"
      "4320:RIGHT (2):DOTS (1)",
      "wide lines|0|0|0|0|0|2.5|MULTIPLE (5)|False|False|",
  };
  for (const auto& docx : SaveBoth(w.doc)) {
    SCOPED_TRACE(docx.string());
    ExpectLines(Listing(kPeerListing, docx), expected);
  }
}

}  // namespace
}  // namespace qm
