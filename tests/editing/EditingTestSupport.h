// Shared by the editing tests: a shown document (the program's services as
// the tests install them, a headless window and the test line breaker), builders for paragraphs
// with range-object marks, notes, headers, sections and table rows, and a compact text of the
// paragraphs that shows those marks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/AttrAccess.h"
#include "core/text/Unicode.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/DocumentDump.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "editing/CommandDispatcher.h"
#include "editing/FieldMarksAtEdit.h"
#include "editing/InsertDelete.h"
#include "editing/Typing.h"
#include "layout/LayoutTestSupport.h"
#include "layout/SelectionState.h"
#include "support/HeadlessDocWindow.h"
#include "support/TestServices.h"

namespace qm::test {

inline TDocRange R(std::int32_t p0, std::int32_t o0, std::int32_t p1, std::int32_t o1) {
  return {MakePos(p0, o0), MakePos(p1, o1)};
}

// Makes the ranges the selection, the caret at the end of the last.
inline void Select(TDoc& target, const std::vector<TDocRange>& ranges) {
  target.Selection.SetCount(0);
  for (const TDocRange& range : ranges) target.Selection.Insert(target.Selection.Count(), range);
  target.Selection.Normalize();
  target.Caret = ranges.back().end;
  SelectionChanged(target);
}

// The text of a paragraph without its mark; objects show as their codes.
inline std::string PlainText(const TDoc& target, std::int32_t paragraph) {
  const TParText text = target.Par(paragraph).GetText();
  return Utf16ToUtf8(text.View().substr(0, static_cast<std::size_t>(text.Length() - 1)));
}

// Puts the paragraph at level 0 of a new single-level numbered list ("1.",
// "2.", ...), which it returns.
inline TAutoList& PutInSingleLevelList(TDoc& target, TPar& par) {
  auto single = NewAutoList();
  single->flags = kListSingleLevel;
  single->Level(0).numberingStyle = 0;
  single->Level(0).levelText = std::u16string(u"\u0000.", 2);
  target.ListDefs.push_back(std::move(single));
  TAutoList& list = *target.ListDefs.back();
  SetAttr(par.format, kParList, list.Ref());
  SetAttr(par.format, kParListLevel, 0);
  return list;
}

// Drops through plain text: the dragged ranges are written one blank apart
// and pasted with InsertText at the caret.
inline void InstallPlainTextDrops() {
  TTypingServices services;
  services.writeDraggedText = [](TDoc& source, const TCompoundFragment& fragment, std::uint32_t) {
    std::u16string text;
    for (const TDocRange& range : fragment.Ranges()) {
      if (!text.empty()) text += u' ';
      const TParText par = source.Par(range.start.paragraph).GetText();
      const std::int32_t end =
          range.end.paragraph == range.start.paragraph ? range.end.offset : par.Length() - 1;
      text += par.View().substr(static_cast<std::size_t>(range.start.offset),
                                static_cast<std::size_t>(end - range.start.offset));
    }
    return Utf16ToUtf8(text);
  };
  services.pasteDropped = [](TDoc& target, const TDropPaste& paste) {
    InsertText(target, Utf8ToUtf16(paste.data), target.Caret, 0);
  };
  SetTypingServices(std::move(services));
}

class EditingFixture : public qm::testing::TWithTestServices,
                       public qm::testing::TWithHeadlessWindows,
                       public LayoutFixture {
 protected:
  explicit EditingFixture(bool withWindow = true) : LayoutFixture(withWindow) {}

  void SetUp() override {
    LayoutFixture::SetUp();
    SetPage(40, 60);
  }
  void TearDown() override {
    LayoutFixture::TearDown();
  }

  // ---- Building ----

  // A new range object of the document; in paragraph texts "[i" is its
  // start mark and "]i" its end mark, i its index in `objects`.
  TField* Object(int kind, std::uint8_t type = 0) {
    doc.Fields.push_back(NewFieldOfKind(kind));
    TField* field = doc.Fields.back().get();
    field->fieldType = type;
    objects.push_back(field);
    objectRefs.push_back(field->Ref());
    return field;
  }

  // Text with "[i" and "]i" marks, "\t" tabs, "*" note-reference marks and
  // "#" inline pictures (a new shape each).
  void Fill(TPar& par, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if ((c == u'[' || c == u']') && i + 1 < text.size()) {
        const TObjectRef ref = objectRefs.at(static_cast<std::size_t>(text[++i] - u'0'));
        par.AppendTag(c == u'[' ? kTagFieldStart : kTagFieldEnd, ref);
      } else if (c == u'\t') {
        par.AppendTag(kTagSpecialChar, kSpecialTab);
      } else if (c == u'*') {
        par.AppendTag(kTagSpecialChar, kSpecialNoteRefMark);
      } else if (c == u'#') {
        doc.Shapes.push_back(std::make_unique<TShape>());
        par.AppendTag(kTagShape, doc.Shapes.back()->Ref());
      } else {
        par.AppendText(std::u16string(1, c));
      }
    }
    par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  }

