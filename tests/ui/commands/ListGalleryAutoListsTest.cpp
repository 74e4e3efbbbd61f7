// Lists started by typing a bullet or a number at the start of a paragraph:
// which list the gallery gives, what is left of the typed text, and that the
// list is one undo step of its own after the typing.
#include "ui/commands/ListGalleryAutoLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Fonts.h"
#include "document/AutoLists.h"
#include "document/NumberFormats.h"
#include "document/ObjectRefs.h"
#include "document/Shapes.h"
#include "editing/CommandDispatcher.h"
#include "language/AutocorrectOptions.h"
#include "language/AutocorrectRules.h"
#include "ui/RuleWorld.h"

namespace qm::test {
namespace {

class TTypingWorld : public TRuleWorld {
 public:
  TTypingWorld() {
    InstallAutocorrectWorkers();
    InstallAutoListStart();
    LanguageRuns({{0x409, u""}});
    Caret(0, 0);
  }
  ~TTypingWorld() override { SetAutocorrectServices({}); }

  void Type(std::u16string_view text) {
    for (const char16_t c : text) TypeOne(c);
  }
  void TypeOne(char16_t c) {
    std::u16string one(1, c);
    PerformCommand(doc, dcTypeText, &one, 0);
  }
  const TAutoList* ListOf(std::int32_t p) {
    const std::int32_t ref = GetAttr(doc.Par(p).format, kParList);
    return IsDefined(ref) && ref > 0 ? ObjectFromRef<TAutoList>(ref) : nullptr;
  }
};

std::u16string FontOf(const TListLevel& level) {
  const std::int32_t ref = level.charFormat[kCharFont];
  const TRegFont* font = IsDefined(ref) ? RegFontByRef(ref) : nullptr;
  return font ? font->name : u"";
}

TEST(ListGalleryAutoListsTest, TypedBulletsAndNumbersStartListsAsOneStep) {
  struct TCase {
    std::u16string typed;
    bool autoLists;
    bool listed;
    std::string text;  // of the paragraph afterwards
    std::u16string levelText;
    std::int32_t style;
    std::u16string font;
  };
  const std::int32_t bullet = kNumberingFirstBullet;
  const TCase cases[] = {
      {u"1. First", true, true, "First", {0, u'.'}, kNumberingDecimal, u""},
      {u"a) First", true, true, "First", {0, u')'}, kNumberingLowerLetter, u""},
      {u"* First", true, true, "First", u"\u00B7", bullet, u"Symbol"},
      {u"> First", true, true, "First", u"\u00D8", bullet, u"Wingdings"},
      {u"- First", true, true, "First", u"-", bullet, u""},
      {u"1. First", false, false, "1. First", {}, 0, u""},
      {u"* First", false, false, "* First", {}, 0, u""},
      // Not a list number: no list, the text as typed.
      {u"7. First", true, false, "7. First", {}, 0, u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()) + (c.autoLists ? " on" : " off"));
    TTypingWorld w;
    std::uint16_t& flags = GetAutocorrectManager().Switches().flags;
    const std::uint16_t saved = flags;
    flags = c.autoLists ? (flags | kAcAutoLists) : (flags & ~kAcAutoLists);
    w.Type(c.typed);
    w.TypeOne(u'\r');
    const std::string typed = w.Dump();
    const std::int32_t index = w.doc.UndoIndex;
    AutocorrectAfterTyped(w.doc, U'\r');
    flags = saved;
    const TAutoList* list = w.ListOf(0);
    EXPECT_EQ(PlainText(w.doc, 0), c.text);
    ASSERT_EQ(list != nullptr, c.listed);
    if (!list) {
      EXPECT_EQ(w.Dump(), typed);
      continue;
    }
    EXPECT_TRUE(list->IsSingleLevel());
    EXPECT_EQ(list->Level(0).levelText, c.levelText);
    EXPECT_EQ(list->Level(0).numberingStyle, c.style);
    EXPECT_EQ(FontOf(list->Level(0)), c.font);
    const std::string listed = w.Dump();
    EXPECT_EQ(w.doc.UndoIndex, index + 1);
    w.doc.Undo();
    EXPECT_EQ(w.Dump(), typed);
    w.doc.Redo();
    EXPECT_EQ(w.Dump(), listed);
  }
}

// A small in-line picture, a blank and a word: the picture becomes the
// bullet, and the picture and blank leave the text, as one step. A picture
// over an inch, or the picture bullets switched off, start nothing.
TEST(ListGalleryAutoListsTest, ASmallPictureTypedFirstBecomesTheBullet) {
  struct TCase {
    const char* name;
    std::int32_t side;  // twips, as shown
    std::uint8_t autoBullets;
    bool listed;
  };
  const TCase cases[] = {
      {"a small picture", 300, 0x1F, true},
      {"a picture over an inch", 1500, 0x1F, false},
      {"picture bullets off", 300, 0x17, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTypingWorld w;
    // The picture's paragraph follows the world's empty one.
    w.P(u"#");
    const std::int32_t p = w.doc.ParCount() - 1;
    TShape& picture = *w.doc.Shapes.back();
    picture.props.naturalWidth = picture.props.naturalHeight = c.side;
    w.Caret(p, 1);
    std::uint16_t& flags = GetAutocorrectManager().Switches().flags;
    std::uint8_t& bullets = GetAutocorrectManager().Switches().autoBullets;
    const std::uint16_t savedFlags = flags;
    const std::uint8_t savedBullets = bullets;
    flags |= kAcAutoLists;
    bullets = c.autoBullets;
    w.Type(u" First\r");
    const std::string typed = w.Dump();
    AutocorrectAfterTyped(w.doc, U'\r');
    flags = savedFlags;
    bullets = savedBullets;
    const TAutoList* list = w.ListOf(p);
    ASSERT_EQ(list != nullptr, c.listed);
    if (!list) {
      EXPECT_EQ(w.Dump(), typed);
      continue;
    }
    EXPECT_EQ(PlainText(w.doc, p), "First");
    const TShape* bullet = list->Level(0).pictureBullet;
    ASSERT_NE(bullet, nullptr);
    EXPECT_NE(bullet, &picture);
    EXPECT_EQ(bullet->DisplayedSize(), std::make_pair(c.side, c.side));
    EXPECT_EQ(FontOf(list->Level(0)), u"");
    // The bullet's own copy of the picture stays in the shape list (as a
    // gallery entry's copied bullets do), used by nothing after Undo.
    const auto withoutShapes = [](std::string dump) {
      const std::size_t from = dump.find("\nshapes ");
      return dump.erase(from, dump.find("\nlists", from) - from);
    };
    w.doc.Undo();
    EXPECT_EQ(withoutShapes(w.Dump()), withoutShapes(typed));
  }
}

// Enter after the typed starter leaves the caret in a new paragraph that is
// already part of the list, as Enter inside any list does; an empty item and
// Enter end the list again.
TEST(ListGalleryAutoListsTest, TheParagraphAfterTheStarterContinuesTheList) {
  struct TCase {
    std::u16string typed;  // "\r" is Enter
    std::vector<std::u16string> labels;  // of every paragraph afterwards
    bool oneList;  // the listed paragraphs share one list
  };
  const TCase cases[] = {
      {u"1. First\rSecond", {u"1. ", u"2. "}, true},
      {u"a) First\rSecond\rThird", {u"a) ", u"b) ", u"c) "}, true},
      // A bullet has no label text; the list it belongs to tells.
      {u"* First\rSecond", {u"", u""}, true},
      // The empty item takes its list off; the next line is plain.
      {u"1. First\r\rAfter", {u"1. ", u"", u""}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    TTypingWorld w;
    std::uint16_t& flags = GetAutocorrectManager().Switches().flags;
    const std::uint16_t saved = flags;
    flags |= kAcAutoLists | kAcAsYouType;
    for (const char16_t ch : c.typed) {
      w.TypeOne(ch);
      if (ch == u'\r') AutocorrectAfterTyped(w.doc, U'\r');
    }
    flags = saved;
    ASSERT_EQ(w.doc.ParCount(), static_cast<std::int32_t>(c.labels.size()));
    const TAutoList* first = w.ListOf(0);
    ASSERT_NE(first, nullptr);
    for (std::size_t p = 0; p < c.labels.size(); ++p) {
      SCOPED_TRACE(p);
      const auto at = static_cast<std::int32_t>(p);
      EXPECT_EQ(w.doc.Par(at).GetListLabelText(), c.labels[p]);
      const bool listed = c.oneList || p == 0;
      EXPECT_EQ(w.ListOf(at), listed ? first : nullptr);
    }
  }
}

}  // namespace
}  // namespace qm::test
