// A small world for the enabled-rule tables: one shown document built from a
// few readable pieces, and the scripted command context that stands for the
// rest of the program. Each table row builds its own world.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/AttrAccess.h"
#include "document/AutoLists.h"
#include "document/Operations.h"
#include "document/Shapes.h"
#include "editing/EditingTestSupport.h"
#include "editing/FormattingWorkers.h"
#include "support/FakeClipboard.h"
#include "support/ScriptedCommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"

namespace qm::test {

class TRuleWorld : public EditingFixture {
 public:
  TRuleWorld() {
    SetUp();
    if (doc.Styles.Count() == 0) doc.Styles.AddNewStyle();  // style 0 of every paragraph
    context->active = &doc;
    context->documents = {&doc};
  }
  ~TRuleWorld() override {
    doc.SelectedShapes.clear();
    TearDown();
  }
  void TestBody() override {}

  using EditingFixture::doc;
  using EditingFixture::Dump;
  using EditingFixture::Note;
  using EditingFixture::Object;
  using EditingFixture::P;
  using EditingFixture::RefMarks;
  using EditingFixture::Row;
  using EditingFixture::SectionEnd;
  using EditingFixture::TNote;
  using LayoutFixture::Par;

  // ---- Documents ----

  void NoDocument() {
    context->active = nullptr;
    context->documents.clear();
  }
  // Paragraphs of the main text ("[i" and "]i" mark range object i).
  void Text(std::initializer_list<std::u16string_view> paragraphs) {
    for (const std::u16string_view text : paragraphs) P(text);
  }
  // Three plain paragraphs, the caret at the start.
  void Plain() { Text({u"alpha beta", u"gamma", u"delta"}); }
  // A main-text paragraph of runs, each in its language.
  void LanguageRuns(std::initializer_list<std::pair<std::int32_t, std::u16string_view>> runs) {
    TPar& par = P(u"");
    par.content.clear();
    par.length = 0;  // the mark appended below is the only position
    for (const auto& [language, text] : runs) {
      par.AppendTag(kCharLanguage, language);
      par.AppendText(text);
    }
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
  }
  // The builders leave the places of range objects to be found again.
  void Sel(std::int32_t p0, std::int32_t o0, std::int32_t p1, std::int32_t o1) {
    doc.SetFlag(kFlagFieldListDirty, true);
    Select(doc, {R(p0, o0, p1, o1)});
  }
  void Caret(std::int32_t p, std::int32_t o) { Sel(p, o, p, o); }
  // Plain, "alpha" selected.
  void PlainSelected() {
    Plain();
    Sel(0, 0, 0, 5);
  }
  // A picture or shape selected as an object.
  TShape& SelectObject() {
    doc.Shapes.push_back(std::make_unique<TShape>());
    doc.SelectedShapes.push_back(doc.Shapes.back().get());
    return *doc.Shapes.back();
  }
  // A paragraph, a table of two rows of two cells, a paragraph: paragraphs 0
  // "before", 1-3 the first row (3 its row end), 4-6 the second, 7 "after".
  void Table() {
    P(u"before");
    Row({u"a", u"b"});
    Row({u"c", u"d"});
    P(u"after");
    for (auto& row : doc.TableRows) row->format.cellCount = 2;
    Caret(1, 0);
  }
  TTableRow& RowRecord(int index) { return *doc.TableRows.at(static_cast<std::size_t>(index)); }
  // A footnote (or endnote) whose reference stands in "see*".
  TNote NoteDoc(bool endnote = false) {
    const TNote note = Note(u"the note", endnote);
    P(u"see" + RefMarks(note));
    return note;
  }
  // A field of the type over "xy" of the first paragraph.
  TField* FieldDoc(std::uint8_t type, std::u16string_view code = {}) {
    TField* field = Object(kFieldField, type);
    field->text = std::u16string(code);
    P(u"a[0xy]0b");
    return field;
  }
  // The paragraphs in a list whose first level is bullets or numbers.
  TAutoList& List(std::int32_t first, std::int32_t last, bool bullets, int level = 0) {
    doc.ListDefs.push_back(NewAutoList());
    TAutoList& list = *doc.ListDefs.back();
    for (TListLevel& each : list.levels) each.numberingStyle = bullets ? 23 : 0;
    for (std::int32_t p = first; p <= last; ++p) {
      SetAttr(doc.Par(p).format, kParList, list.Ref());
      SetAttr(doc.Par(p).format, kParListLevel, level);
    }
    return list;
  }
  void ReadOnly() { doc.SetFlag(kFlagOpenedReadOnly, true); }
  void DaderuVavi() { doc.SetFlag(kFlagIsClippyBank, true); }
  void EditHeader() { doc.EditedHeaderFooter = Object(kFieldHeaderFooter); }
  void FormatBrushOn() { SetMouseMode(kMouseModeFormatBrush); }
  void Done() {
    doc.UndoList.push_back(std::make_unique<TOperation>(doc, kOpGeneric));
    doc.UndoIndex = 0;
  }
  void Undone() {
    Done();
    doc.UndoIndex = -1;
  }
  // Text on the clipboard, as another program puts it there.
  void ClipboardText() { clipboard->SetData({{"text/plain", "text"}}); }

  qm::testing::TScriptedCommandContextScope context;
  qm::testing::TFakeClipboardScope clipboard;
  TDoc second;  // another open document (a Daderu Vavi, a second window)
};

// One row of a rule table: the command, the world it is asked in, and the
// reason text when it is disabled (null: enabled).
struct TRuleCase {
  std::int32_t command;
  void (*build)(TRuleWorld&);
  const char* reason;
};

// Asks each row in a world of its own.
template <std::size_t N>
void ExpectRules(const TRuleCase (&cases)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    const TRuleCase& c = cases[i];
    TRuleWorld world;
    c.build(world);
    world.doc.SetFlag(kFlagFieldListDirty, true);
    const bool enabled = IsCommandEnabled(c.command);
    SCOPED_TRACE(::testing::Message() << "row " << i << ", command " << c.command);
    EXPECT_EQ(enabled, c.reason == nullptr);
    if (!enabled && c.reason && *c.reason) {
      EXPECT_EQ(DisabledReasonText(), c.reason);
    }
  }
}

// Reason texts that many rows expect.
inline constexpr const char* kNoDocument = "there is no active document";
inline constexpr const char* kObjects = "it is inapplicable to the selected objects";
inline constexpr const char* kNothingSelected = "nothing is selected in the active document";
inline constexpr const char* kHeaderFooter = "a header/footer is being edited";
inline constexpr const char* kPreview = "the Print Preview mode is on";
inline constexpr const char* kNotPrintLayout = "the current view mode is not \"Print Layout\"";
inline constexpr const char* kWrapView = "the Draft (wrap to window) view is on";
inline constexpr const char* kFullScreen =
    "this window element is disabled under the Full Screen mode";
inline constexpr const char* kBrush = "the Format Brush mode is on";
inline constexpr const char* kRowEnds =
    "the selected fragment in the active document contains only \"end of row\" characters";
inline constexpr const char* kNotes = "footnotes/endnotes are selected";
inline constexpr const char* kNoTable = "no table selected";
inline constexpr const char* kDaderuVavi = "the active document is Daderu Vavi";
inline constexpr const char* kReadOnly = "the active document was opened as read-only";
// Disabled by a rule that names no reason (the text is not checked).
inline constexpr const char* kNoReason = "";

}  // namespace qm::test
