/*
 * Runs the workers that change character, paragraph, tab, page and style formatting on small
 * documents and compares the outcome with literal values or with a model of the change. A test
 * builds paragraphs, sets a selection, caret or explicit range, and mostly calls the worker
 * through Run, which wraps it in an operation and tells whether an undo step was left. Results are
 * read back from the paragraphs' own streams and formats. A dump taken before the worker then lets
 * undo and redo be checked. Options, brush and services are reached through free functions, not
 * through the document, so a value set in one place stays in force for the calls that follow.
 */
#include "editing/FormattingWorkers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/DocumentDump.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "document/Undo.h"
#include "editing/EditingTestSupport.h"
#include "layout/LayoutTestSupport.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "support/HeadlessDocWindow.h"
#include "support/TestServices.h"

namespace qm::test {
namespace {

using TSlots = std::map<int, std::int32_t>;

// Slots that are not named stay undefined, which a worker reads as "leave as it is". An empty map
// is therefore a request that changes nothing.
TFontFormat CharRequest(const TSlots& slots) {
  TFontFormat format = AllUndefinedCharFormat();
  for (const auto& [slot, value] : slots) format[slot] = value;
  return format;
}

// The paragraph counterpart of CharRequest: attributes that are not named stay undefined and are
// left alone by the worker.
TParFormat ParRequest(const std::map<int, std::int32_t>& attributes) {
  TParFormat format = AllUndefinedParFormat();
  for (const auto& [attribute, value] : attributes) SetAttr(format, attribute, value);
  return format;
}

// The format in force at the start of a stream, before its first switch. Building and reading
// paragraphs both start from it, so the two agree on what an unswitched slot holds.
TFontFormat StreamDefault() {
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  return format;
}

// The format of every character of a paragraph, read from its switches.
std::vector<TFontFormat> CharFormats(const TPar& par) {
  // Keeps a running format that each switch alters and copies it for each character. The paragraph
  // mark counts as a character, so "ab" gives three entries and an empty paragraph gives one.
  std::vector<TFontFormat> formats;
  TFontFormat running = StreamDefault();
  TContentWalker walker(par.content);
  for (TStreamItem item; walker.Next(item);) {
    // Tags such as field bounds or row ends are passed over here: their codes are no format slots
    // and must not be used as an index.
    if (item.isTag && IsAttrCode(item.code)) running[item.code] = item.value;
    if (item.IsCharacter()) formats.push_back(running);
  }
  return formats;
}

// The rules that keep a stream minimal: no switch that changes nothing, one
// switch per slot between two characters, none after the last character.
::testing::AssertionResult StreamIsMinimal(const TPar& par) {
  // Two formats are kept: the running one, and the one the previous character had. A switch is
  // measured against the latter, since one that repeats the previous character's value has no
  // effect on the next.
  TFontFormat running = StreamDefault();
  TFontFormat atLastChar = running;
  std::vector<int> switched;
  std::int32_t index = 0;
  TContentWalker walker(par.content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.IsCharacter()) {
      // A character closes the group of switches before it, so the same slot may be switched again
      // from here on.
      switched.clear();
      atLastChar = running;
      ++index;
      continue;
    }
    if (!item.isTag || !IsAttrCode(item.code)) continue;
    if (std::find(switched.begin(), switched.end(), item.code) != switched.end()) {
      return ::testing::AssertionFailure()
             << "slot " << int{item.code} << " switched twice before " << index;
    }
    switched.push_back(item.code);
    if (item.value == atLastChar[item.code]) {
      return ::testing::AssertionFailure()
             << "slot " << int{item.code} << " switched to its value before " << index;
    }
    running[item.code] = item.value;
  }
  // Switches still in the group when the stream ends had no character after them to apply to.
  if (!switched.empty()) return ::testing::AssertionFailure() << "switches after the last char";
  return ::testing::AssertionSuccess();
}

// A shown document on pages of 40 lines of 60 characters, laid out by the
// grid breaker, with a "Normal" style and the update after an operation.
class FormattingWorkers : public qm::testing::TWithTestServices,
                          public qm::testing::TWithHeadlessWindows,
                          public LayoutFixture {
 protected:
  FormattingWorkers() : LayoutFixture(true) {}

  void SetUp() override {
    LayoutFixture::SetUp();
    SetPage(40, 60);
    doc.Styles.AddDefaultStyles();
  }
  void TearDown() override {
    // The services that tests install capture local variables by reference, so they have to be
    // taken out before another test could call them.
    SetStyleApplyServices({});
    SetFormattingServices({});
    LayoutFixture::TearDown();
  }

  // A paragraph of runs, each with its slots (the others at their defaults).
  TPar& RunsPar(const std::vector<std::pair<std::u16string, TSlots>>& runs) {
    // A document starts with one paragraph, so the first call fills that one and later calls
    // append. Without this, paragraph numbers would be off by one.
    TPar& par = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    TFontFormat running = StreamDefault();
    for (const auto& [text, slots] : runs) {
      // Each run starts again from the defaults, not from the run before. After an italic run, a
      // run that asks just for size 20 gets two switches: italic back to 0 and size to 20.
      TFontFormat wanted = StreamDefault();
      for (const auto& [slot, value] : slots) wanted[slot] = value;
      for (int slot = 0; slot < kCharSlotCount; ++slot) {
        // Writing just the differences gives a stream that is minimal from the start, so a later
        // failure of ExpectAllMinimal points to the worker.
        if (wanted[slot] != running[slot]) par.AppendTag(slot, wanted[slot]);
      }
      running = wanted;
      Fill(par, text);
    }
    // The mark comes without a switch of its own and so has the format of the last run, which is
    // why the expected values below include it.
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    par.ResolveFormats();
    return par;
  }

  // Runs a worker as the command dispatcher does; true when it left an undo step.
  bool Run(const std::function<void()>& worker) {
    // The undo position before the worker; a worker that changes nothing has to leave it where it
    // is.
    const std::int32_t steps = doc.UndoIndex;
    auto operation = doc.BeginOperation(kOpGeneric);
    worker();
    doc.EndOperation();
    // The layout and view follow just when something was recorded. The commit comes after that in
    // either case and decides whether a step remains.
    if (operation->Changed()) doc.UpdateAfterOperation();
    doc.CommitOperation(std::move(operation));
    return doc.UndoIndex > steps;
  }

  // Takes at least one range, because the caret goes to the end of the first one given. The ranges
  // are put in order by Normalize, and SelectionChanged comes last so that it sees the final
  // selection and caret.
  void Select(std::initializer_list<TDocRange> ranges) {
    doc.Selection.SetCount(0);
    for (const TDocRange& range : ranges) doc.Selection.Insert(doc.Selection.Count(), range);
    doc.Selection.Normalize();
    doc.Caret = ranges.begin()->end;
    SelectionChanged(doc);
  }
  void PlaceCaret(std::int32_t paragraph, std::int32_t offset) {
    ClearFragment(doc.Selection);
    doc.Caret = MakePos(paragraph, offset);
    SelectionChanged(doc);
  }

  // Copies the formats out of the document, so a snapshot taken before a worker is not altered by
  // it.
  std::vector<std::vector<TFontFormat>> AllCharFormats() {
    std::vector<std::vector<TFontFormat>> all;
    for (std::int32_t p = 0; p < doc.ParCount(); ++p) all.push_back(CharFormats(doc.Par(p)));
    return all;
  }

  // Undo gives back the document before the step, redo the one after.
  void ExpectUndoRedo(const std::string& before) {
    // The state after the worker is dumped here, the one before has to come from the caller, taken
    // ahead of Run. The check ends with a redo, so a test can go on from the changed document.
    const std::string after = DumpDocument(doc);
    doc.Undo();
    EXPECT_EQ(DumpDocument(doc), before);
    doc.Redo();
    EXPECT_EQ(DumpDocument(doc), after);
  }

  void ExpectAllMinimal() {
    for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
      EXPECT_TRUE(StreamIsMinimal(doc.Par(p))) << "paragraph " << p;
    }
  }

  // Bases the style on style 0 and sets the given slots and attributes; whatever is not named is
  // left as AddNewStyle made it.
  TStyle& AddStyle(std::u16string name, const TSlots& slots,
                   const std::map<int, std::int32_t>& attributes = {}) {
    TStyle& style = doc.Styles.AddNewStyle();
    style.name = style.displayName = std::move(name);
    style.basedOn = 0;
    for (const auto& [slot, value] : slots) style.charFormat[slot] = value;
    for (const auto& [attribute, value] : attributes) SetAttr(style.parFormat, attribute, value);
    return style;
  }

