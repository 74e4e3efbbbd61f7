/*
 * Checks the objects that mark things in a document: how they are created and copied, which
 * members count when two are compared, and how reference fields are named, resolved and numbered.
 * FilledField builds a sample, NewFieldFrom copies it and SameField judges the pair. FakeLookup
 * plays the document when a field is resolved through a bookmark to a note. The tests own the
 * fields through unique_ptrs while links between them are raw pointers, so a linked field must
 * outlive its use.
 */
#include "document/Fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/TextLocalization.h"
#include "core/text/Unicode.h"
#include "document/NumberFormats.h"
#include "document/Sections.h"
#include "document/Shapes.h"

namespace qm {
namespace {

TEST(Fields, NewFieldOfEveryKindIsEmptyAndResolvesByReference) {
  for (int kind = 0; kind < kFieldKindCount; ++kind) {
    SCOPED_TRACE(kind);
    auto field = NewFieldOfKind(kind);
    EXPECT_EQ(field->kind, kind);
    EXPECT_EQ(field->fieldType, 0);
    EXPECT_EQ(field->noteKind, 0);
    EXPECT_EQ(field->flags, 0);
    EXPECT_TRUE(IsRangeEmpty(field->Range()));
    EXPECT_EQ(field->Range().start.paragraph, 0);
    EXPECT_TRUE(field->text.empty());
    EXPECT_TRUE(field->markText.empty());
    EXPECT_EQ(field->number, 0);
    EXPECT_EQ(field->shape, nullptr);
    EXPECT_EQ(field->linked, nullptr);
    EXPECT_EQ(field->enclosingAtStart, nullptr);
    EXPECT_EQ(field->enclosingAtEnd, nullptr);
    if (kind == kFieldDropCap) {
      ASSERT_NE(field->dropCap, nullptr);
      EXPECT_EQ(*field->dropCap, TDropCap{});
    } else {
      EXPECT_EQ(field->dropCap, nullptr);
    }
    EXPECT_EQ(ObjectFromRef<TField>(field->Ref()), field.get());
    // The reference is saved first because the object is gone after the reset. It must then
    // resolve to null, which is how a holder of a reference notices the deletion.
    const TObjectRef ref = field->Ref();
    field.reset();
    EXPECT_EQ(ObjectFromRef<TField>(ref), nullptr);
  }
}

TEST(Fields, KindOutsideTheNineKindsIsAnInternalError) {
  EXPECT_THROW(NewFieldOfKind(-1), EInternalError);
  EXPECT_THROW(NewFieldOfKind(kFieldKindCount), EInternalError);
  EXPECT_THROW(NewFieldOfKind(255), EInternalError);
}

TEST(Fields, TypedFieldAndBookmark) {
  auto field = NewFieldOfType(kFieldTypePageRef);
  EXPECT_EQ(field->kind, kFieldField);
  EXPECT_EQ(field->fieldType, kFieldTypePageRef);
  auto bookmark = NewBookmarkField(u"Chapter_2");
  EXPECT_EQ(bookmark->kind, kFieldBookmark);
  EXPECT_EQ(bookmark->text, u"Chapter_2");
  EXPECT_EQ(bookmark->fieldType, 0);
}

// Takes start paragraph and offset, then end paragraph and offset: Place(f, 4, 3, 5, 0) ends right
// at the beginning of paragraph 5.
void Place(TField& field, int sp, int so, int ep, int eo) {
  field.start = MakePos(sp, so);
  field.end = MakePos(ep, eo);
}

// One object of a kind with every member that kind uses filled in.
std::unique_ptr<TField> FilledField(int kind, TShape* shape, TField* partner) {
  auto field = NewFieldOfKind(kind);
  Place(*field, 3, 4, 5, 6);
  field->enclosingAtStart = partner;
  field->enclosingAtEnd = partner;
  field->work = {1, 2, 3};
  switch (kind) {
    case kFieldField:
      field->fieldType = kFieldTypeHyperlink;
      field->text = u"HYPERLINK \"a.htm\"";
      break;
    case kFieldBookmark:
      field->text = u"_Toc1";
      field->flags = kFieldHiddenBookmark;
      break;
    case kFieldNoteText:
      field->noteKind = kEndnote;
      field->linked = partner;
      break;
    case kFieldNoteReference:
    case kFieldNoteMark:
      field->flags = kFieldAutoNumbered;
      field->number = 4;
      field->markText = u"iv";
      field->linked = partner;
      break;
    case kFieldShapeAnchor:
      field->shape = shape;
      break;
    case kFieldDropCap:
      *field->dropCap = TDropCap{1, 3, 144, -480};
      break;
    default:
      break;
  }
  return field;
}

TEST(Fields, EveryKindIsCopiedAndComparedWhole) {
  TShape shape, otherShape;
  auto partner = NewFieldOfKind(kFieldNoteText);
  for (int kind = 0; kind < kFieldKindCount; ++kind) {
    SCOPED_TRACE(kind);
    auto source = FilledField(kind, &shape, partner.get());
    auto copy = NewFieldFrom(*source);
    EXPECT_NE(copy->Ref(), source->Ref());
    EXPECT_EQ(ObjectFromRef<TField>(copy->Ref()), copy.get());
    EXPECT_TRUE(SameField(*source, *copy));
    EXPECT_TRUE(SameRange(copy->Range(), source->Range()));
    EXPECT_EQ(copy->shape, source->shape);
    // Links into the source's document are not carried over.
    EXPECT_EQ(copy->linked, nullptr);
    EXPECT_EQ(copy->enclosingAtStart, nullptr);
    EXPECT_EQ(copy->enclosingAtEnd, nullptr);
    EXPECT_EQ(copy->work, (std::array<std::int32_t, 3>{}));
    if (kind == kFieldDropCap) {
      ASSERT_NE(copy->dropCap, nullptr);
      // The shape pointer is shared between source and copy, but the drop-cap record must be
      // duplicated: setting 5 lines in the copy has to leave the source at 3.
      EXPECT_NE(copy->dropCap.get(), source->dropCap.get());
      copy->dropCap->lines = 5;
      EXPECT_EQ(source->dropCap->lines, 3);
    }
  }
}

TEST(Fields, SameFieldSeesEachCopiedMember) {
  TShape shape, otherShape;
  // Each entry changes one member that SameField must notice. A member added to the comparison
  // needs an entry here, with a value that differs from the one set up in the loop below.
  const std::vector<std::pair<const char*, std::function<void(TField&)>>> changes = {
      {"kind", [](TField& f) { f.kind = kFieldLockedRange; }},
      {"field type", [](TField& f) { f.fieldType = kFieldTypePage; }},
      {"note kind", [](TField& f) { f.noteKind = kFootnote; }},
      {"flags", [](TField& f) { f.flags ^= kFieldAutoNumbered; }},
      {"start", [](TField& f) { f.start.offset += 1; }},
      {"end", [](TField& f) { f.end.paragraph += 1; }},
      {"text", [](TField& f) { f.text += u"x"; }},
      {"shape", [&](TField& f) { f.shape = &otherShape; }},
      {"drop-cap record", [](TField& f) { f.dropCap->distance = 1; }},
      {"drop-cap record missing", [](TField& f) { f.dropCap.reset(); }},
      {"number", [](TField& f) { f.number = 5; }},
      {"mark text", [](TField& f) { f.markText = u"v"; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // A drop cap with everything else set too, so that every member counts.
    auto a = FilledField(kFieldDropCap, &shape, nullptr);
    // These values differ from what the table assigns, for example number 4 against 5 and mark iv
    // against v. An equal value would turn that change into a no-op and fail the test.
    a->fieldType = kFieldTypeHyperlink;
    a->noteKind = kEndnote;
    a->text = u"x";
    a->shape = &shape;
    a->number = 4;
    a->markText = u"iv";
    auto b = NewFieldFrom(*a);
    ASSERT_TRUE(SameField(*a, *b));
    change(*b);
    EXPECT_FALSE(SameField(*a, *b));
    // Both orders are tried because the missing drop-cap record is null on one side only, and
    // SameField has to cope with that on either side.
    EXPECT_FALSE(SameField(*b, *a));
  }
}

TEST(Fields, LinksAndScratchWordsDoNotTakePartInComparison) {
  auto partner = NewFieldOfKind(kFieldNoteText);
  auto a = NewFieldOfKind(kFieldNoteReference);
  auto b = NewFieldOfKind(kFieldNoteReference);
  b->linked = partner.get();
  b->enclosingAtStart = partner.get();
  b->work[2] = 9;
  EXPECT_TRUE(SameField(*a, *b));
}

TEST(Fields, FieldTypeName) {
  struct Case {
    std::uint8_t type;
    const char16_t* code;
    const char* name;
  };
  // Types with a display text use it whatever the code says, even for the empty code of the
  // Hyperlink case. Otherwise the name is the first word of the code: type 0 with AUTONUM gives
  // AUTONUM, the blank before XE is skipped, and an empty code gives an empty name.
  const Case cases[] = {
      {kFieldTypeDate, u"DATE \\@ \"d MMMM yyyy\"", "Current Date"},
      {kFieldTypeStyleRef, u"STYLEREF \"Heading 1\"", "Style Reference"},
      {kFieldTypeTOC, u"TOC \\o \"1-3\"", "TOC"},
      {kFieldTypeHyperlink, u"", "Hyperlink"},
      {kFieldTypeListNum, u"LISTNUM", "List Element"},
      {kFieldTypeRef, u"REF _Ref1 \\h", "REF"},
      {0, u"AUTONUM", "AUTONUM"},
      {kFieldTypeXE, u" XE \"entry\" ", "XE"},
      {kFieldTypeIndex, u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = NewFieldOfType(c.type);
    field->text = c.code;
    EXPECT_EQ(Utf16ToUtf8(FieldTypeName(*field)), c.name);
  }
}

TEST(Fields, FieldTypeNameFollowsTheLanguagePack) {
  ApplyUiTextReplacements({{kTxtFieldNameToc, "Table des matières"}});
  auto field = NewFieldOfType(kFieldTypeTOC);
  // The replaced texts would outlive this test, so the name is copied out and the built-in texts
  // are restored before the check. Later tests then see the usual names.
  const std::string name = Utf16ToUtf8(FieldTypeName(*field));
  RestoreBuiltinUiTexts();
  EXPECT_EQ(name, "Table des matières");
}

TEST(Fields, RefFieldIsHyperlinkOnlyForPageAndNoteReferences) {
  struct Case {
    std::uint8_t type;
    const char16_t* code;
    bool hyperlink;
  };
  // Two conditions must hold together: the type is a page or note reference, and the code has the
  // \h switch. REF with \h fails the first, PAGEREF with \p the second.
  const Case cases[] = {
      {kFieldTypePageRef, u"PAGEREF _Ref1 \\h", true},
      {kFieldTypePageRef, u"PAGEREF _Ref1 \\p", false},
      {kFieldTypeNoteRef, u"NOTEREF _Ref2 \\f \\h", true},
      {kFieldTypeNoteRef, u"NOTEREF _Ref2 \\f", false},
      {kFieldTypeHyperlink, u"HYPERLINK \\l \"top\" \\h", false},
      {kFieldTypeRef, u"REF _Ref1 \\h", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.code));
    auto field = NewFieldOfType(c.type);
    field->text = c.code;
    EXPECT_EQ(RefFieldIsHyperlink(*field), c.hyperlink);
  }
}

// A document's field lookups over a fixed set of bookmarks and note references.
class FakeLookup : public TFieldLookup {
 public:
  TField* FindBookmark(std::u16string_view name) override {
    askedFor = name;
    for (TField* bookmark : bookmarks) {
      if (bookmark->text == name) return bookmark;
    }
    return nullptr;
  }
  TField* ObjectOfKindAt(const TDocPos& position, int kind) override {
    for (TField* object : objects) {
      if (object->kind == kind && PosInRange(position, object->Range())) return object;
    }
    return nullptr;
  }

  std::vector<TField*> bookmarks;
  std::vector<TField*> objects;
  std::u16string askedFor;
};

TEST(Fields, ResolveRefTargetFindsTheNoteReferenceUnderTheBookmark) {
  auto noteAtStart = NewFieldOfKind(kFieldNoteReference);
  Place(*noteAtStart, 2, 5, 2, 6);
  auto noteBeforeEnd = NewFieldOfKind(kFieldNoteReference);
  Place(*noteBeforeEnd, 4, 9, 4, 10);
  auto bookmarkAt = [](const char16_t* name, int sp, int so, int ep, int eo) {
    auto bookmark = NewBookmarkField(name);
    Place(*bookmark, sp, so, ep, eo);
    return bookmark;
  };
  // Written as paragraph:offset, OnStart begins on the note at 2:5. OnLastChar begins at 4:0, away
  // from a note, but its last character, 4:9, is one. Empty sits just after that note, and an
  // empty range gets no look at the character before it. ParStart ends at 5:0, where no character
  // of the same paragraph precedes the end, so the note inside it at 4:9 is not found.
  auto onStart = bookmarkAt(u"OnStart", 2, 5, 2, 6);
  auto onLastChar = bookmarkAt(u"OnLastChar", 4, 0, 4, 10);
  auto emptyAtNoteEnd = bookmarkAt(u"Empty", 4, 10, 4, 10);
  auto endsAtParStart = bookmarkAt(u"ParStart", 4, 3, 5, 0);
  auto nothing = bookmarkAt(u"Nothing", 7, 0, 7, 4);

  FakeLookup lookup;
  lookup.bookmarks = {onStart.get(), onLastChar.get(), emptyAtNoteEnd.get(), endsAtParStart.get(),
                      nothing.get()};
  lookup.objects = {noteAtStart.get(), noteBeforeEnd.get()};

  struct Case {
    const char16_t* code;
    TField* target;
  };
  // The bookmark name may follow a switch, as in \f OnLastChar. An unknown name, or no name at
  // all, gives null.
  const Case cases[] = {
      {u"NOTEREF OnStart \\h", noteAtStart.get()},
      {u"NOTEREF \\f OnLastChar", noteBeforeEnd.get()},
      {u"NOTEREF Empty", nullptr},
      {u"NOTEREF ParStart", nullptr},
      {u"NOTEREF Nothing", nullptr},
      {u"NOTEREF Missing", nullptr},
      {u"NOTEREF", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.code));
    auto ref = NewFieldOfType(kFieldTypeNoteRef);
    ref->text = c.code;
    EXPECT_EQ(ResolveRefTarget(*ref, lookup), c.target);
  }
  // No bookmark has this name, so the result is ignored. askedFor shows that the quotes are
  // removed and the blank inside the name is kept.
  auto ref = NewFieldOfType(kFieldTypeNoteRef);
  ref->text = u"NOTEREF \"Quoted name\" \\h";
  ResolveRefTarget(*ref, lookup);
  EXPECT_EQ(lookup.askedFor, u"Quoted name");
}

TEST(Fields, SetNoteRefNumberFormatsInTheSectionsNoteStyle) {
  TSection section(nullptr);
  section.SetDefaults();
  section.footnoteOptions.numberingStyle = kNumberingSymbols;
  auto footnoteText = NewFieldOfKind(kFieldNoteText);
  auto endnoteText = NewFieldOfKind(kFieldNoteText);
  endnoteText->noteKind = kEndnote;

  auto ref = NewFieldOfKind(kFieldNoteReference);
  ref->linked = footnoteText.get();
  // The result tells whether markText changed, not whether the number did. Number 2 gives the
  // second symbol, and repeating the call changes nothing.
  EXPECT_TRUE(SetNoteRefNumber(*ref, section, 2));
  EXPECT_EQ(ref->number, 2);
  EXPECT_EQ(ref->markText, u"\u2020");
  EXPECT_FALSE(SetNoteRefNumber(*ref, section, 2));

  ref->linked = endnoteText.get();
  // The kind of the linked note text selects the style: 4 is iv for an endnote, where the footnote
  // symbols would give the section sign.
  EXPECT_TRUE(SetNoteRefNumber(*ref, section, 4));
  EXPECT_EQ(ref->markText, u"iv");

  // A reference whose note text is gone is numbered as a footnote.
  ref->linked = nullptr;
  EXPECT_TRUE(SetNoteRefNumber(*ref, section, 1));
  EXPECT_EQ(ref->markText, u"*");
  // The number is stored even when the mark does not change.
  ref->number = 0;
  EXPECT_FALSE(SetNoteRefNumber(*ref, section, 1));
  EXPECT_EQ(ref->number, 1);
}

}  // namespace
}  // namespace qm
