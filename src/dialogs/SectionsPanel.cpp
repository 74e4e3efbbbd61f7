/*
 * Lists the active document's sections, describes the highlighted one in a report with links, and
 * turns clicks on those links into edits. UpdateFromDoc is the hub: it reads the highlighted place
 * from the document, or adopts the section the user works in, then refreshes list and report. Row
 * choices and link clicks change the document or the expansion bits first and then call it again,
 * while filling_ keeps signals raised by the refresh from passing as the user's. A place is a
 * zero-based index into SectionsByStart. Scroll positions are kept with the document, so switching
 * documents brings back each one's own view.
 */
#include "dialogs/SectionsPanel.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "dialogs/ColumnsDialog.h"
#include "dialogs/LineNumbersDialog.h"
#include "dialogs/PageSettingsDialog.h"
#include "dialogs/RevealPanel.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/FragmentHighlight.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/SectionLinks.h"
#include "editing/SectionsReport.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/ViewCommands.h"
#include "ui/controls/HyperBox.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/MenuBuilder.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {

namespace {

Q_LOGGING_CATEGORY(lcSectionsPanel, "quilmere.window", QtInfoMsg)

constexpr int kSectionsMargin = 4;
constexpr std::int32_t kSectionsCmdColumns = 15600;
constexpr std::int32_t kSectionsCmdGoToSection = 15660;
constexpr std::int32_t kSectionsCmdGoToSectionStart = 15675;
constexpr std::int32_t kSectionsCmdPageNumberFormat = 15700;
constexpr std::int32_t kSectionsCmdExpandAll = 6590;
constexpr std::int32_t kSectionsCmdHideWhiteSpace = 8110;
constexpr std::int32_t kSectionsCmdCollapseAll = 6591;
constexpr int kSectionsMarginsTab = 0;
constexpr int kSectionsPaperTab = 1;

// The groups' expansion lives as long as the program runs, for every
// document alike.
struct TSectionsPanelBits {
  // One bit per group, numbered by the group's link id: a click on id 2 flips the value 4.
  std::uint8_t expanded = 0;
};
TSectionsPanelBits& SectionsPanelBits() { return ProgramState().Part<TSectionsPanelBits>(); }

TDoc* SectionsDocument() { return CommandContext().ActiveDocument(); }

// The section the user works in: the one whose header or footer is edited,
// else the one selection or caret lies in; -1 when the selection spans
// several.
int CurrentSectionPlace(TDoc& document) {
  // SectionsByStart is searched at the end, so it must be brought up to date first.
  document.UpdateSectionBounds();
  const TSection* section = nullptr;
  // A header or footer belongs to the page it is edited on, so the layout tells the section.
  // Without a layout or a page, the selection and then the caret decide.
  if (document.EditedHeaderFooter && document.LayoutState && document.EditedPage != kNone) {
    section = document.LayoutState->PageSection(document.EditedPage);
  } else if (HasSelection(document)) {
    const std::vector<TSection*> touched = document.SectionsOfFragment(&document.Selection, {});
    if (touched.size() != 1) return -1;
    section = touched.front();
  } else if (document.StoryOfPar(document.Caret.paragraph) == kStoryMain) {
    section = &document.SectionOfPar(document.Caret.paragraph);
  }
  const auto& sections = document.SectionsByStart;
  const auto at = std::find(sections.begin(), sections.end(), section);
  // A caret outside the main story, with no selection, leaves section null; it is not found, and
  // the result is -1.
  return at == sections.end() ? -1 : static_cast<int>(at - sections.begin());
}

void FocusSectionsDocument(TDoc& document) {
  if (IDocWindow* window = WindowOf(document)) window->BringToFront();
}

}  // namespace

