#include "editing/SectionsReport.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/PaperSizes.h"
#include "core/Units.h"
#include "core/text/Unicode.h"
#include "document/FieldPlaces.h"
#include "document/NumberFormats.h"
#include "document/Paragraph.h"
#include "document/Sections.h"

namespace qm {

namespace {

constexpr char16_t kSectionsNbsp = 0xA0;

constexpr std::array<const char*, kSectionsGroupCount> kSectionsGroupTitles{
    "Breaks",       "Page Settings",   "Column Settings",   "Page Numbering",
    "Line Numbers", "Headers/Footers", "Footnotes/Endnotes"};

constexpr std::array<const char*, 4> kSectionsBreakNames{
    "continuous section break", "next page section break", "even page section break",
    "odd page section break"};

// The order the headers and footers are described in.
constexpr std::array<int, kHeaderFooterSlots> kSectionsSlotOrder{
    kDefaultHeader, kDefaultFooter, kEvenHeader, kEvenFooter, kFirstHeader, kFirstFooter};

std::string SectionLinkText(int place) { return "Section " + std::to_string(place + 1); }

// A value in hundredths of a unit, as the shortest decimal that reads back.
std::string HundredthsText(std::int32_t hundredths) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, hundredths / 100.0);
  return std::string(text, result.ptr);
}

std::string NumberSample(int kind, bool pageNumbers) {
  std::string text;
  for (int i = 1; i <= 5 - (pageNumbers ? 0 : 1); ++i) {
    text += Utf16ToUtf8(pageNumbers ? FormatNumberAs(i, static_cast<std::uint8_t>(kind))
                                    : FormatNumber(i, kind)) +
            ", ";
  }
  return text + "...";
}

const char* SlotPagesName(int slot) {
  switch (slot) {
    case kEvenHeader:
    case kEvenFooter:
      return "Even";
    case kFirstHeader:
    case kFirstFooter:
      return "First";
    default:
      return "Odd";
  }
}

// "Odd Page header"
std::string SlotCaption(int slot) {
  return std::string(SlotPagesName(slot)) + " Page " + HeaderFooterWord(slot);
}

class TSectionsReportBuilder {
 public:
  TSectionsReportBuilder(TDoc& document, int place, const TSectionsReportOptions& options)
      : doc_(document),
        sections_(document.SectionsByStart),
        place_(place),
        s_(*document.SectionsByStart[static_cast<std::size_t>(place)]),
        p_(s_.pageSetup),
        options_(options) {}

  std::vector<TRevealElement> Build() {
    if (sections_.size() > 1) Group(0);
    for (int group = 1; group < kSectionsGroupCount; ++group) Group(group);
    Text("\r\r");
    return std::move(out_);
  }

 private:
  void Add(TRevealElement::TKind kind, std::int32_t number = 0) {
    TRevealElement e;
    e.kind = kind;
    e.number = number;
    out_.push_back(std::move(e));
  }
  void Text(std::string_view text) {
    if (text.empty()) return;
    if (!out_.empty() && out_.back().kind == TRevealElement::kText) {
      out_.back().text += Utf8ToUtf16(text);
      return;
    }
    TRevealElement e;
    e.text = Utf8ToUtf16(text);
    out_.push_back(std::move(e));
  }
  void Bold(std::string_view text) {
    Add(TRevealElement::kBold);
    Text(text);
    Add(TRevealElement::kBold);
  }
  void Dimmed(bool on) {
    TRevealElement e;
    e.kind = TRevealElement::kTextColor;
    e.color = on ? TRevealColor::kDimmed : TRevealColor::kDefault;
    out_.push_back(std::move(e));
  }
  void LinkStart(std::int32_t id) {
    TRevealElement start;
    start.kind = TRevealElement::kLinkStart;
    start.id = id;
    out_.push_back(std::move(start));
  }
  void Link(std::int32_t id, std::string_view text) {
    LinkStart(id);
    Text(text);
    Add(TRevealElement::kLinkEnd);
  }
  void SectionLink(int place) { Link(kSectionsLinkSection + place, SectionLinkText(place)); }
  // A link whose text is one glyph.
  void GlyphLink(std::int32_t id, TRevealElement::TKind glyph, bool on) {
    LinkStart(id);
    Add(glyph, on ? 1 : 0);
    Add(TRevealElement::kLinkEnd);
    Text(" ");
  }
  void CheckLink(std::int32_t id, bool on, std::string_view caption) {
    GlyphLink(id, TRevealElement::kCheck, on);
    Text(caption);
  }
  void Change(std::int32_t id) { Link(id, "Change..."); }