  std::int32_t Attr(std::int32_t paragraph, int attribute) {
    return GetAttr(doc.Par(paragraph).format, attribute);
  }
  // Reads the stream again on each call, so it shows the state at that moment. The index has to be
  // below the paragraph's length, and the last valid one is the mark.
  std::int32_t SlotAt(std::int32_t paragraph, std::int32_t index, int slot) {
    return CharFormats(doc.Par(paragraph))[static_cast<std::size_t>(index)][slot];
  }
};

// The end is exclusive: Range(0, 2, 0, 9) covers the characters 2 to 8 of paragraph 0.
TDocRange Range(std::int32_t p1, std::int32_t o1, std::int32_t p2, std::int32_t o2) {
  return {MakePos(p1, o1), MakePos(p2, o2)};
}

// ---- Character formatting ---------------------------------------------------------------

// Every worker meets three shapes of target: one range, several fragments
// (two in one paragraph) and a range across paragraphs.
struct TTargetCase {
  const char* name;
  std::vector<TDocRange> ranges;
};
// In the character tests the first target is "cdefghi", which begins at a run's edge and ends
// inside a run. The second is "bc", "gh" and "qrst", leaving paragraph 1 alone. The third takes
// "hij" with its mark, all of paragraph 1 and "qrs". Paragraph 3 is outside each target.
const TTargetCase kTargets[] = {
    {"SingleRange", {Range(0, 2, 0, 9)}},
    {"ThreeFragments", {Range(0, 1, 0, 3), Range(0, 6, 0, 8), Range(2, 0, 2, 4)}},
    {"AcrossParagraphs", {Range(0, 7, 2, 3)}},
};

using TCharWorker = void (*)(TDoc&, const TCompoundFragment&);
using TCharExpectation = TFontFormat (*)(const TDoc&, TFontFormat);
// Pairs a worker with a model of its effect on one character. Plain function pointers are enough
// because the lambdas capture nothing; the document comes in as an argument.
struct TCharWorkerCase {
  const char* name;
  TCharWorker apply;
  // The format a character of the target has afterwards.
  TCharExpectation expect;
};
const TCharWorkerCase kCharWorkers[] = {
    {"FormatFont",
     [](TDoc& d, const TCompoundFragment& f) {
       FormatFont(d, &f, nullptr, CharRequest({{kCharBold, 1}, {kCharSize, 32}}));
     },
     [](const TDoc&, TFontFormat format) {
       // The model merges the request into the old format, so slots the request leaves undefined
       // must come through unchanged, such as the italic of "cdef".
       MergeCharFormat(format, CharRequest({{kCharBold, 1}, {kCharSize, 32}}));
       return format;
     }},
    {"AdjustFontAttribute",
     [](TDoc& d, const TCompoundFragment& f) { AdjustFontAttribute(d, &f, nullptr, kCharSize, 3); },
     [](const TDoc&, TFontFormat format) {
       // A small amount is added to each character's own size, so 24 becomes 27 and 20 becomes 23
       // within one call.
       format[kCharSize] += 3;
       return format;
     }},
    {"ResetToStyleFormat",
     [](TDoc& d, const TCompoundFragment& f) { ResetToStyleFormat(d, &f, nullptr, true); },
     [](const TDoc& d, TFontFormat format) {
       TFontFormat normal;
       // Style 0 is resolved first, since a style may leave slots to others; what is still
       // undefined after that leaves the character as it was.
       ResolveStyleFormat(d.Styles[0], &normal, nullptr, 0);
       MergeCharFormat(format, normal);
       return format;
     }},
};

class CharWorkerTargets
    : public FormattingWorkers,
      public ::testing::WithParamInterface<std::tuple<TCharWorkerCase, TTargetCase>> {};

TEST_P(CharWorkerTargets, ReachExactlyTheTargetAndUndo) {
  const auto& [worker, target] = GetParam();
  RunsPar({{u"ab", {}}, {u"cdef", {{kCharItalic, 1}}}, {u"ghij", {{kCharSize, 20}}}});
  RunsPar({{u"klm", {{kCharBold, 1}}}, {u"nop", {}}});
  RunsPar({{u"qr", {{kCharColor, 255}}}, {u"stuv", {}}});
  RunsPar({{u"wxyz", {{kCharUnderline, 1}}}});
  const auto before = AllCharFormats();
  const std::string dump = DumpDocument(doc);
  TCompoundFragment fragment;
  // Emptied first so that the inserts below make up the whole target. The fragment goes to the
  // worker directly, and the document's own selection plays no part.
  fragment.SetCount(0);
  for (const TDocRange& range : target.ranges) fragment.Insert(fragment.Count(), range);

  const auto& apply = worker.apply;  // clang 14 lambdas cannot capture a structured binding
  // One call handles the whole target inside one operation, which is why a single undo step is
  // expected even for three fragments.
  ASSERT_TRUE(Run([&] { apply(doc, fragment); }));
  const auto after = AllCharFormats();
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    for (std::int32_t i = 0; i < doc.Par(p).length; ++i) {
      // The loop runs over the marks as well, so a worker that formats one character too many at
      // the end of a paragraph is caught here.
      const bool inside = PosInFragment(MakePos(p, i), fragment);
      const TFontFormat expected = inside ? worker.expect(doc, before[p][i]) : before[p][i];
      EXPECT_TRUE(SameCharFormat(after[p][i], expected)) << p << "." << i;
    }
  }
  ExpectAllMinimal();
  EXPECT_EQ(doc.UndoList.size(), 1u);
  ExpectUndoRedo(dump);
}

INSTANTIATE_TEST_SUITE_P(FormattingWorkers, CharWorkerTargets,
                         ::testing::Combine(::testing::ValuesIn(kCharWorkers),
                                            ::testing::ValuesIn(kTargets)),
                         [](const auto& param) {
                           // Test names may hold just letters, digits and underscores, so the two
                           // case names are joined into one such as "FormatFont_SingleRange".
                           return std::string(std::get<0>(param.param).name) + "_" +
                                  std::get<1>(param.param).name;
                         });

// Describes a worker by the one attribute it is to change and the value expected; the test
// compares whole formats, so a side effect on another attribute fails it.
struct TParWorkerCase {
  const char* name;
  void (*apply)(TDoc&, const TCompoundFragment&);
  int attribute;
  std::int32_t value;  // what the touched paragraphs hold afterwards
};
// The step case starts from a spacing of 0 and expects 60. ApplyStyle is called without reset, so
// the style index is the one attribute that may differ afterwards.
const TParWorkerCase kParWorkers[] = {
    {"FormatPars",
     [](TDoc& d, const TCompoundFragment& f) {
       FormatPars(d, &f, nullptr, ParRequest({{kParAlignment, 2}}));
     },
     kParAlignment, 2},
    {"StepParAttribute",
     [](TDoc& d, const TCompoundFragment& f) {
       StepParAttribute(d, &f, nullptr, kStepSpaceBeforeMore, 0);
     },
     kParSpaceBefore, 60},
    {"ApplyStyle",
     [](TDoc& d, const TCompoundFragment& f) {
       ApplyStyle(d, &f, nullptr, nullptr, nullptr, false, 1);
     },
     kParStyle, 1},
};

class ParWorkerTargets
    : public FormattingWorkers,
      public ::testing::WithParamInterface<std::tuple<TParWorkerCase, TTargetCase>> {};

TEST_P(ParWorkerTargets, ChangeTheTouchedParagraphsAndUndo) {
  const auto& [worker, target] = GetParam();
  // Makes sure that a style with index 1 exists for the ApplyStyle case. Its bold must not matter,
  // because that case does not reset the text.
  AddStyle(u"Other", {{kCharBold, 1}});
  for (const char16_t* text : {u"abcdefghij", u"klmnop", u"qrstuv", u"wxyz"}) Par(text);
  std::vector<TParFormat> before;
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) before.push_back(doc.Par(p).format);
  const std::string dump = DumpDocument(doc);
  TCompoundFragment fragment;
  fragment.SetCount(0);
  for (const TDocRange& range : target.ranges) fragment.Insert(fragment.Count(), range);

  const auto& apply = worker.apply;  // clang 14 lambdas cannot capture a structured binding
  ASSERT_TRUE(Run([&] { apply(doc, fragment); }));
  for (std::int32_t p = 0; p < doc.ParCount(); ++p) {
    bool touched = false;
    for (const TDocRange& range : target.ranges) {
      // A paragraph counts as touched when a range reaches it at all, however few characters are
      // covered. For the three fragments these are paragraphs 0 and 2.
      touched = touched || (range.start.paragraph <= p && p <= range.end.paragraph);
    }
    TParFormat expected = before[static_cast<std::size_t>(p)];
    if (touched) SetAttr(expected, worker.attribute, worker.value);
    EXPECT_TRUE(SameParFormat(doc.Par(p).format, expected)) << p;
  }
  EXPECT_EQ(doc.UndoList.size(), 1u);
  ExpectUndoRedo(dump);
}

