// What the table of contents, index and index-entry dialogs edit, apart from
// their windows: the custom-styles text of a table of contents, the INDEX
// instruction in its three forms, the XE instruction, the checks an index
// entry passes before it is marked, and the text the index entries panel
// shows for an entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/FieldCodes.h"
#include "resources/UiTexts.h"

namespace qm {

// ---- Table of contents ----

// A style and its level (0: none, 1..9), in the order the style list shows
// them.
using TTocStyleLevel = std::pair<std::u16string, int>;
// "name,level,name,level": by level 1 to 9, within a level in list order;
// styles without a level are left out.
std::u16string BuildTocStyleLevels(const std::vector<TTocStyleLevel>& styles);

// The record the Table Of Contents dialog starts from: the remembered one,
// with the standard title when its own is empty.
TTOC_Options TocDialogRecord(const std::u16string& rememberedCode);

// The remembered record after "Modify Table of Contents": the one saved
// before, with only the format template taken from the dialog.
struct TTocRemembered {
  std::u16string code;
  std::u16string formatTemplate;
};
TTocRemembered TocRememberedAfterModify(const TTocRemembered& saved,
                                        const std::u16string& chosenTemplate);

// ---- Index ----

enum class TIndexInstructionForm {
  kDocument,  // with the identifier and bookmark
  kPreview,   // automatic columns become the caret section's count
  kSettings,  // remembered for the next new index
};

struct TIndexInstructionInput {
  TIndexOptions options;
  bool columnsAllowed = true;
  std::int32_t sectionColumns = 1;  // the caret section's column count (preview form)
};

std::u16string BuildIndexInstruction(const TIndexInstructionInput& input,
                                     TIndexInstructionForm form);

// ---- Index entries ----

enum class TXEReference { kCurrentPage, kCrossReference, kPageRange };

struct TXERecord {
  TXEOptions options;
  TXEReference reference = TXEReference::kCurrentPage;
};

// The record an instruction gives; a cross-reference chooses that kind,
// else a bookmark the page range. Without a cross-reference its text is
// "See ".
TXERecord ReadXERecord(const std::u16string& instruction);
std::u16string BuildXEInstruction(const TXERecord& record);

// The first check an entry fails, in the order the dialog asks them; none
// when it may be marked (a bookmark the document lacks is asked about
// separately).
enum class TXEProblem { kMarkAllNeedsCurrentPage, kEmpty, kInvalid, kNoCrossReference, kNoBookmark };
std::optional<TXEProblem> CheckXERecord(const TXERecord& record, bool markAll);
TUiText MessageOf(TXEProblem problem);

// The panel's text of an entry: the entry, then on a second line its
// details in parentheses.
std::u16string IndexEntryRowText(const TXEOptions& entry);

}  // namespace qm