TSectionsPanel::TSectionsPanel(QWidget* host)
    : TSidePanel(host),
      sectionsLabel_(new QLabel(QStringLiteral("Sections:"), this)),
      list_(new QListWidget(this)),
      propertiesLabel_(new QLabel(QStringLiteral("Section properties:"), this)),
      properties_(new THyperBox(this)) {
  if (host) {
    // The host's events pass through eventFilter below, which hands them to the base class.
    host->installEventFilter(this);
    setGeometry(host->rect());
  }
  list_->setUniformItemSizes(true);
  // Scrolling by item makes the scroll bar's value a row number, which is what sectionsTopRow
  // stores and UpdateFromDoc passes to item().
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list_->setMouseTracking(true);
  // Mouse events of a list arrive at its viewport, so the hover filter has to sit there. Mouse
  // tracking makes moves arrive without a pressed button.
  list_->viewport()->installEventFilter(this);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { RowChosen(row); });
  // Each document keeps the row its list was scrolled to.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int top) {
    TDoc* document = SectionsDocument();
    // While the list is being refilled its scroll bar may jump; taking that value would lose the
    // row the user had scrolled to.
    if (document && !filling_) document->Extras.sectionsTopRow = top;
  });
  connect(list_, &QListWidget::itemClicked, this, [] { CommandContext().RequestUiUpdate(); });
  connect(list_, &QListWidget::itemDoubleClicked, this,
          [] { ExecuteCommand(kSectionsCmdGoToSectionStart); });
  properties_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(properties_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ContextMenu(at); });
  properties_->onLinkClick = [this](const THyperBoxHLink& link, QPoint, bool) {
    ClickLink(link.id);
  };
  properties_->onLinkHint = [this](std::u16string& hint, std::int32_t id, std::int32_t) {
    hint = LinkHint(id);
  };
  // Group headings, the ids from the mirror link to the endnote separators, and the first-page and
  // odd-even links keep the arrow; other links show the hand. The range tests depend on the order
  // in which the link ids are numbered.
  properties_->onGetCursor = [](std::int32_t id) {
    const bool arrow = id <= kSectionsLinkGroupLast ||
                       (id >= kSectionsLinkMirror && id <= kSectionsLinkEndnoteSeparators) ||
                       id == kSectionsLinkFirstPage || id == kSectionsLinkOddEven;
    return QCursor(arrow ? Qt::ArrowCursor : Qt::PointingHandCursor);
  };
  ApplyColors();
  // The layout comes before the first fill, because UpdateFromDoc sets the report only in a box
  // that has some width.
  LayOut();
  UpdateFromDoc();
}

TSectionsPanel::~TSectionsPanel() = default;

void TSectionsPanel::ApplyColors() {
  const TInterfaceColors& colours = InterfaceColors();
  for (QLabel* label : {sectionsLabel_, propertiesLabel_}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, platform::ToQColor(colours.panelText));
    label->setPalette(palette);
  }
  properties_->ApplyDefaultLook();
  properties_->update();
}

// Leaves state untouched when there is no document or no highlighted section. In a document with
// one section, that section is both first and last.
void TSectionsPanel::AddState(TPanelsState& state) const {
  TDoc* document = SectionsDocument();
  if (!document) return;
  const int place = HighlightedSectionPlace(*document);
  if (place < 0) return;
  state.sectionHighlighted = true;
  state.highlightedSection = place;
  state.highlightedSectionIsFirst = place == 0;
  state.highlightedSectionIsLast = place + 1 == static_cast<int>(document->SectionsByStart.size());
}

void TSectionsPanel::resizeEvent(QResizeEvent*) {
  if (SectionsDocument()) {
    LayOut();
  } else {
    // Without a document the layout is put off; UpdateFromDoc carries it out once there is one to
    // show.
    layoutPending_ = true;
  }
}