INSTANTIATE_TEST_SUITE_P(FormattingWorkers, ParWorkerTargets,
                         ::testing::Combine(::testing::ValuesIn(kParWorkers),
                                            ::testing::ValuesIn(kTargets)),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).name) + "_" +
                                  std::get<1>(param.param).name;
                         });

TEST_F(FormattingWorkers, CharacterFormatThatChangesNothingLeavesNoStep) {
  RunsPar({{u"plain", {}}, {u"bold", {{kCharBold, 1}}}});
  // Covers exactly the bold run: "plain" takes the offsets 0 to 4 and "bold" 5 to 8. The request
  // asks for what is there already.
  Select({Range(0, 5, 0, 9)});
  EXPECT_FALSE(Run([&] { FormatFont(doc, nullptr, nullptr, CharRequest({{kCharBold, 1}})); }));
  EXPECT_FALSE(Run([&] { FormatFont(doc, nullptr, nullptr, AllUndefinedCharFormat()); }));
  // A highlight of 0xFE000000 means "leave the highlight".
  EXPECT_FALSE(Run([&] {
    FormatFont(doc, nullptr, nullptr, CharRequest({{kCharHighlight, int32_t(0xFE000000u)}}));
  }));
  EXPECT_TRUE(doc.UndoList.empty());
  EXPECT_FALSE(doc.Modified);
}

TEST_F(FormattingWorkers, SwitchingOnOneOfExclusiveSlotsSwitchesTheOtherOff) {
  struct TCase {
    TSlots request;
    TSlots expected;
  };
  // Asking for both slots of a pair leaves the second one on: small caps and all caps together
  // give all caps. Shadow and outline do not exclude each other, so both stay.
  const std::vector<TCase> cases = {
      {{{kCharSmallCaps, 1}, {kCharAllCaps, 1}}, {{kCharSmallCaps, 0}, {kCharAllCaps, 1}}},
      {{{kCharStrike, 1}, {kCharDoubleStrike, 1}}, {{kCharStrike, 0}, {kCharDoubleStrike, 1}}},
      {{{kCharShadow, 1}, {kCharEmboss, 1}}, {{kCharShadow, 0}, {kCharEmboss, 1}}},
      {{{kCharOutline, 1}, {kCharEngrave, 1}}, {{kCharOutline, 0}, {kCharEngrave, 1}}},
      {{{kCharEmboss, 1}, {kCharEngrave, 1}}, {{kCharEmboss, 0}, {kCharEngrave, 1}}},
      {{{kCharShadow, 1}, {kCharOutline, 1}}, {{kCharShadow, 1}, {kCharOutline, 1}}},
  };
  // The cases share this paragraph and run one after another, so each one also starts from the
  // effects left by those before it.
  RunsPar({{u"abc", {{kCharEmboss, 1}, {kCharSmallCaps, 1}, {kCharStrike, 1}}}});
  for (const TCase& c : cases) {
    const TDocRange all = Range(0, 0, 0, 3);
    FormatFont(doc, nullptr, &all, CharRequest(c.request));
    for (const auto& [slot, value] : c.expected) EXPECT_EQ(SlotAt(0, 1, slot), value) << slot;
  }
}

TEST_F(FormattingWorkers, BareCaretFormattingGoesToTheTypingFormatOrTheWord) {
  RunsPar({{u"one two", {}}});
  RunsPar({{u"", {}}});
  const TFontFormat bold = CharRequest({{kCharBold, 1}});

  // The caret stands inside "one". With formatting of the word switched off, the request goes to
  // the format for the next typed text, and the document's own characters stay as they are.
  PlaceCaret(0, 2);
  EXPECT_FALSE(Run([&] { FormatFont(doc, nullptr, nullptr, bold); }));
  EXPECT_EQ(ViewOf(doc).TypingFormat[kCharBold], 1);
  EXPECT_TRUE(doc.TypingFormatChanged);
  EXPECT_EQ(SlotAt(0, 1, kCharBold), 0);

  // Italic on a range afterwards carries the bold chosen at the caret.
  const TDocRange two = Range(0, 4, 0, 7);
  ASSERT_TRUE(Run([&] { FormatFont(doc, nullptr, &two, CharRequest({{kCharItalic, 1}})); }));
  EXPECT_EQ(SlotAt(0, 5, kCharBold), 1);
  EXPECT_EQ(SlotAt(0, 5, kCharItalic), 1);
  // Cleared by hand; otherwise the bold chosen at the caret would be carried into the range
  // formatted next.
  doc.TypingFormatChanged = false;

  Select({Range(0, 0, 0, 2)});
  ASSERT_TRUE(Run([&] {
    FormatFont(doc, nullptr, nullptr, CharRequest({{kCharStrike, 1}}), kFormatFontClearSelection);
  }));
  EXPECT_FALSE(HasSelection(doc));

  // From here a bare caret stands for the word around it: at offset 1 the colour reaches the
  // characters 0 to 2 and stops before the space at 3.
  FormattingOptions().formatWithoutSelection = true;
  PlaceCaret(0, 1);
  ASSERT_TRUE(Run([&] { FormatFont(doc, nullptr, nullptr, CharRequest({{kCharColor, 255}})); }));
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(SlotAt(0, i, kCharColor), 255);
  EXPECT_NE(SlotAt(0, 3, kCharColor), 255);

  PlaceCaret(0, 3);  // at the word's end: only the typing format
  EXPECT_FALSE(Run([&] { FormatFont(doc, nullptr, nullptr, CharRequest({{kCharSize, 40}})); }));
  EXPECT_EQ(ViewOf(doc).TypingFormat[kCharSize], 40);

  // Stepping the size at a bare caret steps the typing format.
  EXPECT_FALSE(Run([&] { AdjustFontAttribute(doc, nullptr, nullptr, kCharSize, 2000); }));
  // An amount of 2000 asks for the next size in the list and not for an addition, so 40 becomes
  // 44.
  EXPECT_EQ(ViewOf(doc).TypingFormat[kCharSize], 44);

  // With no text to format, the request goes to the paragraph mark, the character at index 0. This
  // is a change of the document and leaves a step, unlike the typing format.
  PlaceCaret(1, 0);  // an empty paragraph: its mark
  ASSERT_TRUE(Run([&] { FormatFont(doc, nullptr, nullptr, CharRequest({{kCharSize, 40}})); }));
  EXPECT_EQ(SlotAt(1, 0, kCharSize), 40);
}

// ---- Stepping a character attribute ----------------------------------------------------

TEST(SteppedFontAttribute, FollowsTheSizeListPercentagesAndLimits) {
  struct TCase {
    int slot;
    std::int32_t value, amount, expected;
  };
  // For sizes, 2000 and -2000 move along the size list, 2150 means 150 percent (24 becomes 36),
  // and small amounts are added. The results stay between 2 and 2000. Other slots add even large
  // amounts, so a scale of 100 with 5000 gives 5100.
  const TCase cases[] = {
      {kCharSize, 21, 2000, 22},
      {kCharSize, 2000, 2000, 2000},
      {kCharSize, 20, -2000, 18},
      {kCharSize, 16, -2000, 16},
      {kCharSize, 24, 2, 26},
      {kCharSize, 24, 2150, 36},
      {kCharSize, 3, -5, 2},
      {kCharSize, 1990, 1999, 2000},
      {kCharSpacing, 3, 0, 4},
      {kCharSpacing, -3, 10, 6},
      {kCharSpacing, 19999, 10, 20000},
      {kCharVerticalOffset, 999, 5, 1000},
      {kCharScale, 100, 5000, 5100},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SteppedFontAttribute(c.slot, c.value, c.amount), c.expected)
        << c.slot << " " << c.value << " " << c.amount;
  }
}

