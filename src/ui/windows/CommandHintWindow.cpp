// The advanced tooltip's body: hint text, width and height.
#include "ui/windows/CommandHintWindow.h"

#include "core/text/Unicode.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/RichViewer.h"

namespace qm {

namespace {

// A hint starts this wide and is narrowed no further than the minimum, so
// that a short hint still reads as a box rather than a column.
constexpr std::int32_t kHintStartWidth = 300;
constexpr std::int32_t kHintMinimumWidth = 104;

}  // namespace

TCommandHintWindow::TCommandHintWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip), viewer_(new TRichViewer(this)) {}

std::int32_t TCommandHintWindow::ShowCommandHint(std::int32_t command) {
  const TCommandHint hint = GetCommandManager().GetCommandHint(command);
  viewer_->resize(kHintStartWidth, viewer_->height());
  viewer_->SetText(Utf8ToUtf16(hint.text));
  viewer_->FitWidth(kHintMinimumWidth);
  viewer_->resize(viewer_->width(), viewer_->FullHeight());
  resize(viewer_->size());
  return hint.helpTopic;
}

}  // namespace qm
