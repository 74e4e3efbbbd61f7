// Workers of the document-wide and section commands.
#include "editing/DocumentCommands.h"

#include <memory>
#include <vector>

#include "core/text/CharClasses.h"
#include "core/Errors.h"
#include "core/text/Unicode.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/CommandDispatcher.h"
#include "editing/FieldUpdate.h"
#include "editing/InsertDelete.h"
#include "editing/SectionWorkers.h"
#include "layout/SelectionState.h"

namespace qm {
namespace {

// Only these eight texts count. ChangeDocProperties drops a request that matches in all of them,
// so a new property the user can edit has to be added here or changing it alone would do nothing.
bool SameUserProps(const TDocProps& a, const TDocProps& b) {
  return a.Title == b.Title && a.Subject == b.Subject && a.Author == b.Author &&
         a.Manager == b.Manager && a.Company == b.Company && a.Category == b.Category &&
         a.Keywords == b.Keywords && a.Comments == b.Comments;
}

bool SameHyphenation(const THyphenationSettings& a, const THyphenationSettings& b) {
  return a.AutoHyphenate == b.AutoHyphenate && a.HyphenateCaps == b.HyphenateCaps &&
         a.HyphenationZone == b.HyphenationZone &&
         a.MaxConsecutiveHyphens == b.MaxConsecutiveHyphens;
}

// Stores the caret as it stands now and empties the stored selection, so a worker calls this after
// its change, once the caret has its final place.
void KeepCaretForAfterwards(TDoc& document) {
  document.PostActions().Caret = document.Caret;
  ClearFragment(document.PostActions().Selection);
}

// The cast is unchecked: T has to be the type the sender of the command put behind the pointer.
// The reference points into the sender's object, which therefore has to live until the worker
// returns.
template <class T>
const T& RequiredData(const void* data, const char* what) {
  Check(data != nullptr, what);
  return *static_cast<const T*>(data);
}

// 24: language = data.
std::uint32_t DefaultLanguageWorker(TDoc& document, const TCommandArgs& args) {
  ChangeDefaultLanguage(document, static_cast<std::int32_t>(DataValue(args)));
  return 0;
}

// 43: paragraph = A, break kind = B.
std::uint32_t SectionBreakWorker(TDoc& document, const TCommandArgs& args) {
  ChangeSectionBreak(document, static_cast<std::int32_t>(args.a),
                     static_cast<std::int32_t>(args.b));
  KeepCaretForAfterwards(document);
  return 0;
}

// 45: target section = data, source section = A.
std::uint32_t AssignSectionWorker(TDoc& document, const TCommandArgs& args) {
  // The two sections arrive by different routes, target in data and source in A. Swapping them
  // would reverse which section's settings survive.
  auto* target = static_cast<TSection*>(args.data);
  auto* source = ArgPointer<TSection>(args.a);
  Check(target && source, "section assignment without its sections");
  AssignSection(document, *target, *source);
  return 0;
}

// 47: the page numbering = data.
std::uint32_t PageNumbersWorker(TDoc& document, const TCommandArgs& args) {
  SetPageNumbers(document,
                 RequiredData<TPageNumbering>(args.data, "page numbers without settings"));
  return 0;
}

// 49: the hyphenation settings = data.
std::uint32_t HyphenationOptionsWorker(TDoc& document, const TCommandArgs& args) {
  ChangeHyphenationOptions(
      document, RequiredData<THyphenationSettings>(args.data, "hyphenation without settings"));
  return 0;
}

// 50: the fields = data (std::vector<TField*>*), field type = A, one value
// text per field = B (std::vector<std::u16string>*, may be absent).
std::uint32_t FieldPropertiesWorker(TDoc& document, const TCommandArgs& args) {
  const auto* fields = static_cast<const std::vector<TField*>*>(args.data);
  Check(fields != nullptr, "field properties without their fields");
  // A missing list of values is legal, unlike a missing list of fields. It becomes an empty vector
  // below, and ChangeFieldProperties then writes each code as the bare type name.
  const auto* values = ArgPointer<const std::vector<std::u16string>>(args.b);
  ChangeFieldProperties(document, *fields, LowByte(args.a),
                        values ? *values : std::vector<std::u16string>{});
  return 0;
}

// 79: the properties = data.
std::uint32_t DocPropertiesWorker(TDoc& document, const TCommandArgs& args) {
  ChangeDocProperties(document, RequiredData<TDocProps>(args.data, "properties without a record"));
  return 0;
}

}  // namespace

void ChangeDocProperties(TDoc& document, const TDocProps& props) {
  if (SameUserProps(document.Props, props)) return;
  TSubOperation::Execute(std::make_unique<TChangeDocPropsOperation>(document, props));
}

void ChangeDefaultLanguage(TDoc& document, std::int32_t language) {
  // The change is recorded as a part of an operation that is already open, so without one the
  // request is dropped, just as it is for the language already set.
  if (language == document.DefaultLanguage || document.OpenOperations.empty()) return;
  TSubOperation::Execute(std::make_unique<TChangeDefLangOperation>(document, language));
  document.SavePostSelection();
}

void ChangeHyphenationOptions(TDoc& document, const THyphenationSettings& settings) {
  if (SameHyphenation(document.Hyphenation, settings)) return;
  TSubOperation::Execute(std::make_unique<TChangeHyphOptionsOperation>(document, settings));
  document.SavePostSelection();
}

void SetPageNumbers(TDoc& document, const TPageNumbering& numbering) {
  std::vector<TSection*> sections;
  // With a selection, each section it touches is taken; otherwise the one section around the
  // caret.
  if (HasSelection(document)) {
    sections = document.SectionsOfFragment(&document.Selection, {});
  } else {
    sections.push_back(&document.SectionOfPar(document.Caret.paragraph));
  }
  // The record is filled before it is known whether it is needed. If no section differs, it is
  // simply destroyed on return and never executed.
  auto record = std::make_unique<TFormatSectOperation>(document, true);
  bool changes = false;
  for (TSection* section : sections) {
    // One differing section is enough to keep the record, and every section goes into it,
    // including those that already have this numbering. Of three sections with one differing, all
    // three are recorded.
    changes = changes || section->pageNumberFormat != numbering.format ||
              section->pageNumberStart != numbering.start;
    record->Add(*section, numbering);
  }
  if (!changes) return;
  TSubOperation::Execute(std::move(record));
  document.SavePostSelection();
}

void AssignSection(TDoc& document, TSection& target, TSection& source) {
  if (&target == &source) return;
  TSubOperation::Execute(std::make_unique<TAssignSectOperation>(document, target, source));
  // The break between the two goes: a paragraph end typed before it leaves
  // the break alone in a paragraph, whose mark is then deleted, so that the
  // text on both sides keeps its paragraphs.
  document.UpdateSectionBounds();
  // The target may stand on either side of the source, so the two are put in text order by the
  // bounds just updated. The join below works on the break at the end of the earlier one.
  const TSection& earlier = target.firstPar < source.firstPar ? target : source;
  const TSection& later = &earlier == &target ? source : target;
  const std::int32_t breakPar = earlier.lastPar;
  // The break goes only when the sections are direct neighbours and the earlier one's last
  // paragraph really carries its break. Otherwise the target has taken the settings and the text
  // stays as it is.
  if (breakPar + 1 == later.firstPar && document.Par(breakPar).EndingSection() == &earlier) {
    const TFlagScope tablesAsTheyAre(document, kFlagTablesNotTidied);
    // For example, paragraph 4 holds "abc" and the break, length 4. The insertion at offset 3
    // leaves "abc" with a plain end in paragraph 4 and the break alone in paragraph 5. Deleting
    // offsets 0 to 1 of paragraph 5 removes it, and the later section's first paragraph, pushed to
    // 6, is 5 again.
    InsertText(document, u"\r", MakePos(breakPar, document.Par(breakPar).length - 1), 0);
    DeleteRange(document, nullptr, MakePos(breakPar + 1, 0), MakePos(breakPar + 1, 1),
                kDeleteKeepNotes);
  }
  document.SavePostSelection();
}

void ChangeFieldProperties(TDoc& document, const std::vector<TField*>& fields,
                           std::uint8_t fieldType, const std::vector<std::u16string>& values) {
  const std::u16string name = Utf8ToUtf16(FieldTypeNames().NameOf(fieldType));
  // Runs from the last field to the first. The index is compared before it is decremented, so the
  // unsigned counter ends cleanly after field 0 and an empty list does nothing.
  for (std::size_t i = fields.size(); i-- > 0;) {
    TField& field = *fields[i];
    std::u16string code = name;
    // Values pair with fields by index. A list that is too short, or an empty text in it, leaves
    // the code as the type name; a value v makes it the name, a space and v.
    if (i < values.size() && !values[i].empty()) code += u' ' + values[i];
    // Both the type and the code have to match for a field to be skipped. A skipped field is not
    // updated either.
    if (field.fieldType == fieldType && field.text == code) continue;
    TSubOperation::Execute(
        std::make_unique<TChangeFieldPropsOperation>(document, field, fieldType, code));
    document.SetFlag(kFlagFieldListDirty, true);
    // The places are brought up to date after the operation and before Range() is read, because
    // the update below is limited to that range.
    RefreshObjectPlaces(document);
    TFieldTypeSet types;
    // The set holds the new type alone, so fields of other types inside the same range are not
    // updated along with this one.
    types.set(fieldType);
    const TDocRange range = field.Range();
    UpdateFields(document, nullptr, &range, types);
  }
}

// The workers are local to this file's unnamed namespace, so this registration is how the
// dispatcher gets to them. It has to run before the commands are used.
void InstallDocumentCommandWorkers() {
  SetCommandWorker(dcDefaultLanguage, DefaultLanguageWorker);
  SetCommandWorker(dcSectionBreak, SectionBreakWorker);
  SetCommandWorker(dcAssignSection, AssignSectionWorker);
  SetCommandWorker(dcPageNumbers, PageNumbersWorker);
  SetCommandWorker(dcHyphenationOptions, HyphenationOptionsWorker);
  SetCommandWorker(dcDocumentProperties, DocPropertiesWorker);
  SetCommandWorker(dcFieldProperties, FieldPropertiesWorker);
}

}  // namespace qm