// The list takes 40 % of the height, at most 100 pixels; the description a
// whole number of its lines below it.
void TSectionsPanel::LayOut() {
  layoutPending_ = false;
  const int width = std::max(0, this->width() - 2 * kSectionsMargin);
  int top = kSectionsMargin;
  const int labelHeight = sectionsLabel_->sizeHint().height();
  sectionsLabel_->setGeometry(kSectionsMargin, top, width, labelHeight);
  top += labelHeight + 2;
  // A panel 200 pixels high gives the list 80; one 400 high would give 160, which is cut to 100.
  const int listHeight = std::min(100, height() * 40 / 100);
  list_->setGeometry(kSectionsMargin, top, width, listHeight);
  top += listHeight + kSectionsMargin;
  propertiesLabel_->setGeometry(kSectionsMargin, top, width, labelHeight);
  top += labelHeight + 2;
  const int border = properties_->BorderWidth();
  // Falls back to the panel's font while the box has no line height yet, and never goes below 1,
  // as the next line divides by it.
  const int lineHeight = std::max(
      1, properties_->LineHeight() > 0 ? properties_->LineHeight() : fontMetrics().height());
  // Rounds down so that no line is cut in half: with 128 pixels left inside the borders and lines
  // of 15, the box shows 8 lines, 120 pixels plus borders. A panel that is too low still gets one
  // line.
  const int lines = std::max(1, (height() - top - kSectionsMargin - 2 * border) / lineHeight);
  properties_->setGeometry(kSectionsMargin, top, width, lines * lineHeight + 2 * border);
  TDoc* document = SectionsDocument();
  // The pointer lets the box work with the top line kept in the document, so the report's scroll
  // position survives a new layout.
  properties_->Layout(0, document ? &document->Extras.sectionsTopLine : nullptr);
}

void TSectionsPanel::UpdateFromDoc() {
  TDoc* document = SectionsDocument();
  // Stops a refresh from starting inside another one.
  if (filling_) return;
  if (!document) {
    shownDocument_ = nullptr;
    shown_.clear();
    list_->clear();
    properties_->SetText({});
    properties_->Layout();
    properties_->update();
    return;
  }
  // While a fragment is being shown in the document, as during a hover preview, the panel stays as
  // it is. RowChosen therefore ends the preview before it calls this.
  if (ViewOf(*document).FragmentShow.state != 0) return;
  // Set after the early returns and cleared near the end. A return added in between would leave it
  // set and block later refreshes.
  filling_ = true;
  document->UpdateSectionBounds();
  const int count = static_cast<int>(document->SectionsByStart.size());
  int place = HighlightedSectionPlace(*document);
  // A highlight already set wins over the caret. Only without one does the panel adopt the current
  // section and store it as the highlight.
  if (place < 0) {
    place = CurrentSectionPlace(*document);
    if (place >= 0) {
      HighlightSectionPlace(*document, place);
      // Scrolls just far enough to show the adopted row: with 5 rows visible from row 0, place 7
      // gives a top row of 7 - 5 + 1 = 3, so rows 3 to 7 show. topRow is a reference, so the
      // result is stored in the document.
      const int visible = std::max(1, list_->viewport()->height() / std::max(1, PanelItemHeight()));
      int& topRow = document->Extras.sectionsTopRow;
      if (place < topRow) topRow = place;
      if (place >= topRow + visible) topRow = place - visible + 1;
    }
  }
  {
    // Silences the list, so that selecting the row does not call RowChosen. The scroll bar is an
    // object of its own and still signals; filling_ covers that.
    const QSignalBlocker blocker(list_);
    // The row texts depend on nothing but their number, so the same document with the same count
    // keeps its items.
    if (list_->count() != count || shownDocument_ != document) {
      list_->clear();
      for (int i = 0; i < count; ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("Section %1").arg(i + 1), list_);
        item->setSizeHint(QSize(0, PanelItemHeight()));
      }
    }
    if (list_->currentRow() != place) list_->setCurrentRow(place);
    // item() returns null for a stored row past the end, and the list then keeps its scroll
    // position.
    if (QListWidgetItem* top = list_->item(document->Extras.sectionsTopRow))
      list_->scrollToItem(top, QAbstractItemView::PositionAtTop);
  }
  TSectionsReportOptions options;
  options.expanded = SectionsPanelBits().expanded;
  options.unit = GetConfigMan().Options().general.measurementUnit;
  // Whether an object shows on some page can be asked only in a view that has pages; otherwise the
  // callback stays unset.
  if (ShowsPages(*document)) {
    options.shownOnSomePage = [document](const TField& object) {
      return FirstPageShowing(*document, object) != kNone;
    };
  }
  if (place >= 0) {
    shown_ = BuildSectionsReport(*document, place, options);
  } else {
    shown_.clear();
    // The colour is an element of its own and comes first, so that the text after it is dimmed.
    TRevealElement dim;
    dim.kind = TRevealElement::kTextColor;
    dim.color = TRevealColor::kDimmed;
    shown_.push_back(dim);
    TRevealElement text;
    text.text = u"<No section selected>";
    shown_.push_back(text);
  }
  const std::u16string markup = RevealMarkup(shown_);
  // Unchanged text is not laid out again. A change of document counts even if the text is the
  // same, because the other document has its own top line.
  if (properties_->width() > 0 && (markup != properties_->Text() || shownDocument_ != document)) {
    properties_->SetText(markup);
    properties_->Layout(0, &document->Extras.sectionsTopLine);
    properties_->update();
  }
  shownDocument_ = document;
  // By now a document is shown, so a layout put off by resizeEvent can take place.
  if (layoutPending_) LayOut();
  filling_ = false;
  if (lcSectionsPanel().isDebugEnabled() && isVisible() && !logPending_) {
    logPending_ = true;
    // Logging waits for the event loop, and logPending_ folds several refreshes into one log
    // entry. With this as the context object, the call is dropped if the panel is destroyed first.
    QTimer::singleShot(0, this, [this] {
      logPending_ = false;
      if (isVisible()) LogShown();
    });
  }
}