  const TSection& At(int place) const { return *sections_[static_cast<std::size_t>(place)]; }
  bool AfterContinuous() const {
    return place_ > 0 && At(place_ - 1).format.breakType == kBreakContinuous;
  }

  void Group(int group) {
    const bool expanded = (options_.expanded >> group & 1) != 0;
    if (!out_.empty()) {
      Text("\r");
      Add(TRevealElement::kRule);
      Text("\r");
    }
    GlyphLink(group, TRevealElement::kExpander, expanded);
    Add(TRevealElement::kBold);
    Link(group, kSectionsGroupTitles[static_cast<std::size_t>(group)]);
    if (expanded) Text(":");
    Add(TRevealElement::kBold);
    if (!expanded) return;
    Text("\r");
    switch (group) {
      case 0:
        Breaks();
        break;
      case 1:
        PageSettings();
        break;
      case 2:
        Columns();
        break;
      case 3:
        PageNumbering();
        break;
      case 4:
        LineNumbers();
        break;
      case 5:
        HeadersFooters();
        break;
      default:
        Notes();
        break;
    }
  }

  static std::string BreakName(std::int32_t type) {
    std::string name = kSectionsBreakNames[static_cast<std::size_t>(type & 3)];
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
  }

  void Breaks() {
    const std::string tail =
        " includes bottom-aligned footnotes on its last page. To avoid mixing footnotes from "
        "different sections on the same page, ";
    const std::string despite =
        " will start on a new page despite the fact that a continuous section break precedes it.";
    if (place_ > 0) {
      const TSection& previous = At(place_ - 1);
      Text("\r");
      Link(kSectionsLinkBreakBefore, BreakName(previous.format.breakType));
      Text(" before.");
      if (previous.layoutMarks & 1) {
        Text("\r\r");
        Bold("Note:");
        Text(" ");
        SectionLink(place_ - 1);
        Text(tail + SectionLinkText(place_) + despite);
      }
    }
    if (place_ + 1 < static_cast<int>(sections_.size())) {
      Text("\r");
      Link(kSectionsLinkBreakAfter, BreakName(s_.format.breakType));
      Text(" after.");
      if (s_.layoutMarks & 1) {
        Text("\r\r");
        Bold("Note:");
        Text(" " + SectionLinkText(place_) + tail);
        SectionLink(place_ + 1);
        Text(despite);
      }
    }
  }

  std::string Measure(std::int32_t twips) const {
    return HundredthsText(TwipsToUserUnits(twips, options_.unit)) + UnitName(options_.unit);
  }

  void PageSettings() {
    const int row = PaperSizeIndex(p_.pageWidth, p_.pageHeight);
    const std::string unit = UnitName(options_.unit);
    std::string paper;
    if (row == kCustomPaperRow) {
      paper = "custom, " + HundredthsText(TwipsToUserUnits(p_.pageWidth, options_.unit)) + " x " +
              HundredthsText(TwipsToUserUnits(p_.pageHeight, options_.unit)) + unit;
    } else {
      paper = PaperSizeName(row, p_.pageWidth > p_.pageHeight);
    }
    Text("Paper format: " + paper + ", " +
         (p_.landscape ? "landscape orientation" : "portrait orientation") + ". ");
    Change(kSectionsLinkPaper);
    Text("\r\rMargins: left " + Measure(p_.leftMargin) + ", top " + Measure(p_.topMargin) +
         ", right " + Measure(p_.rightMargin) + ", bottom " + Measure(p_.bottomMargin) +
         ", header " + Measure(p_.headerDistance) + ", footer " + Measure(p_.footerDistance) +
         ". ");
    Change(kSectionsLinkMargins);
    if (AfterContinuous()) {
      int governing = place_ - 1;
      while (governing > 0 && At(governing - 1).format.breakType == kBreakContinuous) --governing;
      const std::string n = SectionLinkText(place_);
      Text("\r\r");
      Bold("Note:");
      Text(" The above settings are those of " + n + ". Even so, the pages of " + n +
           " currently display with the margins and page format of ");
      SectionLink(governing);
      Text(". This is because " + n + " is separated from ");
      SectionLink(place_ - 1);
      Text(" by ");
      Bold("continuous");
      Text(" section break(s). If you want the " + n +
           " pages to display with their own individual settings, you need to change the type "
           "of section break separating " +
           n + " from ");
      SectionLink(place_ - 1);
      Text(".\r");
      Link(kSectionsLinkBreakBefore, "Click here to change break type.");
    }
    Text("\r\r");
    CheckLink(kSectionsLinkMirror, p_.mirrorMargins != 0,
              "Mirror margins in all the document sections");
  }

