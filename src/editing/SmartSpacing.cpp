// Smart spacing where text was joined: the classes of the characters on the
// two sides of a position, and the one space added or the spare blanks
// removed there.
#include <algorithm>
#include <optional>

#include "core/text/CharClasses.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/InsertDelete.h"
#include "layout/SelectionState.h"
#include "platform/base/Locale.h"

namespace qm {
namespace {

// Decides whether the place where text was joined lacks a space or has spare ones, and corrects
// it. AdjustSpacesAtJoint takes the language at the position, gets that language's rules from
// SpacingRulesFor, and has JointCharClasses class the characters on both sides through ClassOf.
// The pair of classes then leads to one inserted space, a deletion or no change. The locale's time
// separator is read once and kept, with a colon as the fallback.
char16_t LocaleTimeSeparator() {
  static const char16_t separator = [] {
    const auto settings = platform::LocaleDateTimeSettings(platform::UserDefaultLocale());
    return settings && !settings->timeSeparator.empty() ? settings->timeSeparator.front() : u':';
  }();
  return separator;
}

// Tabs and no-break spaces count as blanks for classing, but the adjustment removes plain spaces
// only.
bool IsBlank(char16_t c) { return c == u' ' || c == kSpecialTab || c == kSpecialNoBreakSpace; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Objects that end a run of text the way a paragraph end does.
bool IsBreakCode(char16_t c) {
  return c == kSpecialParMark || c == kTextSectionBreak || c == kTextCellEnd || c == kTextRowEnd ||
         c == kSpecialColumnBreak || c == kSpecialLineBreak || c == kSpecialPageBreak;
}

// The character before matters only for straight quotes: at the start, or after a blank, break or
// opening character, the quote opens; otherwise it closes. Single quotes are folded into double
// ones, so the apostrophe in "it's" is looked up as a closing double quote. The opening set is
// tested first and wins if a character is in both.
std::uint8_t ClassOf(char16_t c, char16_t before, const TSpacingRules& rules) {
  if (IsBlank(c)) return kJointBlank;
  // A straight quote is classed as the curly quote it would become.
  if (c == u'"' || c == u'\'') {
    const bool opening = before == 0 || IsBlank(before) || IsBreakCode(before) ||
                         rules.opening.find(before) != std::u16string::npos;
    c = opening ? u'\u201C' : u'\u201D';
  } else if (c == u'\u2018') {
    c = u'\u201C';
  } else if (c == u'\u2019') {
    c = u'\u201D';
  }
  if (rules.opening.find(c) != std::u16string::npos) return kJointOpening;
  if (rules.closing.find(c) != std::u16string::npos) return kJointClosing;
  if (c >= 32 && IsNonWordChar(c) == kWordChar) return kJointWord;
  return kJointOther;
}

bool SentenceEnd(char16_t c) { return c == u'.' || c == u'!' || c == u'?'; }

std::int32_t LanguageAt(TDoc& doc, const TDocPos& position) {
  const std::int32_t language = CharFormatAt(doc, position)[kCharLanguage];
  return language == kUndefined ? doc.DefaultLanguage : language;
}

}  // namespace

// Rules from the installed service are used as they come; without them, default rules get the
// locale's time separator.
TSpacingRules SpacingRulesFor(std::int32_t language) {
  if (auto rules = InsertDeleteServices().spacingRules.Call(language)) return *std::move(rules);
  TSpacingRules rules;
  rules.timeSeparator = LocaleTimeSeparator();
  return rules;
}

TJointClasses JointCharClasses(TDoc& document, std::int32_t paragraph, std::int32_t offset,
                               const TSpacingRules& rules) {
  const TParText text = document.Par(paragraph).GetText();
  const std::int32_t length = text.Length();
  // Positions outside the paragraph read as 0, so the neighbours can be looked at without range
  // checks.
  auto at = [&](std::int32_t i) -> char16_t { return i >= 0 && i < length ? text[i] : 0; };
  TJointClasses classes;
  const char16_t left = at(offset - 1);
  const char16_t right = at(offset);
  // A paragraph start or break on the left counts as opening, and a break or the paragraph's mark
  // on the right as closing. Neither asks for a space.
  classes.left = offset <= 0 || IsBreakCode(left) ? std::uint8_t{kJointOpening}
                                                  : ClassOf(left, at(offset - 2), rules);
  classes.right = offset >= length - 1 || IsBreakCode(right) ? std::uint8_t{kJointClosing}
                                                             : ClassOf(right, left, rules);
  // Digits around the time separator (12:30) are no joint.
  const char16_t separator = rules.timeSeparator;
  // In 12:30 offset 3 has the separator on its left and offset 2 has it on its right; both get the
  // pair that wants no space.
  const bool timeLeft = left == separator && IsDigit(at(offset - 2)) && IsDigit(right);
  const bool timeRight = right == separator && IsDigit(left) && IsDigit(at(offset + 1));
  if (timeLeft || timeRight) classes = {kJointOpening, kJointClosing};
  return classes;
}

TSpaceAdjustment AdjustSpacesAtJoint(TDoc& document, const TDocPos& position) {
  TDoc& doc = document;
  TSpaceAdjustment result;
  doc.PushFlag(kFlagAdjustingSpaces);
  doc.PostActions().Caret = position;
  const std::int32_t p = position.paragraph;
  const std::int32_t offset = position.offset;
  const TSpacingRules rules = SpacingRulesFor(LanguageAt(doc, position));
  // A space belongs between a closing or word character and an opening or word character: between
  // two words, but not between a word and a comma classed as closing.
  const auto wants = [](const TJointClasses& classes) {
    return (classes.left == kJointClosing || classes.left == kJointWord) &&
           (classes.right == kJointOpening || classes.right == kJointWord);
  };

  // True when a field mark sits exactly at this offset. Marks don't advance the count, so the walk
  // goes on past the offset's last character until the next one. Spaces are neither added nor
  // removed at such a place.
  const auto atJoint = [&](std::int32_t at) {
    TDocPos place = MakePos(p, at);
    TPar& par = doc.Par(p);
    par.ResolveFormats();
    std::int32_t index = 0;
    TContentWalker walker(par.content);
    for (TStreamItem item; walker.Next(item);) {
      if (item.IsCharacter()) {
        if (++index > place.offset) break;
      } else if (index == place.offset && IsFieldMarkCode(item.code)) {
        return true;
      }
    }
    return false;
  };

  if (wants(JointCharClasses(doc, p, offset, rules)) && !atJoint(offset)) {
    const TFontFormat format = CharFormatAt(doc, position);
    InsertText(doc, u" ", position, 0, &format);
    result.inserted = 1;
  } else {
    // Spaces are counted separately on each side of the joint, since the result reports them
    // separately.
    std::int32_t before = 0;
    std::int32_t after = 0;
    char16_t charBefore = 0;
    {
      const TParText text = doc.Par(p).GetText();
      const std::int32_t lastText = text.Length() - 1;  // the paragraph's mark
      while (offset - before > 0 && text[offset - before - 1] == u' ') ++before;
      while (offset + after < lastText && text[offset + after] == u' ') ++after;
      charBefore = offset - before > 0 ? text[offset - before - 1] : 0;
    }
    if (before + after > 0) {
      std::int32_t removeBefore = before;
      std::int32_t removeAfter = after;
      // The classes are taken outside the whole run of spaces, as if it were already gone. For
      // "one", a space, the joint, a space, "two", one space is kept and the one after the joint
      // removed.
      const bool keepOne = wants({JointCharClasses(doc, p, offset - before, rules).left,
                                  JointCharClasses(doc, p, offset + after, rules).right});
      if (keepOne) {
        // The kept space comes from the side before the joint if it has any. Two spaces there
        // after a sentence end both stay when the rules ask for it; the count must be exactly 2,
        // so three shrink to one.
        std::int32_t& side = removeBefore > 0 ? removeBefore : removeAfter;
        const bool twoAfterSentence =
            SentenceEnd(charBefore) && side == 2 && rules.twoSpacesAfterSentence;
        side -= twoAfterSentence ? 2 : 1;
      }
      const std::int32_t from = offset - removeBefore;
      const std::int32_t to = offset + removeAfter;
      // A field mark at either end cancels the deletion, and the result then reports nothing
      // removed.
      if (from < to && !atJoint(from) && !atJoint(to)) {
        DeleteRange(doc, nullptr, MakePos(p, from), MakePos(p, to), 0);
        result.removedBefore = removeBefore;
        result.removedAfter = removeAfter;
      }
    }
  }
  doc.PopFlag();
  return result;
}

}  // namespace qm