// Resting the mouse on a section shows its text in the document, while the
// option asks for it and nothing else holds the mouse or the document.
bool TSectionsPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      HoverRow(list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row());
    } else if (event->type() == QEvent::Leave) {
      // Leaving the list counts as resting on no row, which ends the preview.
      HoverRow(-1);
    }
    // The event is only watched; returning false lets the list handle it as usual.
    return false;
  }
  return TSidePanel::eventFilter(watched, event);
}

void TSectionsPanel::HoverRow(int row) {
  TDoc* document = SectionsDocument();
  if (!document) return;
  const bool previews =
      (static_cast<std::uint32_t>(GetConfigMan().Options().view.flags) & kViewHoverPreviews) != 0;
  document->UpdateSectionBounds();
  if (row >= 0 && row < static_cast<int>(document->SectionsByStart.size()) && previews &&
      QApplication::activeWindow() && list_->isEnabled() && !document->EditedHeaderFooter &&
      !QWidget::mouseGrabber()) {
    const TDocRange range =
        WholeSectionRange(*document, *document->SectionsByStart[static_cast<std::size_t>(row)]);
    ShowFragment(*document, nullptr, &range, false);
    hovering_ = true;
    return;
  }
  // hovering_ records that the preview was started here, so a fragment shown by something else is
  // not ended.
  if (hovering_ && ViewOf(*document).FragmentShow.state != 0) EndShowFragment(*document);
  hovering_ = false;
}

void TSectionsPanel::RowChosen(int row) {
  TDoc* document = SectionsDocument();
  if (!document || filling_ || row < 0) return;
  // Choosing the highlighted row again changes nothing and skips the refresh.
  if (HighlightedSectionPlace(*document) == row) return;
  // The highlight is stored before the refresh, because UpdateFromDoc takes the row to show from
  // the document.
  HighlightSectionPlace(*document, row);
  if (ViewOf(*document).FragmentShow.state != 0) EndShowFragment(*document);
  hovering_ = false;
  CommandContext().RequestUiUpdate();
  UpdateFromDoc();
}