  void Columns() {
    const int count = ColumnCountOf(s_.format);
    if (count <= 1) {
      Text("1 column. ");
    } else {
      Text(std::to_string(count) + " columns; " +
           (s_.format.equalColumns ? "equal column width" : "columns can have different widths") +
           (s_.format.separatorLine == 1 ? "; line between columns" : "") + ". ");
    }
    Change(kSectionsLinkColumns);
  }

  void PageNumbering() {
    const std::string start =
        s_.pageNumberStart == kContinuePageNumbers
            ? std::string("numbering continues from previous section")
            : "numbering starts at " +
                  Utf16ToUtf8(FormatNumberAs(s_.pageNumberStart,
                                             static_cast<std::uint8_t>(s_.pageNumberFormat)));
    Text("Default number format: " + NumberSample(s_.pageNumberFormat, true) + "; " + start + ". ");
    Change(kSectionsLinkPageNumbering);
  }

  void LineNumbers() {
    if (p_.lineNumberCountBy <= 0) {
      Text("\rNo line numbers. ");
    } else {
      static constexpr std::array<const char*, 3> kRestarts{
          "restart numbering each page", "restart numbering each section", "continuous numbering"};
      const std::string distance = p_.lineNumberDistance == 0
                                       ? std::string("Auto")
                                       : FormatMeasure(p_.lineNumberDistance, options_.unit);
      Text("\rStart at: " + std::to_string(p_.lineNumberStart) + "; distance from text: " +
           distance + "; count by: " + std::to_string(p_.lineNumberCountBy) + "; " +
           kRestarts[static_cast<std::size_t>(std::clamp<int>(p_.lineNumberRestart, 0, 2))] + ". ");
    }
    Change(kSectionsLinkLineNumbers);
  }

  void ViewOrDelete(int base, std::string_view view) {
    Link(base + kHeaderFooterView, view);
    Text(" or ");
    Link(base + kHeaderFooterDelete, "Delete");
  }

  void SlotLine(int slot) {
    const int base = kSectionsLinkHeaderFooter + 4 * slot;
    const std::string name = SlotCaption(slot);
    const std::string n = SectionLinkText(place_);
    const std::u16string viewEdit = u"View" + std::u16string(1, kSectionsNbsp) + u"/" +
                                    std::u16string(1, kSectionsNbsp) + u"Edit";
    if (const TField* own = s_.HeaderFooter(slot)) {
      if (IsBlankHeaderFooter(doc_, *own)) {
        if (place_ == 0) {
          Text("No own " + name + ". ");
          Link(base + kHeaderFooterCreate, "Create");
        } else {
          Text("Blank " + name + ". ");
          Link(base + kHeaderFooterView, Utf16ToUtf8(viewEdit));
          Text(" or ");
          Link(base + kHeaderFooterDelete, "Delete");
        }
        return;
      }
      Text(name + ". ");
      ViewOrDelete(base, Utf16ToUtf8(viewEdit));
      if (options_.shownOnSomePage && !options_.shownOnSomePage(*own)) {
        Text("\r");
        Dimmed(true);
        Bold("Note:");
        Text(std::string(" currently, none of the document pages use this ") +
             HeaderFooterWord(slot) + ".");
        Dimmed(false);
      }
      return;
    }
    const int found = InheritedHeaderFooterPlace(doc_, place_, slot);
    if (found < 0 || (found == 0 && IsBlankHeaderFooter(doc_, *At(0).HeaderFooter(slot)))) {
      Text("No own " + name + ". ");
      Link(base + kHeaderFooterCreate, "Create");
      return;
    }
    const bool first = slot == kFirstHeader || slot == kFirstFooter;
    Text(n + " has no defined individual " + name + ". The " + SlotPagesName(slot) +
         (first ? " page of " + n + " is" : " pages of " + n + " are") + " currently using the " +
         name + " of ");
    SectionLink(found);
    Text(". ");
    Link(base + kHeaderFooterCreateOwn, "Create own " + name + " for " + n);
    Text(".");
  }

  void HeadersFooters() {
    const std::string n = SectionLinkText(place_);
    if (!AfterContinuous()) {
      bool firstLine = true;
      for (const int slot : kSectionsSlotOrder) {
        if (!firstLine) Text("\r");
        firstLine = false;
        SlotLine(slot);
      }
      Text("\r\r");
      CheckLink(kSectionsLinkFirstPage, p_.titlePage != 0,
                "Different header and footer on the first page of " + n);
    } else {
      Text("\rThe document pages of " + n +
           " use headers and footers of previous section because " + n +
           " is separated from previous section by a ");
      Bold("Continuous");
      Text(" Section Break.");
      bool own = false;
      for (const TField* object : s_.headersFooters) own = own || object != nullptr;
      if (own) {
        Text(" But " + n +
             " still has its own headers/footers that aren't used by any of the document "
             "pages:\r");
        for (const int slot : kSectionsSlotOrder) {
          if (!s_.HeaderFooter(slot)) continue;
          Text("\r" + SlotCaption(slot) + ". ");
          ViewOrDelete(kSectionsLinkHeaderFooter + 4 * slot, "View");
        }
      }
    }
    Text("\r\r");
    CheckLink(kSectionsLinkOddEven, p_.facingPages != 0,
              "Different headers/footers on odd and even pages in all the document sections");
  }

