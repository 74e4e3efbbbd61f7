// Changes to the default template.
#include "dialogs/TemplateDefaults.h"

#include <memory>

#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "program/SaveCommands.h"
#include "program/Templates.h"
#include "ui/commands/CommandContext.h"

namespace qm {

bool ApplyToTemplate(const std::string& question, const std::function<void(TDoc&)>& change) {
  const TDefDocTemplates& templates = GetConfigMan().Options().templates;
  const std::u16string name = TemplateOfFormat(templates, templates.defaultFormat);
  const std::u16string path = TemplatePath(name);
  // Without a slash in the path, npos + 1 wraps to 0 and the whole path serves as the name.
  const std::u16string fileName = path.substr(path.find_last_of(u'/') + 1);
  const std::string asked =
      FormatUiText(kTxtChangeAffectNewDocumentsCreated, question, Utf16ToUtf8(fileName));
  if (UserInterface().MessageBox(asked, TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes) {
    return false;
  }
  // An open template must be changed in its window, as that window's next save would overwrite a
  // change made only on disk. True here means changed, not yet saved.
  for (TDoc* open : CommandContext().OpenDocuments()) {
    if (open && open->FileName == path) {
      change(*open);
      return true;
    }
  }
  // This copy is freed on return, so the change must keep no pointer into it.
  const std::unique_ptr<TDoc> document = LoadTemplateDoc(name);
  if (!document) return false;
  change(*document);
  return SaveDocument(*document) == kSaved;
}

}  // namespace qm