void TSectionsPanel::ExpandAll(bool expand) {
  // 0x7F sets bits 0 to 6 and so opens the groups with those link ids; 0 closes them.
  SectionsPanelBits().expanded = expand ? 0x7F : 0;
  UpdateFromDoc();
}

void TSectionsPanel::ContextMenu(QPoint at) {
  QMenu menu(this);
  BuildMenu(menu, "HYPERBOX");
  QAction* chosen = menu.exec(properties_->mapToGlobal(at));
  // The cast gives null both when the menu is dismissed and when the chosen action is not a
  // command.
  const auto* item = dynamic_cast<const TCommandAction*>(chosen);
  if (!item) return;
  if (item->Command() == kSectionsCmdExpandAll || item->Command() == kSectionsCmdCollapseAll)
    ExpandAll(item->Command() == kSectionsCmdExpandAll);
}

// The caret goes onto the break, so that the menu's commands act on it.
void TSectionsPanel::ShowBreakMenu(std::int32_t id) {
  TDoc* document = SectionsDocument();
  if (!document) return;
  const int place = HighlightedSectionPlace(*document);
  // A break belongs to the section it ends. With place 2 highlighted, the break before it ends
  // section 1 and the one after it ends section 2.
  const int ending = id == kSectionsLinkBreakBefore ? place - 1 : place;
  // There is no break before the first section or after the last: in a document of three, place 2
  // gives 2 + 1 >= 3 for the break after it, and no menu opens.
  if (ending < 0 || ending + 1 >= static_cast<int>(document->SectionsByStart.size())) return;
  // Header and footer editing is left first, since the caret is about to go into the section's own
  // text.
  if (document->EditedHeaderFooter) ToggleHeaderFooter(*document, nullptr, 0, nullptr);
  const TSection& section = *document->SectionsByStart[static_cast<std::size_t>(ending)];
  const std::int32_t last = section.lastPar;
  // The break is at the last character of the section's last paragraph; max keeps the offset at 0
  // if that paragraph has no length.
  SetCaret(*document, MakePos(last, std::max(0, document->Par(last).length - 1)),
           kCaretCollapseSelection | kCaretStampTime);
  if (id == kSectionsLinkBreakBefore) ScrollToCaret(*document, kScrollOrdinary);
  // Sets the highlight back to the user's section, as the caret may now be in the one before it.
  HighlightSectionPlace(*document, place);
  QMenu menu(this);
  BuildMenu(menu, "SECTBREAK");
  HookBuiltMenu(menu, false);
  // The menu opens at the mouse but one line lower, so that it does not cover the clicked link.
  const QPoint at = properties_->mapFromGlobal(QCursor::pos());
  menu.exec(properties_->mapToGlobal(QPoint(at.x(), at.y() + properties_->LineHeight())));
}

void TSectionsPanel::EditPageSetup(TDoc& document, int place, std::int32_t id) {
  // A copy, so the form's starting values do not hang on the section that is changed afterwards.
  const TPageParams page = document.SectionsByStart[static_cast<std::size_t>(place)]->pageSetup;
  TPageFormatForm form(&document, page, TPageScopeLimit::kThisSection, window());
  form.Tabs().setCurrentIndex(id == kSectionsLinkPaper ? kSectionsPaperTab : kSectionsMarginsTab);
  if (form.exec() != kModalOK) return;
  ApplyPageSetupToSection(document, place, form.Page());
}

void TSectionsPanel::EditLineNumbers(TDoc& document, int place) {
  const TPageParams& page = document.SectionsByStart[static_cast<std::size_t>(place)]->pageSetup;
  TLineNumbering numbering = LineNumberingOf(page);
  if (!ExecLineNumbersDialog(numbering)) return;
  // Starts cleared and receives the line numbering alone, so the section's other page settings are
  // not part of the change that is applied.
  TPageParams change;
  ClearPageParams(change);
  SetLineNumbering(change, numbering);
  ApplyPageSetupToSection(document, place, change);
}

