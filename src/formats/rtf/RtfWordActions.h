// The RTF control words that only set a value, as data: one row per word
// saying what it sets and to what, gathered at build time into a table
// indexed by keyword. The reader carries out every other word in its own code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/Formats.h"
#include "core/TabStops.h"
#include "formats/rtf/RtfKeywords.h"

namespace qm::rtf {

// The action decides how a row's other two columns are read: `target` may be a character slot, a
// paragraph attribute, a page field or a note field, or may mean nothing, and `value` counts only
// where the setting doesn't come from the word's parameter. So neither column can be used before
// the action is known.
enum class TAction : std::uint8_t {
  // Must stay the default of TWordAction: a keyword without a row keeps this action, and the check
  // for double rows takes it to mean that the entry is still free.
  kOther,             // carried out by the reader's own code
  // Words that share a slot replace one another, so the last one read wins: "uldb" puts 3 into the
  // underline slot, and a following "ulnone" puts 0 there.
  kCharValue,         // character slot `target` takes `value`
  // The row's `value` is 0 and plays no part: "b" and "b1" turn bold on, "b0" turns it off. The
  // plain "ul" is such a toggle, while the other underline words give their style as a kCharValue.
  kCharToggle,        // character slot `target` on, off with the parameter 0
  // Paragraph switches have no toggle action; on and off are two words with a row each, as "keepn"
  // with 1 and "keepnoff" with 0.
  kParValue,          // paragraph attribute `target` takes `value`
  // The number comes from the file, not from the row: "li720" sets the left indent to 720, and the
  // row's 0 is only a filler.
  kParParam,          // paragraph attribute `target` takes the parameter
  // In RTF this word stands before the "tx" word that gives the stop's position, so the alignment
  // has to be kept until that stop is made.
  kTabAlignment,      // the alignment of the next tab stop
  // Comes ahead of the stop's position like the alignment, and can be combined with it: "tqr",
  // "tldot" and then "tx9000" describe one right-aligned stop with dots.
  kTabLeader,         // the leader of the next tab stop
  // `target` is 0 because the row can't tell which border is meant; that depends on the border
  // words read earlier. "brdrdb" gives style 3, and "brdrnone" gives kNoBorder.
  kBorderStyle,       // the selected border's style
  // The document's word and the section's word share a field: "paperw12240" and "pgwsxn12240" both
  // give the page width 12240.
  kPageParam,         // the page-setup field `target` (TPageField) takes the parameter
  // The footnote words with and without the leading "s" have equal rows, so "ftnnruc" and
  // "sftnnruc" both choose footnote numbering 1.
  kNoteOption,        // the note option `target` (TNoteField) takes `value`
  kPageNumberFormat,  // the section's page-number format
  kLineRestart,       // the section's line-number restart
  kSectionBreak,      // the break kind before the current section
};

// Unscoped and based on int8_t, so that a field fits a row's `target` without a cast. The numbers
// overlap with those of TNoteField: 0 is the page width here and the footnote position there, and
// only the row's action tells them apart.
enum TPageField : std::int8_t {
  kPageWidth,
  kPageHeight,
  kLeftMargin,
  kRightMargin,
  kTopMargin,
  kBottomMargin,
  kHeaderDistance,
  kFooterDistance,
};

// What a value means depends on the field: 1 is a position in kFootnotePosition, a number format
// in kFootnoteNumbering and a restart rule in kFootnoteRestart. Footnotes and endnotes use the
// same numbers for the same format or restart rule.
enum TNoteField : std::int8_t {
  kFootnotePosition,
  kFootnoteNumbering,
  kFootnoteRestart,
  kEndnotePosition,
  kEndnoteNumbering,
  kEndnoteRestart,
};

// `word` is spelled without the backslash and without a parameter. A column that the action
// doesn't use holds 0.
struct TWordRow {
  std::string_view word;
  TAction action;
  std::int8_t target;
  std::int32_t value;
};

using enum TAction;

// clang-format off
inline constexpr TWordRow kWordRows[] = {
    // Character formatting.
    {"b", kCharToggle, kCharBold, 0},          {"i", kCharToggle, kCharItalic, 0},
    {"strike", kCharToggle, kCharStrike, 0},   {"ul", kCharToggle, kCharUnderline, 0},
    {"scaps", kCharToggle, kCharSmallCaps, 0}, {"caps", kCharToggle, kCharAllCaps, 0},
    {"shad", kCharToggle, kCharShadow, 0},     {"outl", kCharToggle, kCharOutline, 0},
    {"embo", kCharToggle, kCharEmboss, 0},     {"impr", kCharToggle, kCharEngrave, 0},
    {"ulnone", kCharValue, kCharUnderline, 0},      {"ulw", kCharValue, kCharUnderline, 2},
    {"uldb", kCharValue, kCharUnderline, 3},        {"uld", kCharValue, kCharUnderline, 4},
    {"ulth", kCharValue, kCharUnderline, 6},        {"uldash", kCharValue, kCharUnderline, 7},
    {"uldashd", kCharValue, kCharUnderline, 9},     {"uldashdd", kCharValue, kCharUnderline, 10},
    {"ulwave", kCharValue, kCharUnderline, 11},     {"ulthd", kCharValue, kCharUnderline, 20},
    {"ulthdash", kCharValue, kCharUnderline, 23},   {"ulthdashd", kCharValue, kCharUnderline, 25},
    {"ulthdashdd", kCharValue, kCharUnderline, 26}, {"ulhwave", kCharValue, kCharUnderline, 27},
    {"ulldash", kCharValue, kCharUnderline, 39},    {"ululdbwave", kCharValue, kCharUnderline, 43},
    {"ulthldash", kCharValue, kCharUnderline, 55},
    {"nosupersub", kCharValue, kCharVerticalPosition, 0},
    {"super", kCharValue, kCharVerticalPosition, 1},
    {"sub", kCharValue, kCharVerticalPosition, 2},
    // Paragraph formatting.
    {"fi", kParParam, kParFirstIndent, 0}, {"li", kParParam, kParLeftIndent, 0},
    {"ri", kParParam, kParRightIndent, 0}, {"sb", kParParam, kParSpaceBefore, 0},
    {"sa", kParParam, kParSpaceAfter, 0},
    {"ql", kParValue, kParAlignment, 0}, {"qc", kParValue, kParAlignment, 1},
    {"qr", kParValue, kParAlignment, 2}, {"qj", kParValue, kParAlignment, 3},
    {"keepn", kParValue, kParKeepWithNext, 1},     {"keepnoff", kParValue, kParKeepWithNext, 0},
    {"keep", kParValue, kParKeepTogether, 1},      {"keepoff", kParValue, kParKeepTogether, 0},
    {"pagebb", kParValue, kParPageBreakBefore, 1}, {"pagebboff", kParValue, kParPageBreakBefore, 0},
    {"widctlpar", kParValue, kParWidowControl, 1}, {"nowidctlpar", kParValue, kParWidowControl, 0},
    // Tab stops.
    {"tqr", kTabAlignment, 0, kTabRight}, {"tqc", kTabAlignment, 0, kTabCentre},
    {"tqdec", kTabAlignment, 0, kTabDecimal}, {"jclisttab", kTabAlignment, 0, kTabList},
    {"tldot", kTabLeader, 0, kLeaderDots}, {"tlhyph", kTabLeader, 0, kLeaderHyphens},
    {"tlul", kTabLeader, 0, kLeaderUnderline},
    // Border styles.
    {"brdrs", kBorderStyle, 0, 1},           {"brdrth", kBorderStyle, 0, 2},
    {"brdrdb", kBorderStyle, 0, 3},          {"brdrhair", kBorderStyle, 0, 5},
    {"brdrdot", kBorderStyle, 0, 6},         {"brdrdash", kBorderStyle, 0, 7},
    {"brdrdashd", kBorderStyle, 0, 8},       {"brdrdashdd", kBorderStyle, 0, 9},
    {"brdrtriple", kBorderStyle, 0, 10},     {"brdrtnthsg", kBorderStyle, 0, 11},
    {"brdrthtnsg", kBorderStyle, 0, 12},     {"brdrtnthtnsg", kBorderStyle, 0, 13},
    {"brdrtnthmg", kBorderStyle, 0, 14},     {"brdrthtnmg", kBorderStyle, 0, 15},
    {"brdrtnthtnmg", kBorderStyle, 0, 16},   {"brdrtnthlg", kBorderStyle, 0, 17},
    {"brdrthtnlg", kBorderStyle, 0, 18},     {"brdrtnthtnlg", kBorderStyle, 0, 19},
    {"brdrwavy", kBorderStyle, 0, 20},       {"brdrwavydb", kBorderStyle, 0, 21},
    {"brdrdashsm", kBorderStyle, 0, 22},     {"brdrdashdotstr", kBorderStyle, 0, 23},
    {"brdremboss", kBorderStyle, 0, 24},     {"brdrengrave", kBorderStyle, 0, 25},
    {"brdroutset", kBorderStyle, 0, 26},     {"brdrinset", kBorderStyle, 0, 27},
    {"brdrnone", kBorderStyle, 0, kNoBorder},
    // Page setup of the current section.
    {"paperw", kPageParam, kPageWidth, 0},   {"pgwsxn", kPageParam, kPageWidth, 0},
    {"paperh", kPageParam, kPageHeight, 0},  {"pghsxn", kPageParam, kPageHeight, 0},
    {"margl", kPageParam, kLeftMargin, 0},   {"marglsxn", kPageParam, kLeftMargin, 0},
    {"margr", kPageParam, kRightMargin, 0},  {"margrsxn", kPageParam, kRightMargin, 0},
    {"margt", kPageParam, kTopMargin, 0},    {"margtsxn", kPageParam, kTopMargin, 0},
    {"margb", kPageParam, kBottomMargin, 0}, {"margbsxn", kPageParam, kBottomMargin, 0},
    {"headery", kPageParam, kHeaderDistance, 0}, {"footery", kPageParam, kFooterDistance, 0},
    // Notes of the current section.
    {"ftnbj", kNoteOption, kFootnotePosition, 1},  {"sftnbj", kNoteOption, kFootnotePosition, 1},
    {"ftntj", kNoteOption, kFootnotePosition, 2},  {"sftntj", kNoteOption, kFootnotePosition, 2},
    {"ftnnar", kNoteOption, kFootnoteNumbering, 0},  {"sftnnar", kNoteOption, kFootnoteNumbering, 0},
    {"ftnnruc", kNoteOption, kFootnoteNumbering, 1}, {"sftnnruc", kNoteOption, kFootnoteNumbering, 1},
    {"ftnnrlc", kNoteOption, kFootnoteNumbering, 2}, {"sftnnrlc", kNoteOption, kFootnoteNumbering, 2},
    {"ftnnauc", kNoteOption, kFootnoteNumbering, 3}, {"sftnnauc", kNoteOption, kFootnoteNumbering, 3},
    {"ftnnalc", kNoteOption, kFootnoteNumbering, 4}, {"sftnnalc", kNoteOption, kFootnoteNumbering, 4},
    {"ftnnchi", kNoteOption, kFootnoteNumbering, 9}, {"sftnnchi", kNoteOption, kFootnoteNumbering, 9},
    {"ftnrstcont", kNoteOption, kFootnoteRestart, 0}, {"sftnrstcont", kNoteOption, kFootnoteRestart, 0},
    {"ftnrestart", kNoteOption, kFootnoteRestart, 1}, {"sftnrestart", kNoteOption, kFootnoteRestart, 1},
    {"ftnrstpg", kNoteOption, kFootnoteRestart, 2},   {"sftnrstpg", kNoteOption, kFootnoteRestart, 2},
    {"aendnotes", kNoteOption, kEndnotePosition, 0}, {"aenddoc", kNoteOption, kEndnotePosition, 3},
    {"aftnnar", kNoteOption, kEndnoteNumbering, 0},  {"saftnnar", kNoteOption, kEndnoteNumbering, 0},
    {"aftnnruc", kNoteOption, kEndnoteNumbering, 1}, {"saftnnruc", kNoteOption, kEndnoteNumbering, 1},
    {"aftnnrlc", kNoteOption, kEndnoteNumbering, 2}, {"saftnnrlc", kNoteOption, kEndnoteNumbering, 2},
    {"aftnnauc", kNoteOption, kEndnoteNumbering, 3}, {"saftnnauc", kNoteOption, kEndnoteNumbering, 3},
    {"aftnnalc", kNoteOption, kEndnoteNumbering, 4}, {"saftnnalc", kNoteOption, kEndnoteNumbering, 4},
    {"aftnnchi", kNoteOption, kEndnoteNumbering, 9}, {"saftnnchi", kNoteOption, kEndnoteNumbering, 9},
    {"aftnrstcont", kNoteOption, kEndnoteRestart, 0}, {"saftnrstcont", kNoteOption, kEndnoteRestart, 0},
    {"aftnrestart", kNoteOption, kEndnoteRestart, 1}, {"saftnrestart", kNoteOption, kEndnoteRestart, 1},
    // Page and line numbers, section breaks.
    {"pgndec", kPageNumberFormat, 0, 0},   {"pgnlcltr", kPageNumberFormat, 0, 1},
    {"pgnucltr", kPageNumberFormat, 0, 2}, {"pgnlcrm", kPageNumberFormat, 0, 3},
    {"pgnucrm", kPageNumberFormat, 0, 4},
    {"lineppage", kLineRestart, 0, 0}, {"linerestart", kLineRestart, 0, 1},
    {"linecont", kLineRestart, 0, 2},
    {"sbknone", kSectionBreak, 0, kBreakContinuous}, {"sbkpage", kSectionBreak, 0, kBreakNextPage},
    {"sbkeven", kSectionBreak, 0, kBreakEvenPage},   {"sbkodd", kSectionBreak, 0, kBreakOddPage},
};
// clang-format on

struct TWordAction {
  TAction action = kOther;
  std::int8_t target = 0;
  std::int32_t value = 0;
};

// Turns the list of rows, whose order is free, into a table that is read by keyword index, so
// carrying out a word needs no search by name. Being consteval, it can run only during the build,
// and a mistake in the rows that it detects stops the build.
consteval std::array<TWordAction, kRtfKeywordCount> BuildWordActions() {
  // The braces give each entry its defaults, so keywords that no row names end as kOther.
  std::array<TWordAction, kRtfKeywordCount> actions{};
  for (const TWordRow& row : kWordRows) {
    // An index outside the array can't be evaluated at build time, so it is an error there and not
    // a stray write.
    TWordAction& action = actions[static_cast<std::size_t>(RtfKw(row.word))];
    // A throw that is reached in constant evaluation is a compile error. Without this check a
    // second row for "b" would silently replace the first.
    if (action.action != kOther) throw "a word with two rows";
    // The spelling is dropped, as the entry's place now stands for the word: the entry at the
    // index of "qc" becomes kParValue, kParAlignment, 1.
    action = {row.action, row.target, row.value};
  }
  return actions;
}

// By keyword index.
inline constexpr std::array<TWordAction, kRtfKeywordCount> kWordActions = BuildWordActions();

}  // namespace qm::rtf
