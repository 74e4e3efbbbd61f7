// The search pattern language: Find what and Replace with texts compiled
// into token trees (characters, sets, groups, back references, word and
// paragraph boundaries, context bars), with an error text for every
// syntax error the user can mend.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Search codes: what a pattern and the searched text are made of. Codes of
// 32 and above are characters; these stand for objects, special characters,
// classes and replacement items.
enum TSearchCode : char16_t {
  kCodeParMark = 2,
  kCodeSectionBreak = 3,
  kCodeCellEnd = 4,  // never matched
  kCodeRowEnd = 5,   // never matched
  kCodeColumnBreak = 6,
  kCodeLineBreak = 7,
  kCodePageBreak = 8,
  kCodeTab = 9,
  kCodePicture = 10,
  kCodeNoBreakSpace = 11,
  kCodeNoBreakHyphen = 12,
  kCodeOptionalHyphen = 15,
  kCodeNoteMark = 16,
  kCodeAnyChar = 20,
  kCodeAnyDigit = 21,
  kCodeAnyLetter = 22,
  kCodeAnyUpper = 23,
  kCodeAnyLower = 24,
  kCodeWhiteSpace = 25,
  kCodeFootnoteMark = 26,
  kCodeEndnoteMark = 27,
  kCodeFoundText = 28,  // replacement only
  kCodeClipboard = 29,  // replacement only
};

inline constexpr std::int32_t kUnboundedCount = 0x7FFFFFFF;
inline constexpr std::int32_t kNoSplit = INT32_MIN;
// A back reference to the whole found text ("^&").
inline constexpr std::int32_t kWholeFoundText = -1;

enum class TTokenKind : std::uint8_t {
  kSequence = 0,  // the root, or a group in parentheses
  kChar = 1,
  kSet = 2,
  kExcludedSet = 3,
  kBackReference = 4,
  kWordStart = 5,
  kWordEnd = 6,
  kParStart = 7,
};

// One node of a compiled pattern.
struct TToken {
  TTokenKind Kind = TTokenKind::kSequence;
  // A repeated node takes as many repetitions as it can before the next
  // node is tried; else as few as it can.
  bool Greedy = false;
  // Compared exactly whatever Exact match says.
  bool Exact = false;
  std::int32_t MinCount = 1;
  std::int32_t MaxCount = 1;
  char16_t Code = 0;
  // A set: low code in the low 16 bits, high code in the high 16 bits, and
  // one exact flag per range.
  std::vector<std::uint32_t> Ranges;
  std::vector<bool> RangeExact;
  // A back reference: the entry in the root's Groups, or kWholeFoundText.
  std::int32_t GroupIndex = 0;
  // The find root or a find group the replacement refers to.
  bool Referenced = false;
  // A group: its entry in the root's Groups and its place among the root's
  // members.
  std::int32_t GroupNumber = -1;
  std::int32_t PlaceInRoot = -1;
  std::vector<std::unique_ptr<TToken>> Children;
  // Root only: the groups in the order of their closing brackets, and the
  // number of members in front of the first and second context bar.
  std::vector<TToken*> Groups;
  std::int32_t FirstSplit = kNoSplit;
  std::int32_t SecondSplit = kNoSplit;

  bool IsBoundary() const {
    return Kind == TTokenKind::kWordStart || Kind == TTokenKind::kWordEnd ||
           Kind == TTokenKind::kParStart;
  }
  bool IsLeaf() const { return Kind != TTokenKind::kSequence; }
};

// What a compilation needs besides the pattern.
struct TPatternOptions {
  bool wildcards = false;
  bool wholeWords = false;
  // The find format names a paragraph format or a style: an empty Find
  // what then seeks whole paragraphs instead of runs of characters.
  bool paragraphCondition = false;
};

// A compiled find pattern.
struct TFindPattern {
  TToken root;
  // The last compilation's error; empty when it found none it could name.
  std::string error;
  // The Find what was empty and a built-in pattern stands in its place.
  bool formatOnly = false;
  // Optional hyphens in the text are passed over (the pattern names none).
  bool skipOptionalHyphens = true;
};

// Compiles Find what. False on a syntax error (error set) or on a pattern
// that cannot be searched for (error empty); the tree is then not usable.
bool CompileFindPattern(std::u16string_view pattern, const TPatternOptions& options,
                        TFindPattern& out);
// Compiles Replace with against the compiled find pattern, whose groups
// its back references name. An empty pattern is valid (the found text is
// deleted).
bool CompileReplacePattern(std::u16string_view pattern, bool wildcards, const TFindPattern& find,
                           TToken& root, std::string& error);

// The letters that may follow "^" in a find (or replacement) pattern, in
// the order a menu of special codes lists them.
std::u16string SpecialCodeLetters(bool replacement);

// A code that counts as part of a word for Whole words: the letter and
// digit classes, or an alphanumeric character.
bool IsWordSearchCode(char16_t code);

// The text with every wildcard character escaped by "\", so that it finds
// itself with Use wildcards on.
std::u16string EscapeForPattern(std::u16string_view text);
// The text as a Find what pattern that finds exactly that text: "^" starts a
// special code in both modes and is doubled always, the wildcard characters
// are escaped with Use wildcards on.
std::u16string LiteralFindPattern(std::u16string_view text, bool wildcards);

}  // namespace qm
