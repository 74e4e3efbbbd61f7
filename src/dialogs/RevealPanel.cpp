/*
 * Shows the formatting report of the active document in a side board and sends clicks on its links
 * back to that document. UpdateFromDoc is the centre: it reads the options, builds the report,
 * turns its elements into hyper-box markup and refills the box if the markup or the document
 * differs. Clicks, scope choices and the context menu change the document or the settings first
 * and then call it again. The report last built stays in shown_, and link numbers count into its
 * fragments, so hints, clicks and hover highlights must use that one.
 */
#include "dialogs/RevealPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

#include "core/settings/ConfigMan.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "dialogs/RevealLinks.h"
#include "document/Document.h"
#include "editing/FragmentHighlight.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/ControlBoardState.h"
#include "ui/commands/ViewCommands.h"
#include "ui/controls/HyperBox.h"
#include "ui/controls/HyperMarkup.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"
#include "ui/windows/ControlBoard.h"
#include "ui/windows/DocumentWindow.h"

namespace qm {

namespace {

// The threshold is info, so the debug lines of LogReport stay off until a logging rule turns them
// on.
Q_LOGGING_CATEGORY(lcRevealPanel, "quilmere.window", QtInfoMsg)

constexpr int kRevealMargin = 4;
constexpr std::int32_t kCmdCompareFormatting = 17005;

// Looked up anew at each use, because the active document can change between two events. Null
// means none is open, and callers must check for it.
TDoc* RevealDocument() { return CommandContext().ActiveDocument(); }

// A state other than zero means a fragment is highlighted in the document at this moment.
bool RevealHighlightShown(TDoc& document) { return ViewOf(document).FragmentShow.state != 0; }

// Document text in markup: every code but the line end becomes a blank.
void AppendSafe(std::u16string& markup, const std::u16string& text) {
  // A code inside document text would be read by the box as markup. One blank for each code keeps
  // the length of the text.
  for (const char16_t c : text)
    markup += c >= 1 && c <= hb::kLastCode && c != hb::kLineEnd ? u' ' : c;
}

// The default colour is the code written twice with no number between. The other colours go into
// the markup as their present values, so after a change of interface colours the markup differs
// and the next UpdateFromDoc refills the box.
std::u16string ColorMarkup(char16_t code, TRevealColor color) {
  const TInterfaceColors& colours = InterfaceColors();
  switch (color) {
    case TRevealColor::kDefault: return {code, code};
    case TRevealColor::kDimmed: return MarkupNumber(code, colours.greyText);
    case TRevealColor::kWarning: return MarkupNumber(code, colours.warningText);
    case TRevealColor::kHeaderBand: return MarkupNumber(code, ControlBoardHeaderColor());
    case TRevealColor::kPanelBand: return MarkupNumber(code, CommandBarMetrics().barColor);
  }
  // Reached only by a value outside the enumeration, which is treated as the default colour.
  return {code, code};
}

}  // namespace

// The child widgets get the panel as their parent, so Qt deletes them with it and the destructor
// has nothing to do.
TRevealPanel::TRevealPanel(QWidget* host)
    : TSidePanel(host),
      title_(new QLabel(QStringLiteral("Reveal formatting"), this)),
      scope_(new QComboBox(this)),
      compareTitle_(new QLabel(QStringLiteral("Comparing formatting:"), this)),
      report_(new THyperBox(this)) {
  // With a host the panel takes its whole area at once, and the event filter lets it see the
  // host's events before the host does.
  if (host) {
    host->installEventFilter(this);
    setGeometry(host->rect());
  }
  QFont bold = compareTitle_->font();
  bold.setBold(true);
  compareTitle_->setFont(bold);
  compareTitle_->hide();
  report_->ApplyDefaultLook();
  // With this policy Qt emits a signal instead of calling the box's own menu handler. The point it
  // passes is in the box's coordinates, which ContextMenu maps to the screen.
  report_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(report_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ContextMenu(at); });
  // The activated signal comes from the user's choice alone, so setting the index in UpdateFromDoc
  // does not come back here as a choice.
  connect(scope_, &QComboBox::activated, this, [this](int index) { ScopeChosen(index); });
  report_->onLinkClick = [this](const THyperBoxHLink& link, QPoint, bool) {
    const bool ctrl = (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    ClickLink(link.id, link.subId, Utf8ToUtf16(link.text), ctrl);
  };
  // The hint is set in either case, to an empty string without a document, so no earlier hint is
  // left standing.
  report_->onLinkHint = [this](std::u16string& hint, std::int32_t id, std::int32_t subId) {
    TDoc* document = RevealDocument();
    hint = document ? RevealLinkHint(*document, shown_, id, subId) : std::u16string();
  };
  report_->onHotChange = [this] { HotChanged(); };
  // The look is applied before LayOut, which measures the box's border and line height, and the
  // text comes last, when the box has its place.
  ApplyColors();
  LayOut();
  UpdateFromDoc();
}

TRevealPanel::~TRevealPanel() = default;

void TRevealPanel::ApplyColors() {
  const TInterfaceColors& colours = InterfaceColors();
  for (QLabel* label : {title_, compareTitle_}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, platform::ToQColor(colours.panelText));
    label->setPalette(palette);
  }
  ApplyGUIColors(*scope_);
  report_->ApplyDefaultLook();
  report_->update();
}

