// The list and style commands of the paragraph range: applying, removing,
// restarting and reformatting automatic lists, selecting a list's
// paragraphs, and updating and applying styles. They run inside the
// paragraph commands' frame, whose run they share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/FormatTypes.h"
#include "core/OptionalService.h"
#include "document/Positions.h"

namespace qm {

class TAutoList;
class TDoc;

// One command of the paragraph range as it runs: a command either acts on
// its own or changes attributes of `change` and sets `changed`; the frame
// then stores `change` in the Format Brush (brush editing) or applies what
// differs from `current` to the target paragraphs.
struct TParagraphCommandRun {
  TDoc& doc;
  std::int32_t command;
  // The Format Brush mode is on and the command edits the brush's paragraph
  // format instead of the document.
  bool brush = false;
  // The selection's paragraph format (attributes that differ undefined), or
  // the brush's.
  TParFormat current;
  // All undefined, or the brush's.
  TParFormat change;
  // The selected paragraphs, or the caret's.
  TPooledFragment target;
  bool changed = false;
};

// Runs the command when it is one of the list and style commands; false
// when it is not.
bool RunListOrStyleCommand(TParagraphCommandRun& run);

// Adds the list to the document's lists and applies it to the selected
// paragraphs: one undo step.
void AddAndApplyList(TDoc& doc, std::unique_ptr<TAutoList> list);

// The style command of the style box (a style name; may be empty).
void ApplyStyleByName(TDoc& doc, const std::u16string& name);

// The style dialogs and the Styles panel, which the program installs; while
// one is absent its commands are disabled (the context does not offer it).
struct TStyleTools {
  // 9300: the visit of the Style list dialog on the document.
  TOptionalService<void(TDoc& document)> styleList;
  // The Styles panel's commands on its highlighted style: 9600 new, 9601
  // modify, 9610 delete, 9620 select its paragraphs, 9625 import.
  TOptionalService<void(TDoc& document, std::int32_t command)> panelCommand;
};
const TStyleTools& StyleTools();
void SetStyleTools(TStyleTools tools);

// Raised when a command runs whose tool (a dialog or panel not built in
// this version) the enabled test should have kept it from: our bug.
[[noreturn]] void CommandToolMissing(std::int32_t command, const char* tool);

}  // namespace qm
