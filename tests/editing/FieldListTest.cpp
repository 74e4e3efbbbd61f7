// The field list stays a faithful cache of the marks: after random edits
// and undos of real documents it equals what a walk over the marks gives,
// lookups find the innermost object, and bookmark names compare without
// regard to case.
#include "document/FieldPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editing/EditingTestSupport.h"
#include "formats/OpenSaveTestSupport.h"
#include "platform/base/Locale.h"
#include "support/ExternalTools.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// What a direct reading of the marks gives; starts and ends run parallel to order, with one entry
// per object.
struct TMarkWalk {
  std::vector<TField*> order;  // by start mark
  std::vector<TDocPos> starts, ends;
};

// The objects and their places read straight from the marks.
TMarkWalk WalkMarks(const TDoc& doc) {
  TMarkWalk walk;
  // End marks are gathered apart and matched by object afterwards, since nested ranges end in
  // another order than they start and an end may stand in a later paragraph.
  std::vector<std::pair<TField*, TDocPos>> ends;
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    // Counts characters only, so a mark gets the offset of the character after it and adjoining
    // marks share one offset.
    std::int32_t index = 0;
    TContentWalker walker(doc.Par(p).content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.IsCharacter()) {
        ++index;
      } else if (IsFieldMarkCode(item.code)) {
        TField* field = ObjectFromRef<TField>(item.value);
        if (!field) continue;
        if (item.code == kTagFieldStart) {
          walk.order.push_back(field);
          walk.starts.push_back(MakePos(p, index));
        } else {
          ends.emplace_back(field, MakePos(p, index));
        }
      }
    }
  }
  for (TField* field : walk.order) {
    const auto it = std::find_if(ends.begin(), ends.end(),
                                 [field](const auto& entry) { return entry.first == field; });
    // A start without an end gets a default position, which keeps the three vectors equally long.
    walk.ends.push_back(it == ends.end() ? TDocPos{} : it->second);
  }
  return walk;
}

// The innermost field, note reference, note mark or anchor holding the
// position (half-open), by brute force.
const TField* InnermostAt(const TDoc& doc, const TDocPos& position) {
  const TField* found = nullptr;
  for (const auto& owned : doc.Fields) {
    const TField& f = *owned;
    if (f.kind != kFieldField && f.kind != kFieldNoteReference && f.kind != kFieldNoteMark &&
        f.kind != kFieldShapeAnchor) {
      continue;
    }
    if (!PosInRange(position, f.Range())) continue;
    // A range replaces the one found so far when it lies within it. Of two equal ranges the later
    // in doc.Fields wins, so callers should compare positions and not pointers.
    if (!found || (ComparePos(f.start, found->start) >= 0 && ComparePos(f.end, found->end) <= 0)) {
      found = &f;
    }
  }
  return found;
}

class FieldList : public EditingFixture {};

TEST_F(FieldList, StaysEqualToTheMarksOverRandomEditsOfRealDocuments) {
  const fs::path folder = testing::SharedDir() / "corpus" / "rtf-lo";
  if (testing::SharedDir().empty() || !fs::exists(folder)) GTEST_SKIP() << "no shared corpus";
  // The fixed seed repeats the same edits on each run, so a failing step can be reached again.
  std::mt19937 random(31);
  int checkedLookups = 0;
  int undone = 0;
  for (const char* name :
       {"Bug47286.rtf", "checkboxes.rtf", "nested_anchors_in_header.rtf", "tika-017091.rtf"}) {
    SCOPED_TRACE(name);
    // A shown document, so that edits can be undone.
    TDoc d(true);
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16((folder / name).string());
    options.format = kDetectFormat;
    options.mode = kOpenComplete;
    ASSERT_TRUE(LoadFromFile(d, options));
    const auto randomPos = [&](std::int32_t lastPar) {
      const std::int32_t p = std::uniform_int_distribution<std::int32_t>(0, lastPar)(random);
      // The length counts the paragraph's end mark, so length - 1 is the last place in the text,
      // and 0 in an empty paragraph.
      const std::int32_t length = std::max(d.Par(p).length - 1, 0);
      return MakePos(p, std::uniform_int_distribution<std::int32_t>(0, length)(random));
    };
    for (int step = 0; step < 80; ++step) {
      const std::int32_t mainEnd = d.StoryEnd(kStoryMain);
      TDocPos a = randomPos(mainEnd);
      TDocPos b = a;
      // The end is at most 12 characters on and stays within the paragraph's text, so an edit
      // never joins paragraphs; a and b may be equal.
      b.offset = std::min(a.offset + std::uniform_int_distribution<int>(0, 12)(random),
                          std::max(d.Par(a.paragraph).length - 1, 0));
      // Of four steps two replace, one deletes and one undoes. That makes 20 undo attempts per
      // document and 80 over the four, against which the final check asks for more than 40.
      switch (step % 4) {
        case 0:
        case 1: {
          std::u16string text = u"new words";
          PerformCommand(d, dcReplaceText, &a, PointerArg(&b), 0, PointerArg(&text));
          break;
        }
        case 2:
          // The positions travel differently than in dcReplaceText: the data pointer stays null
          // and both go in as arguments.
          PerformCommand(d, dcDeleteRange, nullptr, PointerArg(&a), PointerArg(&b), 0);
          break;
        default:
          if (d.UndoIndex >= 0) {
            d.Undo();
            ++undone;
          }
          break;
      }
      RefreshFieldList(d);
      const TMarkWalk walk = WalkMarks(d);
      // After the order, the start and end stored in each object are compared with the places read
      // from the marks.
      ASSERT_EQ(d.FieldList, walk.order) << "step " << step;
      for (std::size_t i = 0; i < walk.order.size(); ++i) {
        ASSERT_EQ(ComparePos(walk.order[i]->start, walk.starts[i]), 0) << "step " << step;
        ASSERT_EQ(ComparePos(walk.order[i]->end, walk.ends[i]), 0) << "step " << step;
      }
      std::vector<TField*> bookmarks;
      for (TField* f : walk.order) {
        if (f->kind == kFieldBookmark && !(f->flags & kFieldHiddenBookmark)) bookmarks.push_back(f);
      }
      ASSERT_EQ(d.BookmarksByPos, bookmarks);
      for (int probe = 0; probe < 10; ++probe) {
        // Probes fall anywhere in the document, also in paragraphs outside the main story,
        // although the edits stay within it.
        const TDocPos at = randomPos(d.ParCount() - 1);
        const TField* expected = InnermostAt(d, at);
        const TField* found = FindFieldAt(d, at, nullptr, nullptr, kAnyFieldType, kAnyLookupKind);
        // Both must be null or both set before either is read below.
        ASSERT_EQ(found != nullptr, expected != nullptr);
        if (found) {
          EXPECT_EQ(ComparePos(found->start, expected->start), 0);
          EXPECT_EQ(ComparePos(found->end, expected->end), 0);
          ++checkedLookups;
        }
      }
    }
  }
  EXPECT_GT(checkedLookups, 0) << "the documents hold no fields";
  EXPECT_GT(undone, 40) << "the edits were not undone";
}