// Without a document the new size is only noted. UpdateFromDoc lays the panel out once there is a
// document again.
void TRevealPanel::resizeEvent(QResizeEvent*) {
  if (RevealDocument()) {
    LayOut();
  } else {
    layoutPending_ = true;
  }
}



// The report is as high as a whole number of its lines allows.
void TRevealPanel::LayOut() {
  layoutPending_ = false;
  // A panel narrower than its two margins would give a negative width: 6 pixels less 8 is -2,
  // which becomes 0.
  const int width = std::max(0, this->width() - 2 * kRevealMargin);
  const int titleHeight = title_->sizeHint().height();
  title_->setGeometry(kRevealMargin, kRevealMargin, width, titleHeight);
  const int scopeTop = kRevealMargin + titleHeight + kRevealMargin;
  scope_->setGeometry(kRevealMargin, scopeTop, width, scope_->sizeHint().height());
  // QRect's bottom is the last row inside the rectangle, hence the 1 added. A scope box at 28 and
  // 24 high ends at row 51, so the report starts at 51 + 1 + 4 = 56.
  const int top = scope_->geometry().bottom() + 1 + kRevealMargin;
  // The comparison title is centred in the space above the report, which the title and the scope
  // box otherwise fill. With top 56 and a label 16 high it stands at 20.
  compareTitle_->setGeometry(kRevealMargin, (top - compareTitle_->sizeHint().height()) / 2, width,
                             compareTitle_->sizeHint().height());
  const int border = report_->BorderWidth();
  // Until the box knows its line height the panel's font stands in, and the minimum of 1 keeps the
  // division below defined.
  const int lineHeight = std::max(1, report_->LineHeight() > 0 ? report_->LineHeight()
                                                                : fontMetrics().height());
  // With height 300, top 56, border 1 and lines of 15, there are 238 pixels for lines. That gives
  // 15 whole lines and a box 15 * 15 + 2 = 227 high. A panel too low for a single line still gets
  // one.
  const int lines = std::max(1, (height() - top - kRevealMargin - 2 * border) / lineHeight);
  report_->setGeometry(kRevealMargin, top, width, lines * lineHeight + 2 * border);
  TDoc* document = RevealDocument();
  // The top line is kept with the document, not the panel, so each document has its own place in
  // the report.
  report_->Layout(0, document ? &document->Extras.revealTopLine : nullptr);
}