void TSectionsPanel::ClickLink(std::int32_t id) {
  TDoc* document = SectionsDocument();
  if (!document) return;
  // Groups open and close before the read-only test, because that changes the panel's view and not
  // the document.
  if (id <= kSectionsLinkGroupLast) {
    SectionsPanelBits().expanded ^= static_cast<std::uint8_t>(1u << id);
    CommandContext().RequestUiUpdate();
    UpdateFromDoc();
    return;
  }
  if (document->WarnIfReadOnly()) return;
  const int place = HighlightedSectionPlace(*document);
  // Section links have the highest ids, with no upper limit, so they are tested first. They also
  // work with no section highlighted: the base id plus 2 highlights place 2, which the list calls
  // Section 3.
  if (id >= kSectionsLinkSection) {
    HighlightSectionPlace(*document, id - kSectionsLinkSection);
  } else if (place < 0) {
    return;
  } else if (id == kSectionsLinkBreakBefore || id == kSectionsLinkBreakAfter) {
    ShowBreakMenu(id);
  } else if (id == kSectionsLinkFootnoteSeparators || id == kSectionsLinkEndnoteSeparators) {
    FlipNoteSeparator(*document, id);
  } else if (id >= kSectionsLinkHeaderFooter && id <= kSectionsLinkHeaderFooterLast) {
    // The offset packs two numbers, four actions for each kind of header or footer: offset 6 is
    // kind 1 with action 2. LinkHint unpacks it the same way.
    const int offset = id - kSectionsLinkHeaderFooter;
    RunHeaderFooterLink(*document, place, offset / 4, offset % 4);
    // The header or footer being edited must not hide behind hidden white
    // space.
    const auto viewFlags = static_cast<std::uint32_t>(GetConfigMan().Options().view.flags);
    if (document->EditedHeaderFooter && (viewFlags & kViewHideWhiteSpace) != 0)
      ExecuteCommand(kSectionsCmdHideWhiteSpace);
    // Restores the highlight, as the action may have moved the user to another section.
    HighlightSectionPlace(*document, place);
  } else {
    // The dialogs and page flags act on the section the caret is in.
    ExecuteCommand(kSectionsCmdGoToSection);
    switch (id) {
      case kSectionsLinkColumns:
        ExecuteCommand(kSectionsCmdColumns);
        break;
      case kSectionsLinkPaper:
      case kSectionsLinkMargins:
        EditPageSetup(*document, place, id);
        break;
      case kSectionsLinkMirror:
      case kSectionsLinkSuppressEndnotes:
      case kSectionsLinkFirstPage:
      case kSectionsLinkOddEven:
        FlipSectionPageFlag(*document, place, id);
        break;
      case kSectionsLinkPageNumbering:
        ExecuteCommand(kSectionsCmdPageNumberFormat);
        break;
      case kSectionsLinkLineNumbers:
        EditLineNumbers(*document, place);
        break;
      case kSectionsLinkFootnotes:
      case kSectionsLinkEndnotes: {
        const auto& notes = ObjectDialogs().notes;
        Check(static_cast<bool>(notes), "note options without their dialog");
        // The call below has no parameter for the kind of note, so the choice is left in the
        // settings before the dialog opens.
        GetConfigMan().Options().general.noteKindEndnote = id == kSectionsLinkEndnotes;
        notes(*document, true);
        break;
      }
      default:
        break;
    }
  }
  CommandContext().RequestUiUpdate();
  UpdateFromDoc();
  // Comes last, so that the user can go on typing in the document after a click in the panel.
  FocusSectionsDocument(*document);
}