TEST_F(FormattingWorkers, SteppingAMixedSizeStepsEveryRunFromItsOwnValue) {
  RunsPar({{u"ab", {}}, {u"cd", {{kCharSize, 20}}}});
  RunsPar({{u"ef", {{kCharSize, 20}}}, {u"gh", {{kCharSize, 30}}}});
  const std::string dump = DumpDocument(doc);
  // Starts and ends inside a run, so two runs have to be split: "a" keeps 24 while "b" goes to 26,
  // and "g" goes to 32 while "h" keeps 30.
  Select({Range(0, 1, 1, 3)});
  ASSERT_TRUE(Run([&] { AdjustFontAttribute(doc, nullptr, nullptr, kCharSize, 2); }));
  // Four letters and the mark make five entries a paragraph. The first mark lies inside the
  // selection and is stepped from 20 to 22, the second lies outside and keeps 30.
  const std::vector<std::vector<std::int32_t>> sizes = {{24, 26, 22, 22, 22}, {22, 22, 32, 30, 30}};
  for (std::int32_t p = 0; p < 2; ++p) {
    for (std::int32_t i = 0; i < doc.Par(p).length; ++i) {
      EXPECT_EQ(SlotAt(p, i, kCharSize), sizes[p][i]) << p << "." << i;
    }
  }
  ExpectAllMinimal();
  ExpectUndoRedo(dump);

  // Already at the upper limit, so stepping finds no larger size and must leave no step.
  RunsPar({{u"big", {{kCharSize, 2000}}}});
  Select({Range(2, 0, 2, 3)});
  EXPECT_FALSE(Run([&] { AdjustFontAttribute(doc, nullptr, nullptr, kCharSize, 2000); }));
}

// ---- Paragraph formatting --------------------------------------------------------------

TEST_F(FormattingWorkers, IndentRequestsAreReadAgainstTheParagraphsOwnIndents) {
  struct TCase {
    std::int32_t ownFirst, ownLeft;
    std::map<int, std::int32_t> request;
    std::int32_t first, left;
  };
  // With a hanging indent a requested left indent is the place of the first line: 1440 with a
  // first indent of -360 is stored as 1800. Changing the first indent alone keeps the first line's
  // place, 720 - 360 = 360, so -720 gives a left of 1080. When both are given they are taken as
  // they stand. The last case would reach 40000 and is held at 32767.
  const std::vector<TCase> cases = {
      {-360, 720, {{kParLeftIndent, 1440}}, -360, 1800},
      {360, 720, {{kParLeftIndent, 1440}}, 360, 1440},
      {-360, 720, {{kParFirstIndent, -720}}, -720, 1080},
      {-360, 720, {{kParFirstIndent, 200}}, 200, 360},
      {0, 720, {{kParFirstIndent, -300}, {kParLeftIndent, 100}}, -300, 100},
      {-10000, 0, {{kParLeftIndent, 30000}}, -10000, 32767},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) Par(u"x");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto p = static_cast<std::int32_t>(i);
    SetFormat(doc.Par(p), kParFirstIndent, cases[i].ownFirst);
    SetFormat(doc.Par(p), kParLeftIndent, cases[i].ownLeft);
    // An empty range still touches the paragraph it lies in, so a paragraph format needs no
    // selected characters.
    const TDocRange range = Range(p, 0, p, 0);
    FormatPars(doc, nullptr, &range, ParRequest(cases[i].request));
    EXPECT_EQ(Attr(p, kParFirstIndent), cases[i].first) << i;
    EXPECT_EQ(Attr(p, kParLeftIndent), cases[i].left) << i;
  }
}

TEST_F(FormattingWorkers, ParagraphFormatChangesTheTouchedParagraphsOnly) {
  for (int i = 0; i < 6; ++i) Par(u"text");
  // One of the touched paragraphs already has the requested alignment, so changed and unchanged
  // paragraphs meet in one step.
  SetFormat(doc.Par(4), kParAlignment, 2);
  const std::string dump = DumpDocument(doc);
  // Touches the paragraphs 0 and 2 to 4 by parts of their text; 1 and 5 stay outside and keep
  // alignment 0.
  Select({Range(0, 2, 0, 3), Range(2, 3, 4, 1)});
  ASSERT_TRUE(Run([&] { FormatPars(doc, nullptr, nullptr, ParRequest({{kParAlignment, 2}})); }));
  const std::vector<std::int32_t> alignments = {2, 0, 2, 2, 2, 0};
  for (std::int32_t p = 0; p < 6; ++p) EXPECT_EQ(Attr(p, kParAlignment), alignments[p]) << p;
  EXPECT_EQ(doc.UndoList.size(), 1u);
  ExpectUndoRedo(dump);
  EXPECT_FALSE(Run([&] { FormatPars(doc, nullptr, nullptr, ParRequest({{kParAlignment, 2}})); }));
  EXPECT_FALSE(Run([&] { FormatPars(doc, nullptr, nullptr, AllUndefinedParFormat()); }));
  // The collapsed-heading attribute is not the paragraph format's to change.
  EXPECT_FALSE(Run([&] { FormatPars(doc, nullptr, nullptr, ParRequest({{kParCollapsed, 1}})); }));
}

TEST_F(FormattingWorkers, RowEndParagraphsTakeTheRowEndFormat) {
  Par(u"cell");
  TPar& rowEnd = doc.AppendPar();
  // The row is owned here while the paragraph's tag holds just its Ref, so it has to stay alive
  // until the test ends.
  auto row = std::make_unique<TTableRow>();
  rowEnd.AppendTag(kTagRowEnd, row->Ref());
  SetFormat(doc.Par(0), kParTableLevel, 1);
  SetFormat(rowEnd, kParTableLevel, 1);
  SetFormat(rowEnd, kParAlignment, 1);
  Select({Range(0, 0, 1, 1)});
  ASSERT_TRUE(Run([&] { FormatPars(doc, nullptr, nullptr, ParRequest({{kParAlignment, 2}})); }));
  EXPECT_EQ(Attr(0, kParAlignment), 2);
  // The requested alignment is not for the end of a row: this paragraph takes the alignment of the
  // common table format, yet keeps its table level, without which it would fall out of the table.
  EXPECT_EQ(Attr(1, kParAlignment), GetAttr(TableParFormat(), kParAlignment));
  EXPECT_EQ(Attr(1, kParTableLevel), 1);
}

TEST_F(FormattingWorkers, SteppingSpacingAndIndentsFollowsTheirRules) {
  for (int i = 0; i < 4; ++i) Par(u"text");
  SetFormat(doc.Par(0), kParSpaceBefore, -20);
  SetFormat(doc.Par(1), kParSpaceBefore, -20);
  SetFormat(doc.Par(2), kParSpaceBefore, 100);
  SetFormat(doc.Par(3), kParSpaceBefore, 100);
  const TDocRange first = Range(0, 0, 0, 1);
  const TDocRange second = Range(1, 0, 1, 1);
  const TDocRange rest = Range(2, 0, 3, 1);
  // Three calls inside one Run share one operation. The spacing of -20 is not stepped by adding:
  // more gives 340 and less gives 0, while 100 goes down by 60 to 40.
  ASSERT_TRUE(Run([&] {
    StepParAttribute(doc, nullptr, &first, kStepSpaceBeforeMore, 0);
    StepParAttribute(doc, nullptr, &second, kStepSpaceBeforeLess, 0);
    StepParAttribute(doc, nullptr, &rest, kStepSpaceBeforeLess, 0);
  }));
  EXPECT_EQ(Attr(0, kParSpaceBefore), 340);
  EXPECT_EQ(Attr(1, kParSpaceBefore), 0);
  EXPECT_EQ(Attr(2, kParSpaceBefore), 40);
  EXPECT_EQ(Attr(3, kParSpaceBefore), 40);

  // Spacing grows to 40 % of the page height at the most.
  const std::int32_t height = doc.Sections.back()->pageSetup.pageHeight;
  // Ten below the limit, so a full step would pass it and the result has to stop at the limit
  // exactly.
  SetFormat(doc.Par(0), kParSpaceAfter, height * 4 / 10 - 10);
  StepParAttribute(doc, nullptr, &first, kStepSpaceAfterMore, 0);
  EXPECT_EQ(Attr(0, kParSpaceAfter), height * 4 / 10);

  // Indents: each run of equal indents steps from its own values.
  const std::int32_t width = 60 * TGridBreaker::kCharWidth;
  struct TCase {
    int mode;
    std::int32_t first, left, amount;
    std::int32_t newFirst, newLeft;
  };
  // A left indent stays between 0 and the text width, and a hanging first line may not pass the
  // margin: with a first indent of -720 the left stops at 720. The hanging mode keeps the sum of
  // both indents: 0 + 720 equals -360 + 1080, and 200 + 100 equals 300 + 0 even where the left is
  // held at 0.
  const TCase cases[] = {
      {kStepLeftIndent, 0, 720, 360, 0, 1080},
      {kStepLeftIndent, 0, 360, -720, 0, 0},
      {kStepLeftIndent, -720, 1440, -1440, -720, 720},
      {kStepLeftIndent, 0, width - 100, 360, 0, width},
      {kStepHangingIndent, 0, 720, 360, -360, 1080},
      {kStepHangingIndent, 200, 100, -360, 300, 0},
  };
  for (const TCase& c : cases) {
    SetFormat(doc.Par(0), kParFirstIndent, c.first);
    SetFormat(doc.Par(0), kParLeftIndent, c.left);
    StepParAttribute(doc, nullptr, &first, c.mode, c.amount);
    EXPECT_EQ(Attr(0, kParFirstIndent), c.newFirst) << c.mode << " " << c.left;
    EXPECT_EQ(Attr(0, kParLeftIndent), c.newLeft) << c.mode << " " << c.left;
  }

  SetFormat(doc.Par(2), kParLeftIndent, 0);
  SetFormat(doc.Par(3), kParLeftIndent, 720);
  // One range over two paragraphs with different indents: 0 goes to 360 and 720 to 1080, so the
  // first paragraph's value is not spread over the second.
  ASSERT_TRUE(Run([&] { StepParAttribute(doc, nullptr, &rest, kStepLeftIndent, 360); }));
  EXPECT_EQ(Attr(2, kParLeftIndent), 360);
  EXPECT_EQ(Attr(3, kParLeftIndent), 1080);
}