void TRevealPanel::UpdateFromDoc() {
  TDoc* document = RevealDocument();
  if (!document) {
    // The kept report is emptied together with the box, so an old link number finds no fragment in
    // it.
    shownDocument_ = nullptr;
    shown_ = {};
    report_->SetText({});
    report_->Layout();
    report_->update();
    return;
  }
  // While a fragment is highlighted the report stays as it is, and with it the numbers of the link
  // under the pointer. The updating_ flag turns back a call that arrives from inside this one.
  if (RevealHighlightShown(*document) || updating_) return;
  updating_ = true;
  const TRevealReportOptions options = CurrentRevealOptions();
  {
    const QSignalBlocker blocker(scope_);
    const bool selection = HasSelection(*document);
    const int whole = RevealScope(*document, true);
    const QStringList entries = {
        selection ? QStringLiteral("of current selection") : QStringLiteral("at current cursor position"),
        whole == 1   ? QStringLiteral("of active header")
        : whole == 2 ? QStringLiteral("of active footer")
                     : QStringLiteral("of whole document")};
    // The two entries are added the first time and later rewritten in place where the wording
    // differs, so the box is never emptied.
    for (int i = 0; i < 2; ++i) {
      if (scope_->count() <= i) {
        scope_->addItem(entries[i]);
      } else if (scope_->itemText(i) != entries[i]) {
        scope_->setItemText(i, entries[i]);
      }
    }
    // Index 1 stands for the whole scope here and in ScopeChosen, and the order of the entries
    // above must match.
    scope_->setCurrentIndex(options.wholeScope ? 1 : 0);
  }
  const bool comparing = document->Extras.comparison.state != 0;
  title_->setVisible(!comparing);
  scope_->setVisible(!comparing);
  compareTitle_->setVisible(comparing);

  // The new report replaces the old even if its markup turns out the same, because equal text can
  // stand for fragments at other places.
  shown_ = BuildRevealReport(*document, options, ProgramRevealServices());
  const std::u16string markup = Markup(shown_);
  // The document is compared too: two documents can give the same markup but have different top
  // lines.
  if (markup != report_->Text() || shownDocument_ != document) {
    shownDocument_ = document;
    report_->SetText(markup);
    report_->Layout(0, &document->Extras.revealTopLine);
    report_->update();
  }
  if (layoutPending_) LayOut();
  updating_ = false;
  // Logged once the board is done: it may be rebuilding its tool bar now.
  if (lcRevealPanel().isDebugEnabled() && isVisible() && !logPending_) {
    logPending_ = true;
    QTimer::singleShot(0, this, [this] {
      logPending_ = false;
      if (isVisible()) LogReport();
    });
  }
}

// What the program tests read: the lines' keys, the fonts named, where each
// visible link and the Compare formatting button are.
void TRevealPanel::LogReport() {
  QString keys;
  for (const TRevealElement& e : shown_.elements)
    if (e.kind == TRevealElement::kLinkStart && e.id == kRevealLinkFragment && !e.text.empty())
      keys += QStringLiteral(" | ") + QString::fromStdU16String(e.text);
  qCDebug(lcRevealPanel).noquote() << "reveal panel scope" << shown_.scope << "comparison"
                                   << (RevealDocument() ? RevealDocument()->Extras.comparison.state : 0)
                                   << "lines:" << keys;
  const std::string text = RevealReportText(shown_);
  qCDebug(lcRevealPanel).noquote() << "reveal panel text:"
                                   << QString::fromStdString(text).replace('\n', QStringLiteral(" / "));
  std::vector<int> logged;
  const int lineHeight = std::max(1, report_->LineHeight());
  // Each line is probed at half its height, every 3 pixels across. With a top margin of 2 and
  // lines of 16 the rows are 10, 26, 42 and so on. A link is logged where it is first met and
  // skipped afterwards.
  for (int y = report_->TopMargin() + lineHeight / 2; y < report_->height(); y += lineHeight) {
    for (int x = 0; x < report_->width(); x += 3) {
      const THyperBoxHLink* link = report_->LinkAtPoint(QPoint(x, y));
      if (!link) continue;
      // The subtraction gives the link's index only because LinkAtPoint returns a pointer into the
      // same array as Links.
      const int index = static_cast<int>(link - report_->Links().data());
      if (std::find(logged.begin(), logged.end(), index) != logged.end()) continue;
      logged.push_back(index);
      // Two pixels further right the point lies clear of the link's left edge. It is given in
      // window coordinates.
      const QPoint at = report_->mapTo(window(), QPoint(x + 2, y));
      qCDebug(lcRevealPanel).noquote()
          << "reveal panel link" << QStringLiteral("%1:%2").arg(link->id).arg(link->subId)
          << "after" << QString::fromStdU16String(LinkLead(index)) << "at"
          << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
    }
  }
  const QPoint box = scope_->mapTo(window(), scope_->rect().center());
  qCDebug(lcRevealPanel).noquote() << "reveal panel scope box at"
                                   << QStringLiteral("%1,%2").arg(box.x()).arg(box.y());
  // The bars have no meta-object of their own: findChildren cannot tell them.
  for (const QWidget* child : window()->findChildren<QWidget*>()) {
    const auto* bar = dynamic_cast<const TCommandBar*>(child);
    if (!bar || !bar->isVisible()) continue;
    for (const TBarItem& item : bar->Items()) {
      if (!item.button || item.button->tag != kCmdCompareFormatting) continue;
      const QPoint at = bar->mapTo(window(), item.button->bounds.center());
      qCDebug(lcRevealPanel).noquote() << "reveal panel compare button at"
                                       << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
    }
  }
}

