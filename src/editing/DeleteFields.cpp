#include "editing/DeleteFields.h"

#include "core/Errors.h"
#include "editing/CommandDispatcher.h"
#include "editing/FieldCommands.h"

namespace qm {

void DeleteFields(TDoc& document, const std::vector<TField*>& fields) {
  // From the last: a field removed never moves the marks of one before it.
  for (auto it = fields.rbegin(); it != fields.rend(); ++it) RemoveField(document, **it);
}

namespace {

std::uint32_t DeleteFieldsWorker(TDoc& document, const TCommandArgs& args) {
  const auto* fields = static_cast<const std::vector<TField*>*>(args.data);
  Check(fields != nullptr, "fields to delete without their list");
  DeleteFields(document, *fields);
  return 0;
}

}  // namespace

void InstallDeleteFieldsWorker() { SetCommandWorker(dcDeleteFields, DeleteFieldsWorker); }

}  // namespace qm