// A multi-level bulleted list whose levels indent 720 further each.
std::unique_ptr<TAutoList> MultiLevelList(std::int32_t numberingStyle) {
  auto list = NewAutoList();
  for (int level = 0; level < kListLevelCount; ++level) {
    list->Level(level).numberingStyle = numberingStyle;
    SetAttr(list->Level(level).parFormat, kParFirstIndent, -360);
    // Level 0 indents 720, level 1 indents 1440 and so on, which lets a test tell from a
    // paragraph's indent which level it was taken from.
    SetAttr(list->Level(level).parFormat, kParLeftIndent, 720 * (level + 1));
  }
  return list;
}

TEST_F(FormattingWorkers, DemotingAndPromotingMoveListItemsBetweenLevels) {
  // The document takes ownership of the list; the reference below stays good as long as the
  // document keeps that list.
  doc.ListDefs.push_back(MultiLevelList(23));
  TAutoList& list = *doc.ListDefs.back();
  for (int i = 0; i < 3; ++i) {
    TPar& par = Par(u"item");
    SetFormat(par, kParList, list.Ref());
    SetFormat(par, kParListLevel, 0);
  }
  // Puts one item on the last level, so the same command meets items that can move and one that
  // cannot.
  SetFormat(doc.Par(2), kParListLevel, 8);
  const std::string dump = DumpDocument(doc);
  Select({Range(0, 0, 2, 1)});
  ASSERT_TRUE(Run([&] { StepParAttribute(doc, nullptr, nullptr, kStepDemote, 0); }));
  EXPECT_EQ(Attr(0, kParListLevel), 1);
  // Changing the level also brings that level's indents: 720 * 2 = 1440 with a first indent of
  // -360.
  EXPECT_EQ(Attr(0, kParLeftIndent), 1440);
  EXPECT_EQ(Attr(0, kParFirstIndent), -360);
  EXPECT_EQ(Attr(2, kParListLevel), 8);  // no level below the last
  ExpectUndoRedo(dump);

  // The check above ended with a redo, so this item is on level 1 and can go back to 0, with the
  // left indent of that level.
  const TDocRange second = Range(1, 0, 1, 0);
  ASSERT_TRUE(Run([&] { StepParAttribute(doc, nullptr, &second, kStepPromote, 0); }));
  EXPECT_EQ(Attr(1, kParListLevel), 0);
  EXPECT_EQ(Attr(1, kParLeftIndent), 720);
}

TEST_F(FormattingWorkers, DemotingInASingleLevelListTakesAFittingGalleryList) {
  TPar& par = Par(u"item");
  TAutoList& list = test::PutInSingleLevelList(doc, par);
  SetFormat(par, kParFirstIndent, -360);
  SetFormat(par, kParLeftIndent, 360);
  Select({Range(0, 0, 0, 1)});

  // No gallery has been installed yet, so there are no further levels to take and the command must
  // change nothing.
  EXPECT_FALSE(Run([&] { StepParAttribute(doc, nullptr, nullptr, kStepDemote, 0); }));

  // Both lists belong to the test and the service hands out plain pointers to them, so they have
  // to outlive the calls below.
  const auto bullets = MultiLevelList(23);
  const auto numbers = MultiLevelList(0);
  TFormattingServices services;
  services.listGallery = [&] {
    // The bulleted list comes first on purpose: the numbered one has to be chosen because it fits,
    // not because of its place.
    return std::vector<const TAutoList*>{bullets.get(), numbers.get()};
  };
  SetFormattingServices(services);
  const std::string dump = DumpDocument(doc);
  ASSERT_TRUE(Run([&] { StepParAttribute(doc, nullptr, nullptr, kStepDemote, 0); }));
  // Read through the reference taken before the command: the paragraph's own list is extended in
  // place and not exchanged for the gallery's list.
  EXPECT_FALSE(list.IsSingleLevel());
  // The length is given because the text begins with a null character, which would otherwise end
  // the literal at once and leave an empty string.
  EXPECT_EQ(list.Level(0).levelText, std::u16string(u"\u0000.", 2));  // its own level 0 stays
  EXPECT_EQ(list.Level(1).numberingStyle, 0);  // from the numbered gallery list
  // The new levels continue from the item's own indent in steps of 360, so level 3 has 360 + 3 *
  // 360 = 1440 and not the 2880 of the gallery list.
  EXPECT_EQ(GetAttr(list.Level(3).parFormat, kParLeftIndent), 360 + 3 * 360);
  EXPECT_EQ(Attr(0, kParListLevel), 1);
  EXPECT_EQ(Attr(0, kParLeftIndent), 720);
  ExpectUndoRedo(dump);
}

// ---- Tabs and page setup ----------------------------------------------------------------

TEST_F(FormattingWorkers, TabTableGoesToTheSelectedParagraphsAndTheDefaultWidthToTheDocument) {
  for (int i = 0; i < 3; ++i) Par(u"a\tb");
  TTabTable stops;
  TabListAddStop(stops, 1000, kTabLeft, kLeaderNone);
  // Paragraphs hold a table of tab stops as an index from the shared manager, so the stops are
  // shared first and the index is what gets compared.
  const int table = SharedTabManager().Share(stops);
  const std::string dump = DumpDocument(doc);
  Select({Range(1, 0, 2, 1)});
  // One call changes two things, the tab stops of the selected paragraphs and the default width of
  // the document, and one undo has to put back both.
  ASSERT_TRUE(Run([&] { FormatTabs(doc, table, 500); }));
  EXPECT_EQ(Attr(0, kParTabTable), 0);
  EXPECT_EQ(Attr(1, kParTabTable), table);
  EXPECT_EQ(Attr(2, kParTabTable), table);
  EXPECT_EQ(doc.DefaultTabWidth, 500);
  ExpectUndoRedo(dump);
  EXPECT_FALSE(Run([&] { FormatTabs(doc, table, 500); }));

  // With a bare caret the caret's paragraph is the target. The default width is 500 already, so
  // the step comes from the tab table alone.
  PlaceCaret(0, 1);
  ASSERT_TRUE(Run([&] { FormatTabs(doc, table, 500); }));
  EXPECT_EQ(Attr(0, kParTabTable), table);
}