// The text before a link in its line (its last 30 characters), so that a
// test can tell links of one id apart. The box's links come in the order of
// the report's link elements.
std::u16string TRevealPanel::LinkLead(int linkIndex) const {
  // Text is gathered up to the wanted link and cut after each line end. "Font", a line end and
  // "Size: " before the link leave "Size: ", returned as "Size:_".
  std::u16string line;
  int links = 0;
  for (const TRevealElement& e : shown_.elements) {
    if (e.kind == TRevealElement::kLinkStart && links++ == linkIndex) break;
    if (e.kind != TRevealElement::kText) continue;
    line += e.text;
    const std::size_t end = line.rfind(u'\r');
    if (end != std::u16string::npos) line.erase(0, end + 1);
  }
  if (line.size() > 30) line.erase(0, line.size() - 30);
  // Underscores for blanks keep the lead a single word in the log line.
  for (char16_t& c : line)
    if (c == u' ' || c == hb::kNoBreakSpace) c = u'_';
  return line;
}

void TRevealPanel::ClickLink(std::int32_t id, std::int32_t value, const std::u16string& key,
                             bool ctrl) {
  TDoc* document = RevealDocument();
  if (!document) return;
  // The link runs on a copy, because its action may cause an update that replaces shown_ while the
  // report is still being read.
  TRevealReport report = shown_;
  TRevealClick click;
  click.id = id;
  click.value = value;
  click.data = key;
  click.ctrl = ctrl;
  RunRevealLink(*document, report, click);
  // Here the reveal data is marked invalid in each open document, not just in the one clicked.
  if (id == kRevealLinkDirectOnly) {
    for (TDoc* open : CommandContext().OpenDocuments()) open->Reveal.valid = false;
  }
  CommandContext().RequestUiUpdate();
  UpdateFromDoc();
  if (IDocWindow* window = WindowOf(*document)) window->BringToFront();
}

void TRevealPanel::ScopeChosen(int index) {
  auto& flags = GetConfigMan().Options().general.flags;
  // The flags are stored signed, so the bit is changed on an unsigned copy and the other bits go
  // back as they were.
  const std::uint32_t bits = static_cast<std::uint32_t>(flags);
  flags = static_cast<std::int32_t>(index == 1 ? bits | kRevealWholeScopeFlag
                                               : bits & ~kRevealWholeScopeFlag);
  CommandContext().RequestUiUpdate();
  UpdateFromDoc();
}