TEST_F(FieldList, NestedLinkIsFoundInsideItsFieldAndAnEmptyFieldOnlyInclusively) {
  Object(kFieldField, kFieldTypeTOC);
  Object(kFieldField, kFieldTypeHyperlink);
  Object(kFieldField, kFieldTypePage);
  Object(kFieldBookmark)->text = u"Mark";
  // Without marks the text is abclinkdefg: object 0 covers 1 to 8, the bookmark 2 to 9, the link 3
  // to 7, and the page field is empty at 10. The bookmark and object 0 overlap, but neither holds
  // the other.
  P(u"a[0b[3c[1link]1d]0e]3f[2]2g");
  doc.SetFlag(kFlagFieldListDirty, true);
  EXPECT_EQ(FindFieldAt(doc, MakePos(0, 4), nullptr, nullptr, kAnyFieldType, kAnyLookupKind),
            objects[1]);
  // Offset 2 is also where the bookmark starts, but bookmarks are not among the kinds this lookup
  // returns.
  EXPECT_EQ(FindFieldAt(doc, MakePos(0, 2), nullptr, nullptr, kAnyFieldType, kAnyLookupKind),
            objects[0]);
  EXPECT_EQ(FieldWithTypeAt(doc, MakePos(0, 7), kFieldTypeHyperlink), nullptr)
      << "the end of a range is outside it";
  EXPECT_EQ(FieldWithTypeAt(doc, MakePos(0, 10), kFieldTypePage), nullptr);
  doc.PushFlag(kFlagInclusiveFieldLookup);
  EXPECT_EQ(FieldWithTypeAt(doc, MakePos(0, 10), kFieldTypePage), objects[2]);
  doc.PopFlag();
  // Enclosure is judged at the start alone: at 3 the bookmark is the innermost object around the
  // link, and at 2 the bookmark lies in object 0 although it ends after it.
  EXPECT_EQ(objects[1]->enclosingAtStart, objects[3]);
  EXPECT_EQ(objects[3]->enclosingAtStart, objects[0]);
}

TEST_F(FieldList, BookmarkNamesAreFoundWithoutRegardToCaseButWithAccents) {
  // The locale is shared state, so it is fixed to US English here and set back at the end; the
  // checks between are EXPECTs, which do not leave the test early.
  platform::SetUserDefaultLocale(1033);
  Object(kFieldBookmark)->text = u"Résumé";
  Object(kFieldBookmark)->text = u"alpha";
  Object(kFieldBookmark)->text = u"Hidden";
  objects[2]->flags = kFieldHiddenBookmark;
  P(u"[0x]0[1y]1[2z]2");
  doc.SetFlag(kFlagFieldListDirty, true);
  EXPECT_EQ(FindBookmark(doc, u"ALPHA"), objects[1]);
  EXPECT_EQ(FindBookmark(doc, u"rÉsumÉ"), objects[0]);
  EXPECT_EQ(FindBookmark(doc, u"Resume"), nullptr);
  EXPECT_EQ(FindBookmark(doc, u"hidden"), nullptr);
  // With true the list is ordered by name, with false by place, and the hidden bookmark appears in
  // neither.
  EXPECT_EQ(qm::Bookmarks(doc, true), (std::vector<TField*>{objects[1], objects[0]}));
  EXPECT_EQ(qm::Bookmarks(doc, false), (std::vector<TField*>{objects[0], objects[1]}));

  // Renamed in place: the same object sorts by its new name.
  objects[1]->text = u"zulu";
  doc.SetFlag(kFlagFieldListDirty, true);
  EXPECT_EQ(qm::Bookmarks(doc, true), (std::vector<TField*>{objects[0], objects[1]}));
  EXPECT_EQ(FindBookmark(doc, u"alpha"), nullptr);
  platform::SetUserDefaultLocale(0);
}

}  // namespace
}  // namespace qm::test