TEST_F(FormattingWorkers, PageSetupChangesAreClampedAsTheRulesSay) {
  struct TCase {
    const char* name;
    std::function<void(TPageParams&)> change;
    std::function<void(const TPageParams&)> check;
  };
  // The text keeps a width of at least 180: a left margin of 20000 becomes 12240 - 1440 - 180 =
  // 10620, and a right margin is held against the new left one, 12240 - 6000 - 180 = 6060. The
  // header distance stops at 6336, which is 40 percent of 15840. Landscape swaps the sides just
  // when no size comes with it.
  const std::vector<TCase> cases = {
      {"left margin beyond the text room", [](TPageParams& c) { c.leftMargin = 20000; },
       [](const TPageParams& p) { EXPECT_EQ(p.leftMargin, 12240 - 1440 - 180); }},
      {"right margin after a new left margin",
       [](TPageParams& c) { c.leftMargin = 6000, c.rightMargin = 9000; },
       [](const TPageParams& p) { EXPECT_EQ(p.rightMargin, 12240 - 6000 - 180); }},
      {"all three given",
       [](TPageParams& c) { c.pageWidth = 10000, c.leftMargin = 1000, c.rightMargin = 2000; },
       [](const TPageParams& p) {
         EXPECT_EQ(p.pageWidth, 10000);
         EXPECT_EQ(p.leftMargin, 1000);
         EXPECT_EQ(p.textWidth, 7000);
       }},
      {"header distance", [](TPageParams& c) { c.headerDistance = 99999; },
       [](const TPageParams& p) { EXPECT_EQ(p.headerDistance, 6336); }},
      {"landscape without a size", [](TPageParams& c) { c.landscape = 1; },
       [](const TPageParams& p) {
         EXPECT_EQ(p.pageWidth, 15840);
         EXPECT_EQ(p.pageHeight, 12240);
       }},
      {"landscape with a size",
       [](TPageParams& c) { c.landscape = 1, c.pageWidth = 12240, c.pageHeight = 15840; },
       [](const TPageParams& p) { EXPECT_EQ(p.pageWidth, 12240); }},
  };
  Par(u"text");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the default page. The setup is written directly and not by an
    // operation, so the dump has to be taken after it.
    SetDefaultPageSetup(doc.Sections.back()->pageSetup);
    const std::string dump = DumpDocument(doc);
    TPageParams change;
    // Marks the fields as not given, so the case can then name just those it wants changed; a
    // plain default object would not express that.
    ClearPageParams(change);
    c.change(change);
    ASSERT_TRUE(Run([&] { ChangePageParams(doc, change, nullptr); }));
    c.check(doc.Sections.back()->pageSetup);
    doc.Undo();
    EXPECT_EQ(DumpDocument(doc), dump);
  }
  TPageParams nothing;
  ClearPageParams(nothing);
  // The page has this width already, so naming it must not count as a change.
  nothing.pageWidth = 12240;
  EXPECT_FALSE(Run([&] { ChangePageParams(doc, nothing, nullptr); }));
}

// ---- Styles -----------------------------------------------------------------------------

TEST_F(FormattingWorkers, ApplyingAStyleWithoutResetKeepsTheParagraphsFormatting) {
  const int heading = AddStyle(u"Big", {{kCharBold, 1}}, {{kParAlignment, 1}}).Index();
  RunsPar({{u"one", {{kCharItalic, 1}}}});
  SetFormat(doc.Par(0), kParAlignment, 2);
  const std::string dump = DumpDocument(doc);
  PlaceCaret(0, 1);
  // The false before the index asks for no reset: the paragraph gets the style's index but keeps
  // its alignment of 2 and does not take on the bold.
  ASSERT_TRUE(Run([&] { ApplyStyle(doc, nullptr, nullptr, nullptr, nullptr, false, heading); }));
  EXPECT_EQ(Attr(0, kParStyle), heading);
  EXPECT_EQ(Attr(0, kParAlignment), 2);
  EXPECT_EQ(SlotAt(0, 0, kCharBold), 0);
  ExpectUndoRedo(dump);
  EXPECT_FALSE(Run([&] { ApplyStyle(doc, nullptr, nullptr, nullptr, nullptr, false, heading); }));
  // There is no style with index 99, and an index outside the list has to end in no change.
  EXPECT_FALSE(Run([&] { ApplyStyle(doc, nullptr, nullptr, nullptr, nullptr, true, 99); }));
}

TEST_F(FormattingWorkers, ResetStyleKeepsOwnWordsHyperlinksAndNoteMarks) {
  const int big =
      AddStyle(u"Big", {{kCharSize, 32}, {kCharUnderline, 0}}, {{kParAlignment, 1}}).Index();
  // "plain italic link" with a hyperlink over "link" (blue, underlined),
  // and a footnote reference in superscript before the mark.
  TPar& par = RunsPar({{u"plain ", {}},
                       {u"italic", {{kCharItalic, 1}}},
                       {u" ", {}},
                       {u"link", {{kCharColor, 0xFF0000}, {kCharUnderline, 1}}}});
  TField* link = NewField(kFieldField);
  link->fieldType = kFieldTypeHyperlink;
  // The end tag goes in before the start tag: working from the back leaves the stream offsets of
  // the earlier characters as they were. "link" has the characters 13 to 16, hence the field's end
  // at 17.
  InsertFormatChange(par.content, par.CharStreamEnd(16), kTagFieldEnd, link->Ref());
  InsertFormatChange(par.content, par.CharStreamOffset(13), kTagFieldStart, link->Ref());
  link->start = MakePos(0, 13);
  link->end = MakePos(0, 17);
  // The stream was changed behind the paragraph's back, so formats resolved earlier no longer fit
  // and have to be worked out again.
  par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  TField* reference = AddNote(par, u"note");
  // The reference stands just before the mark; with the mark at length - 1 it is at length - 2.
  const std::int32_t refIndex = par.length - 2;
  // Again from the back: the switch to normal position goes in after the reference and then the
  // one to superscript before it, so the mark stays in normal position.
  InsertFormatChange(par.content, par.CharStreamEnd(refIndex), kCharVerticalPosition, 0);
  InsertFormatChange(par.content, par.CharStreamOffset(refIndex), kCharVerticalPosition, 1);
  par.flags &= static_cast<std::uint16_t>(~kParFormatsResolved);
  par.ResolveFormats();
  ASSERT_NE(reference, nullptr);
  PaginateAll();  // numbers the note
  const std::string dump = DumpDocument(doc);

  PlaceCaret(0, 2);
  // With reset and a bare caret the whole paragraph takes the style. What must survive is the
  // italic word, the link's colour and underline, and the raised position of the reference.
  ASSERT_TRUE(Run([&] { ApplyStyle(doc, nullptr, nullptr, nullptr, nullptr, true, big); }));
  EXPECT_EQ(Attr(0, kParStyle), big);
  EXPECT_EQ(Attr(0, kParAlignment), 1);
  EXPECT_EQ(SlotAt(0, 0, kCharSize), 32);
  EXPECT_EQ(SlotAt(0, 14, kCharSize), 32);
  EXPECT_EQ(SlotAt(0, 7, kCharItalic), 1);  // the style says nothing of italic
  EXPECT_EQ(SlotAt(0, 14, kCharColor), 0xFF0000);
  // The style sets underline to 0, and the plain text follows it, but the link keeps its own line.
  EXPECT_EQ(SlotAt(0, 14, kCharUnderline), 1);
  EXPECT_EQ(SlotAt(0, 0, kCharUnderline), 0);
  EXPECT_EQ(SlotAt(0, refIndex, kCharVerticalPosition), 1);
  // Just the position of the reference is protected; its size follows the style like the rest of
  // the text.
  EXPECT_EQ(SlotAt(0, refIndex, kCharSize), 32);
  EXPECT_FALSE(doc.TypingFormatChanged);
  ExpectAllMinimal();
  ExpectUndoRedo(dump);
}

TEST_F(FormattingWorkers, ApplyingANewStyleDropsTheOldStylesLook) {
  const int heading = AddStyle(u"Head", {{kCharBold, 1}, {kCharSize, 32}}).Index();
  // The text has exactly the look that its style gives. The bold therefore belongs to the old
  // style and goes with it, unlike the italic word in the test above, which no style had set.
  RunsPar({{u"title", {{kCharBold, 1}, {kCharSize, 32}}}});
  SetFormat(doc.Par(0), kParStyle, heading);
  PlaceCaret(0, 0);
  ASSERT_TRUE(Run([&] { ApplyStyle(doc, nullptr, nullptr, nullptr, nullptr, true, 0); }));
  EXPECT_EQ(SlotAt(0, 1, kCharBold), 0);
  EXPECT_EQ(Attr(0, kParStyle), 0);
}