  void Notes() {
    const TNoteOptions& foot = s_.footnoteOptions;
    const TNoteOptions& end = s_.endnoteOptions;
    static constexpr std::array<const char*, 3> kFootRestarts{
        "numbering continues from previous section", "numbering restarts with each new section",
        "numbering restarts on each new page"};
    Text(std::string("Footnote location: ") +
         (foot.position == kNotesBottomOfPage ? "bottom of page" : "below text") +
         "; number format: " + NumberSample(foot.numberingStyle, false) +
         "; footnote numbering starts at: " +
         Utf16ToUtf8(FormatNumber(foot.startNumber, foot.numberingStyle)) + "; " +
         kFootRestarts[static_cast<std::size_t>(std::clamp<int>(foot.restart, 0, 2))] + ". ");
    Change(kSectionsLinkFootnotes);
    Text(std::string("\r\rEndnote location: ") +
         (end.position == kNotesEndOfDocument ? "end of document" : "end of section") +
         "; number format: " + NumberSample(end.numberingStyle, false) +
         "; endnote numbering starts at: " +
         Utf16ToUtf8(FormatNumber(end.startNumber, end.numberingStyle)) + "; " +
         (end.restart == kNotesRestartEachSection ? "numbering restarts with each new section"
                                                  : "numbering continues from previous section") +
         ". ");
    Change(kSectionsLinkEndnotes);
    Text("\r\r");
    CheckLink(kSectionsLinkSuppressEndnotes, p_.suppressEndnotes != 0, "Suppress endnotes");
    Text("\r\r");
    CheckLink(kSectionsLinkFootnoteSeparators, (doc_.NoteSeparators & 1) != 0,
              "Footnote separators in all the document sections");
    Text("\r\r");
    CheckLink(kSectionsLinkEndnoteSeparators, (doc_.NoteSeparators & 2) != 0,
              "Endnote separators in all the document sections");
  }

  TDoc& doc_;
  const std::vector<TSection*>& sections_;
  int place_;
  const TSection& s_;
  const TPageParams& p_;
  const TSectionsReportOptions& options_;
  std::vector<TRevealElement> out_;
};

}  // namespace

int HighlightedSectionPlace(TDoc& document) {
  const TObjectRef ref = document.Extras.sectionsHighlighted;
  if (!ref) return -1;
  document.UpdateSectionBounds();
  const auto& sections = document.SectionsByStart;
  for (std::size_t i = 0; i < sections.size(); ++i)
    if (sections[i]->Ref() == ref) return static_cast<int>(i);
  return -1;
}

void HighlightSectionPlace(TDoc& document, int place) {
  document.UpdateSectionBounds();
  const auto& sections = document.SectionsByStart;
  document.Extras.sectionsHighlighted = place >= 0 && place < static_cast<int>(sections.size())
                                            ? sections[static_cast<std::size_t>(place)]->Ref()
                                            : 0;
}

const char* HeaderFooterWord(int slot) {
  return slot == kEvenFooter || slot == kDefaultFooter || slot == kFirstFooter ? "footer"
                                                                               : "header";
}

int InheritedHeaderFooterPlace(const TDoc& document, int place, int slot) {
  for (int k = place - 1; k >= 0; --k)
    if (document.SectionsByStart[static_cast<std::size_t>(k)]->HeaderFooter(slot)) return k;
  return -1;
}

bool IsBlankHeaderFooter(const TDoc& document, const TField& object) {
  return object.start.paragraph == object.end.paragraph &&
         document.Par(object.start.paragraph).length <= 1;
}

std::vector<TRevealElement> BuildSectionsReport(TDoc& document, int place,
                                                const TSectionsReportOptions& options) {
  document.UpdateSectionBounds();
  RefreshObjectPlaces(document);
  if (place < 0 || place >= static_cast<int>(document.SectionsByStart.size())) return {};
  return TSectionsReportBuilder(document, place, options).Build();
}

std::string SectionsReportText(const std::vector<TRevealElement>& elements) {
  TRevealReport report;
  report.elements = elements;
  return RevealReportText(report);
}

}  // namespace qm