// Links without a hint, such as groups and on-off flags, fall through the tests and give an empty
// string.
std::u16string TSectionsPanel::LinkHint(std::int32_t id) const {
  std::string hint;
  if (id == kSectionsLinkBreakBefore || id == kSectionsLinkBreakAfter) {
    hint = "Click to change break type";
  } else if (id == kSectionsLinkColumns) {
    hint = "Click to change column settings of highlighted section";
  } else if (id == kSectionsLinkPaper) {
    hint = "Click to change paper format of highlighted section";
  } else if (id == kSectionsLinkMargins) {
    hint = "Click to change page margins of highlighted section";
  } else if (id == kSectionsLinkPageNumbering) {
    hint = "Click to change page numbering options of highlighted section";
  } else if (id == kSectionsLinkLineNumbers) {
    hint = "Click to change line numbering options of highlighted section";
  } else if (id >= kSectionsLinkHeaderFooter && id <= kSectionsLinkHeaderFooterLast) {
    const int offset = id - kSectionsLinkHeaderFooter;
    const std::string word = HeaderFooterWord(offset / 4);
    // Indexed by the action number, so the order must match the actions RunHeaderFooterLink takes.
    // An entry without %s would make replace throw, because find would return npos. Offset 5 gives
    // action 1, to view, for kind 1.
    static constexpr const char* kActions[] = {
        "Click to create %s for highlighted section", "Click to view %s",
        "Click to create own %s for highlighted section", "Click to delete %s"};
    hint = kActions[offset % 4];
    hint.replace(hint.find("%s"), 2, word);
  } else if (id == kSectionsLinkFootnotes || id == kSectionsLinkEndnotes) {
    hint = "Click to change the footnote/endnote options";
  } else if (id >= kSectionsLinkSection) {
    hint = "Click to highlight Section " + std::to_string(id - kSectionsLinkSection + 1);
  }
  return Utf8ToUtf16(hint);
}

// What the program tests read: the description and where each visible link
// and list row is.
void TSectionsPanel::LogShown() {
  qCDebug(lcSectionsPanel).noquote()
      << "sections panel text:"
      << QString::fromStdString(SectionsReportText(shown_)).replace('\n', QStringLiteral(" / "));
  for (int row = 0; row < list_->count(); ++row) {
    const QRect rect = list_->visualItemRect(list_->item(row));
    // Rows scrolled out of sight are skipped, as their positions could not be clicked.
    if (!rect.isValid() || !list_->viewport()->rect().intersects(rect)) continue;
    const QPoint at = list_->viewport()->mapTo(window(), rect.center());
    qCDebug(lcSectionsPanel).noquote()
        << "sections panel row" << row << "at" << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
  }
  std::vector<std::int32_t> logged;
  const int lineHeight = std::max(1, properties_->LineHeight());
  // Probes the middle of each text line every 3 pixels and logs a link id at its first hit. The
  // logged point lies 2 pixels further right, away from the link's edge, in coordinates of the
  // window.
  for (int y = properties_->TopMargin() + lineHeight / 2; y < properties_->height();
       y += lineHeight) {
    for (int x = 0; x < properties_->width(); x += 3) {
      const THyperBoxHLink* link = properties_->LinkAtPoint(QPoint(x, y));
      if (!link || std::find(logged.begin(), logged.end(), link->id) != logged.end()) continue;
      logged.push_back(link->id);
      const QPoint at = properties_->mapTo(window(), QPoint(x + 2, y));
      qCDebug(lcSectionsPanel).noquote() << "sections panel link" << link->id << "at"
                                         << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
    }
  }
}

TSectionsPanel* SectionsPanel() {
  // Null while the panel has not been made; looking it up here does not create it.
  return dynamic_cast<TSectionsPanel*>(ExistingBoardPanel(kPanelSections));
}

void InstallSectionsPanel() {
  // Registers a maker only; the panel itself is built when the board calls it with a host.
  SetBoardPanelMaker(kPanelSections,
                     [](QWidget* host) -> TSidePanel* { return new TSectionsPanel(host); });
}

}  // namespace qm