TEST_F(FormattingWorkers, ResetToStyleWorksRunByRunOfOneStyle) {
  const int big = AddStyle(u"Big", {{kCharSize, 32}}, {{kParAlignment, 1}}).Index();
  RunsPar({{u"abc", {{kCharColor, 255}}}});
  RunsPar({{u"def", {{kCharColor, 255}}}});
  RunsPar({{u"ghi", {{kCharColor, 255}}}});
  SetFormat(doc.Par(1), kParStyle, big);
  SetFormat(doc.Par(2), kParStyle, big);
  SetFormat(doc.Par(2), kParAlignment, 3);
  const std::string dump = DumpDocument(doc);
  // Starts in a paragraph of style 0 and ends in one of "Big", so the target falls into two runs
  // of one style. Inside the first and the last paragraph one letter stays unselected and has to
  // keep its colour.
  Select({Range(0, 1, 2, 2)});
  ASSERT_TRUE(Run([&] { ResetToStyleFormat(doc, nullptr, nullptr, true); }));
  EXPECT_EQ(SlotAt(0, 0, kCharColor), 255);
  EXPECT_NE(SlotAt(0, 1, kCharColor), 255);
  EXPECT_EQ(SlotAt(0, 1, kCharSize), doc.Styles[0].charFormat[kCharSize]);
  EXPECT_EQ(SlotAt(1, 0, kCharSize), 32);
  EXPECT_EQ(SlotAt(2, 1, kCharSize), 32);
  EXPECT_EQ(SlotAt(2, 2, kCharColor), 255);
  ExpectAllMinimal();
  ExpectUndoRedo(dump);

  // With false as the last argument the paragraph attributes follow as well: the alignment of 3
  // set on paragraph 2 gives way to the style's 1.
  ASSERT_TRUE(Run([&] { ResetToStyleFormat(doc, nullptr, nullptr, false); }));
  EXPECT_EQ(Attr(2, kParAlignment), 1);
  // By now text and paragraphs agree with their styles, so repeating the call leaves no step.
  EXPECT_FALSE(Run([&] { ResetToStyleFormat(doc, nullptr, nullptr, false); }));
}

TEST_F(FormattingWorkers, RedefiningAStyleFromTheSelectionIsOneUndoableStep) {
  const int heading = AddStyle(u"Heading 2", {{kCharSize, 28}}).Index();
  doc.Styles[heading].identifier = 2;
  RunsPar({{u"title", {{kCharSize, 28}, {kCharItalic, 1}}}});
  // Shares the style but not the italic or the alignment, and lies outside the selection; it shows
  // whether the redefined style reaches its other paragraphs.
  RunsPar({{u"other", {{kCharSize, 28}}}});
  SetFormat(doc.Par(0), kParStyle, heading);
  SetFormat(doc.Par(1), kParStyle, heading);
  SetFormat(doc.Par(0), kParAlignment, 1);
  const std::string dump = DumpDocument(doc);
  Select({Range(0, 0, 0, 5)});
  // An index of -1 stands for the style of the selected paragraph.
  ASSERT_TRUE(Run([&] { UpdateStyleFromSelection(doc, -1, true); }));
  const TStyle& style = doc.Styles[heading];
  EXPECT_EQ(style.charFormat[kCharItalic], 1);
  EXPECT_EQ(style.charFormat[kCharSize], 28);
  EXPECT_EQ(style.charFormat[kCharBold], kUndefined);  // as its base has it
  EXPECT_EQ(GetAttr(style.parFormat, kParAlignment), 1);
  // Neither the style nor the paragraph was given an outline level above; the update supplies it,
  // counted from zero, so this second heading has 1.
  EXPECT_EQ(GetAttr(style.parFormat, kParOutlineLevel), 1);
  EXPECT_EQ(SlotAt(1, 0, kCharItalic), 1);  // the style's other paragraphs follow
  EXPECT_EQ(Attr(1, kParAlignment), 1);
  EXPECT_EQ(doc.UndoList.size(), 1u);
  ExpectUndoRedo(dump);

  // The style and the selection agree after the first update, so there is nothing left to record;
  // the call after it names a style that does not exist.
  EXPECT_FALSE(Run([&] { UpdateStyleFromSelection(doc, -1, true); }));
  EXPECT_FALSE(Run([&] { UpdateStyleFromSelection(doc, 57, true); }));
}

TEST_F(FormattingWorkers, ReplacingTheStyleListMakesInPlaceListEditsUndoable) {
  doc.ListDefs.push_back(MultiLevelList(23));
  TAutoList& list = *doc.ListDefs.back();
  TPar& par = Par(u"item");
  SetFormat(par, kParList, list.Ref());
  const std::string dump = DumpDocument(doc);

  TStyleListChange change;
  // The copy has to be made before the list is altered below, because it is the one record of the
  // former state from which undo can restore the list.
  change.savedListDefs.push_back(NewAutoListFrom(list));
  change.info = std::make_unique<TFormatStyleListInfo>(&doc);
  // Changes the proposed style list alone; the document's own styles stay as they are until
  // ReplaceStyleList takes the proposal over.
  change.info->List[0].charFormat[kCharSize] = 30;
  list.Level(0).startValue = 5;  // what the dialog did in place
  PlaceCaret(0, 0);
  ASSERT_TRUE(Run([&] { ReplaceStyleList(doc, nullptr, nullptr, std::move(change)); }));
  EXPECT_EQ(list.Level(0).startValue, 5);
  EXPECT_EQ(doc.Styles[0].charFormat[kCharSize], 30);
  ExpectUndoRedo(dump);
  // The check above ended with a redo, so one more undo is needed to see the list's start value
  // return to 1 through the same reference.
  doc.Undo();
  EXPECT_EQ(list.Level(0).startValue, 1);

  // A proposal equal to the present styles, with a saved copy equal to the present list: handing
  // one over must not in itself count as a change.
  TStyleListChange same;
  same.info = std::make_unique<TFormatStyleListInfo>(&doc);
  same.savedListDefs.push_back(NewAutoListFrom(list));
  EXPECT_FALSE(Run([&] { ReplaceStyleList(doc, nullptr, nullptr, std::move(same)); }));
}

TEST_F(FormattingWorkers, DeletingAStyleKeepsTheOwnFormattingOfStylesThatOnlyMove) {
  const int gone = AddStyle(u"Gone", {{kCharBold, 1}}).Index();
  const int kept = AddStyle(u"Kept", {{kCharSize, 30}}).Index();
  doc.ListDefs.push_back(MultiLevelList(23));
  // Formatting that the style does not give, on characters and paragraph alike. It has to survive
  // although the paragraph's style index changes.
  TPar& par = RunsPar({{u"item", {{kCharItalic, 1}}}});
  SetFormat(par, kParStyle, kept);
  SetFormat(par, kParAlignment, 2);
  SetFormat(par, kParList, doc.ListDefs.back()->Ref());
  const std::string dump = DumpDocument(doc);

  TStyleListChange change;
  change.info = std::make_unique<TFormatStyleListInfo>(&doc);
  // Both calls take the index the style has before the deletion, so the family is noted first;
  // after the deletion the same index belongs to "Kept".
  change.info->AddStyleFamily(gone);
  change.info->List.DeleteStyle(gone);
  PlaceCaret(0, 0);
  ASSERT_TRUE(Run([&] { ReplaceStyleList(doc, nullptr, nullptr, std::move(change)); }));
  // Paragraphs name their style by index. Removing an earlier entry moves "Kept" down by one, and
  // the paragraph has to follow without being formatted anew.
  EXPECT_EQ(Attr(0, kParStyle), kept - 1);
  EXPECT_EQ(Attr(0, kParAlignment), 2);
  EXPECT_EQ(Attr(0, kParList), static_cast<std::int32_t>(doc.ListDefs.back()->Ref()));
  EXPECT_EQ(SlotAt(0, 1, kCharItalic), 1);
  ExpectUndoRedo(dump);
}

// ---- Format brush -------------------------------------------------------------------------

TEST_F(FormattingWorkers, FormatBrushAppliesItsStyleOrItsFormats) {
  const int big = AddStyle(u"Big", {{kCharSize, 32}}).Index();
  Par(u"first");
  Par(u"second");
  // The brush names its style by caption, which is looked up when it is applied. The bold set next
  // to it must be ignored as long as a caption is there.
  FormatBrush().styleCaption = u"Big";
  FormatBrush().charFormat = CharRequest({{kCharBold, 1}});
  PlaceCaret(0, 1);
  ASSERT_TRUE(Run([&] { ApplyFormatBrush(doc); }));
  EXPECT_EQ(Attr(0, kParStyle), big);
  EXPECT_EQ(SlotAt(0, 1, kCharSize), 32);
  EXPECT_EQ(SlotAt(0, 1, kCharBold), 0);  // a style brush carries nothing else

  // Without a caption the brush falls back to its formats, so the bold stored earlier now takes
  // effect together with the alignment.
  FormatBrush().styleCaption.clear();
  FormatBrush().parFormat = ParRequest({{kParAlignment, 2}});
  // Covers part of the word: the letters 1 and 2 turn bold and letter 0 does not, while the
  // alignment goes to the whole paragraph.
  Select({Range(1, 1, 1, 3)});
  const std::string dump = DumpDocument(doc);
  ASSERT_TRUE(Run([&] { ApplyFormatBrush(doc); }));
  EXPECT_EQ(SlotAt(1, 1, kCharBold), 1);
  EXPECT_EQ(SlotAt(1, 0, kCharBold), 0);
  EXPECT_EQ(Attr(1, kParAlignment), 2);
  ExpectUndoRedo(dump);

  FormatBrush().styleCaption = u"Missing";
  EXPECT_FALSE(Run([&] { ApplyFormatBrush(doc); }));
}

