// The advanced tooltip's body: a command's rich hint laid out by a rich
// viewer, narrowed as far as it keeps its line count.
#pragma once

#include <QWidget>

#include <cstdint>

namespace qm {

class TRichViewer;

class TCommandHintWindow : public QWidget {
 public:
  explicit TCommandHintWindow(QWidget* parent = nullptr);

  // Shows the rich hint of the command and takes the size that fits it;
  // returns the hint's help topic (0 when it has none), which F1 opens while
  // the hint shows.
  std::int32_t ShowCommandHint(std::int32_t command);

  const TRichViewer& Viewer() const { return *viewer_; }

 private:
  TRichViewer* viewer_;
};

}  // namespace qm