  // A main-text paragraph ending with its mark; `after` goes after the mark
  // (end marks of objects that end with the paragraph).
  TPar& P(std::u16string_view text, std::u16string_view after = {}) {
    TPar& par = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    Fill(par, text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    Fill(par, after);
    return par;
  }

  // A main-text paragraph whose parts alternate plain and bold, starting
  // plain.
  TPar& Runs(std::initializer_list<std::u16string_view> parts) {
    TPar& par = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    bool bold = false;
    for (std::u16string_view part : parts) {
      if (bold) par.AppendTag(kCharBold, 1);
      Fill(par, part);
      if (bold) par.AppendTag(kCharBold, 0);
      bold = !bold;
    }
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    return par;
  }

  // A paragraph at the end of another story.
  TPar& StoryP(int story, std::u16string_view text, std::u16string_view after = {}) {
    const std::int32_t at = doc.StoryStart(story) + doc.StoryLen[static_cast<std::size_t>(story)];
    doc.Pars.insert(doc.Pars.begin() + at, doc.NewPar());
    ++doc.StoryLen[static_cast<std::size_t>(story)];
    for (std::int32_t i = 0; i < doc.ParCount(); ++i) {
      doc.Pars[static_cast<std::size_t>(i)]->cachedIndex = i;
    }
    TPar& par = doc.Par(at);
    Fill(par, text);
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    Fill(par, after);
    return par;
  }

  // A footnote: the reference object (its marks go into the main text as
  // "[r*]r") and its text at the end of the footnote story.
  struct TNote {
    TField* reference;
    TField* text;
    int referenceIndex;
    int textIndex;
  };
  TNote Note(std::u16string_view text, bool endnote = false) {
    TNote note;
    note.referenceIndex = static_cast<int>(objects.size());
    note.reference = Object(kFieldNoteReference);
    note.textIndex = static_cast<int>(objects.size());
    note.text = Object(kFieldNoteText);
    note.text->noteKind = endnote ? kEndnote : kFootnote;
    note.reference->linked = note.text;
    note.text->linked = note.reference;
    const std::u16string open = u"[" + std::u16string(1, char16_t(u'0' + note.textIndex));
    const std::u16string close = u"]" + std::u16string(1, char16_t(u'0' + note.textIndex));
    StoryP(endnote ? kStoryEndnotes : kStoryFootnotes, open + std::u16string(text), close);
    return note;
  }
  static std::u16string RefMarks(const TNote& note) {
    const char16_t i = char16_t(u'0' + note.referenceIndex);
    return std::u16string{u'[', i, u'*', u']', i};
  }

  // A header or footer of the section in the slot.
  TField* Header(TSection& section, int slot, std::u16string_view text) {
    TField* header = Object(kFieldHeaderFooter);
    const char16_t i = char16_t(u'0' + objects.size() - 1);
    StoryP(kStoryHeadersFooters, std::u16string{u'[', i} + std::u16string(text),
           std::u16string{u']', i});
    section.SetHeaderFooter(slot, header);
    return header;
  }

  // A main-text paragraph ending with the break of a new section (the
  // paragraphs after it belong to the next section); plain text only.
  TSection& SectionEnd(std::u16string_view text, std::int32_t breakType = 1) {
    return SectionBreakPar(text, breakType);
  }

  // A table row: one paragraph per cell ending with the cell end, then the
  // row-end paragraph.
  void Row(std::vector<std::u16string_view> cells) {
    doc.TableRows.push_back(std::make_unique<TTableRow>());
    for (std::u16string_view text : cells) {
      TPar& cell = firstUsed ? doc.AppendPar() : *doc.Pars.front();
      firstUsed = true;
      Fill(cell, text);
      cell.AppendTag(kTagCellEnd, 0);
      SetAttr(cell.format, kParTableLevel, 1);
    }
    TPar& end = doc.AppendPar();
    end.AppendTag(kTagRowEnd, doc.TableRows.back()->Ref());
    SetAttr(end.format, kParTableLevel, 1);
  }

  // ---- Reading ----

  std::string Show(std::int32_t paragraph) const {
    std::u16string out;
    TContentWalker walker(doc.Par(paragraph).content);
    for (TStreamItem item; walker.Next(item);) {
      if (!item.isTag) {
        out += item.unit;
        continue;
      }
      switch (item.code) {
        case kTagSpecialChar:
          out += item.value == kSpecialParMark       ? u"¶"
                 : item.value == kSpecialTab         ? u"\t"
                 : item.value == kSpecialNoteRefMark ? u"*"
                 : item.value == kSpecialLineBreak   ? u"↵"
                 : item.value == kSpecialPageBreak   ? u"⤓"
                                                     : u"?";
          break;
        case kTagSectionBreak:
          out += u"§";
          break;
        case kTagCellEnd:
          out += u"¤";
          break;
        case kTagRowEnd:
          out += u"‖";
          break;
        case kTagShape:
          out += u"#";
          break;
        case kTagFieldStart:
        case kTagFieldEnd:
          out += item.code == kTagFieldStart ? u'[' : u']';
          out += ObjectName(item.value);
          break;
        default:
          break;
      }
    }
    return Utf16ToUtf8(out);
  }

  // Every paragraph, "|" between them.
  std::string Shown() const {
    std::string out;
    for (std::int32_t p = 0; p < doc.ParCount(); ++p) out += (p ? "|" : "") + Show(p);
    return out;
  }

  std::string Dump() const { return DumpDocument(doc); }

  // Like the dispatcher: one operation, the update, the commit.
  void Run(const std::function<void()>& change) {
    auto operation = doc.BeginOperation(kOpGeneric);
    change();
    doc.EndOperation();
    doc.UpdateAfterOperation();
    doc.CommitOperation(std::move(operation));
  }

  // One Undo gives `before` back and one Redo `after`.
  void ExpectUndoRedo(const std::string& before, const std::string& after) {
    doc.Undo();
    EXPECT_EQ(Dump(), before);
    doc.Redo();
    EXPECT_EQ(Dump(), after);
  }

  // Without history an object that an edit removes is freed at once: only
  // the pointers of objects still in the document may be followed.
  std::vector<TField*> objects;

 private:
  std::u16string ObjectName(TObjectRef ref) const {
    for (std::size_t i = 0; i < objectRefs.size(); ++i) {
      if (objectRefs[i] == ref) return std::u16string(1, char16_t(u'0' + i));
    }
    return u"?";
  }

  std::vector<TObjectRef> objectRefs;
};

}  // namespace qm::test