TEST_F(FormattingWorkers, FormatBrushGivesTableCellsTheCopiedCellFormats) {
  // One row of two cells: "a" and "b", then the row end.
  std::vector<std::unique_ptr<TTableRow>> rows;
  rows.push_back(std::make_unique<TTableRow>());
  TTableRow& row = *rows.back();
  row.format.cellCount = 2;
  row.format.cells[0].rightEdge = 1000;
  row.format.cells[1].rightEdge = 2000;
  for (const char16_t* text : {u"a", u"b"}) {
    // The same rule as in RunsPar: the document's first paragraph is used up before new ones are
    // appended, so cell "a" is paragraph 0.
    TPar& cell = firstUsed ? doc.AppendPar() : *doc.Pars.front();
    firstUsed = true;
    Fill(cell, text);
    cell.AppendTag(kTagCellEnd, 0);
    SetFormat(cell, kParTableLevel, 1);
  }
  TPar& rowEnd = doc.AppendPar();
  // The tag refers to the row by its Ref. The row itself is owned by the vector above and has to
  // stay there while the document uses it.
  rowEnd.AppendTag(kTagRowEnd, row.Ref());
  SetFormat(rowEnd, kParTableLevel, 1);
  Par(u"after");

  TRowFormat model;
  model.cellCount = 1;
  model.cells[0].shading = 0x00FF00;
  // Differs from both edges of the target row, so a copied width would show up: a cell takes the
  // brush's look but keeps its place.
  model.cells[0].rightEdge = 5555;
  model.height = 700;
  FormatBrush().rows = {model};
  FormatBrush().tableSelectionKind = 0;
  std::vector<TTableRowChange> received;
  TFormattingServices services;
  // Stands in for the table code and just records the changes asked for. The row itself is not
  // altered, so the second pass below starts from the same format as the first.
  services.formatTableRows = [&](TDoc&, std::vector<TTableRowChange> changes) {
    received = std::move(changes);
  };
  SetFormattingServices(services);

  // Paragraph 1 is the cell "b", so the brush's single cell has to land in cell 1 and leave cell 0
  // without shading.
  Select({Range(1, 0, 1, 1)});
  Run([&] { ApplyFormatBrush(doc); });
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].row, &row);
  EXPECT_EQ(received[0].format.cells[1].shading, 0x00FF00u);
  EXPECT_EQ(received[0].format.cells[1].rightEdge, 2000);
  EXPECT_EQ(received[0].format.cells[0].shading, 0u);
  EXPECT_EQ(received[0].format.height, 0);  // not copied from whole rows

  // Emptied before each new call, so that an entry left over from the last one cannot pass for a
  // new request.
  received.clear();
  // The copied selection now counts as whole rows, which brings the row's own settings along: the
  // height of 700 is asked for this time.
  FormatBrush().tableSelectionKind = 2;
  Run([&] { ApplyFormatBrush(doc); });
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].format.height, 700);

  received.clear();
  Select({Range(3, 0, 3, 2)});  // outside the table
  Run([&] { ApplyFormatBrush(doc); });
  EXPECT_TRUE(received.empty());
}

// ---- Shrinking the page count -------------------------------------------------------------

// Lines as high as ten times their first character's size in half-points.
class TSizedLineBreaker : public TGridBreaker {
 public:
  // Ties the line height to the text size, so that shrinking text really makes room. The base
  // class runs first and the height is set after it, so this value stands: size 24 gives 240.
  void ApplyAlignment(TLine& line, const TParText& text) override {
    TGridBreaker::ApplyAlignment(line, text);
    line.height = 10 * qm::CharFormatAt(*line.paragraph, line.firstChar)[kCharSize];
  }
};

class ShrinkPageCountTest : public FormattingWorkers {
 protected:
  void SetUp() override {
    FormattingWorkers::SetUp();
    // Replaces the breaker set up by the base fixture, so it comes after the base call. The
    // breaker is a member because layout goes on using it for as long as the test runs.
    SetLineBreaker(&sizedBreaker);
    SetPage(10, 60);
  }
  TSizedLineBreaker sizedBreaker;
};

TEST_F(ShrinkPageCountTest, TextShrinksUntilAPageIsGone) {
  for (int i = 0; i < 11; ++i) RunsPar({{u"line", {{kCharSize, 24}}}});
  PaginateAll();
  ASSERT_EQ(PageCount(doc), 2);
  const std::string dump = DumpDocument(doc);
  // Selects one letter to show that the selection does not limit the shrinking and is the same
  // afterwards.
  Select({Range(3, 1, 3, 2)});
  bool shrunk = false;
  ASSERT_TRUE(Run([&] { shrunk = ShrinkPageCount(doc); }));
  EXPECT_TRUE(shrunk);
  EXPECT_EQ(PageCount(doc), 1);
  // Eleven lines take 2640 at size 24, 2420 at 22 and 2310 at 21. The second page goes at 21, and
  // shrinking has to stop there and not go further.
  EXPECT_EQ(SlotAt(0, 0, kCharSize), 21);
  // Index 4 is the mark of the last "line": marks have to shrink too, or the stream would need an
  // extra switch before them.
  EXPECT_EQ(SlotAt(10, 4, kCharSize), 21);
  EXPECT_TRUE(SameRange(doc.Selection.Range(0), Range(3, 1, 3, 2)));
  ExpectAllMinimal();
  ExpectUndoRedo(dump);
}

TEST_F(ShrinkPageCountTest, ShrinkingThatCannotLoseAPageLeavesNothing) {
  // The bar makes a page break, so the two pages do not come from the height of the text and
  // smaller text cannot remove one.
  RunsPar({{u"a|b", {{kCharSize, 5}}}});
  RunsPar({{u"tiny", {{kCharSize, 2}}}});
  PaginateAll();
  ASSERT_EQ(PageCount(doc), 2);
  const std::string dump = DumpDocument(doc);
  // Starts as true, so the false expected below has to come from the call itself.
  bool shrunk = true;
  EXPECT_FALSE(Run([&] { shrunk = ShrinkPageCount(doc); }));
  EXPECT_FALSE(shrunk);
  EXPECT_EQ(DumpDocument(doc), dump);
  EXPECT_EQ(PageCount(doc), 2);
  // The attempt changes the document and takes it back; whatever flags it saved on the way have to
  // be restored on the failing path as well.
  EXPECT_EQ(doc.FlagStackDepth(), 0);

  // A document that keeps no history is put back as well.
  TDoc plain;
  // Built by hand, because the fixture's helpers write to its own document; the mark and the page
  // size have to be supplied here too.
  Fill(*plain.Pars.front(), u"x|y");
  plain.Pars.front()->AppendTag(kTagSpecialChar, kSpecialParMark);
  SetPageOf(*plain.Sections.back(), 10, 60);
  const std::string plainDump = DumpDocument(plain);
  // Called without Run, so no operation surrounds it. The unchanged dump shows that the text was
  // put back without the help of an undo list.
  EXPECT_FALSE(ShrinkPageCount(plain));
  EXPECT_EQ(DumpDocument(plain), plainDump);

  // Text already at one point cannot shrink at all.
  TDoc tiny;
  // The size switch comes before the text, so letter and mark both have size 2, the smallest size
  // in half-points, and no smaller step is left to try.
  tiny.Pars.front()->AppendTag(kCharSize, 2);
  Fill(*tiny.Pars.front(), u"x");
  tiny.Pars.front()->AppendTag(kTagSpecialChar, kSpecialParMark);
  const std::string tinyDump = DumpDocument(tiny);
  EXPECT_FALSE(ShrinkPageCount(tiny));
  EXPECT_EQ(DumpDocument(tiny), tinyDump);
}

}  // namespace
}  // namespace qm::test