// Resting on a fragment link shows the fragment in the document.
void TRevealPanel::HotChanged() {
  TDoc* document = RevealDocument();
  if (!document) return;
  const bool previews =
      (static_cast<std::uint32_t>(GetConfigMan().Options().view.flags) & kViewHoverPreviews) != 0;
  const THyperBoxHLink* link = report_->HotLink();
  const std::int32_t id = link ? link->id : -1;
  const bool fragmentLink = id == kRevealLinkFragment || id == kRevealLinkStyleParagraphs ||
                            id == kRevealLinkRange;
  // The link's number must fall within the fragments of the report on show: with 3 fragments, 0 to
  // 2 pass. Nothing is highlighted while none of the program's windows is active.
  if (previews && fragmentLink && link->subId >= 0 &&
      static_cast<std::size_t>(link->subId) < shown_.fragments.size() &&
      QApplication::activeWindow() != nullptr) {
    ShowFragment(*document, &shown_.fragments[static_cast<std::size_t>(link->subId)], nullptr,
                 false);
    highlighting_ = true;
    return;
  }
  // A highlight is ended only if this panel began it, so one shown from elsewhere is left alone.
  if (highlighting_ && RevealHighlightShown(*document)) EndShowFragment(*document);
  highlighting_ = false;
}

void TRevealPanel::ContextMenu(QPoint at) {
  QMenu menu(this);
  QAction* expand = menu.addAction(QStringLiteral("&Expand All"));
  QAction* collapse = menu.addAction(QStringLiteral("&Collapse All"));
  QAction* chosen = menu.exec(report_->mapToGlobal(at));
  // Closing the menu without a choice returns null and leaves the settings as they are.
  if (!chosen) return;
  // Expanding sets all eight low bits and collapsing clears them. The update below reads the
  // setting back through the report's options.
  GetConfigMan().Options().general.boardCategories[1] = chosen == expand ? 0xFF : 0;
  (void)collapse;
  UpdateFromDoc();
}

std::u16string RevealMarkup(const std::vector<TRevealElement>& elements) {
  std::u16string markup;
  for (const TRevealElement& e : elements) {
    switch (e.kind) {
      case TRevealElement::kText: AppendSafe(markup, e.text); break;
      case TRevealElement::kBold: markup += hb::kBold; break;
      case TRevealElement::kTextColor: markup += ColorMarkup(hb::kTextColor, e.color); break;
      case TRevealElement::kBand: markup += ColorMarkup(hb::kBackColor, e.color); break;
      case TRevealElement::kRule: markup += hb::kRule; break;
      case TRevealElement::kIndent: markup += hb::kIndent1; break;
      case TRevealElement::kCenter: markup += hb::kCenter; break;
      case TRevealElement::kGlyph: markup += MarkupNumber(hb::kGlyph, e.number); break;
      case TRevealElement::kSwatch: markup += MarkupNumber(hb::kSwatch, e.number); break;
      case TRevealElement::kCheck: markup += e.number ? hb::kChecked : hb::kUnchecked; break;
      // The sign shows what a click will do: an open section, with a number other than zero, gets
      // the collapse sign.
      case TRevealElement::kExpander: markup += e.number ? hb::kCollapse : hb::kExpand; break;
      case TRevealElement::kLinkStart:
        // A link with id 3, number 12 and key "Arial" becomes the link code, "3:12" between the id
        // codes, then "Arial" between two attached codes. The same link code closes it at
        // kLinkEnd, so starts and ends must come in pairs.
        markup += hb::kLink;
        markup += hb::kIdOpen;
        markup += Utf8ToUtf16(std::to_string(e.id) + ":" + std::to_string(e.number));
        markup += hb::kIdClose;
        if (!e.text.empty()) {
          markup += hb::kAttached;
          AppendSafe(markup, e.text);
          markup += hb::kAttached;
        }
        break;
      case TRevealElement::kLinkEnd: markup += hb::kLink; break;
    }
  }
  return markup;
}

std::u16string TRevealPanel::Markup(const TRevealReport& report) const {
  return RevealMarkup(report.elements);
}

TRevealPanel* RevealPanel() {
  return dynamic_cast<TRevealPanel*>(ExistingBoardPanel(kPanelRevealFormatting));
}

void InstallRevealPanel() {
  // Only a maker is registered, so no panel exists until a board asks for one.
  SetBoardPanelMaker(kPanelRevealFormatting,
                     [](QWidget* host) -> TSidePanel* { return new TRevealPanel(host); });
}

}  // namespace qm
