// Feeds arbitrary markup (the bytes as UTF-16 code units) to the hyper
// box's layout, painting and hit testing: every position belongs to one
// line, each line's widths cover its positions, links lie inside the text,
// and painting and hit testing stay inside the lines.
#include <QApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/controls/HyperBox.h"

namespace {

QApplication& FuzzApplication() {
  static int argc = 1;
  static char name[] = "fuzz_hyper_box";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
  return application;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzApplication();
  if (size < 1 || size > 4096) return 0;
  // The first byte picks the box's width and height.
  const int width = 20 + data[0] % 200;
  const int height = 20 + (data[0] / 8) * 10;
  std::u16string text;
  for (std::size_t i = 1; i + 1 < size; i += 2) {
    text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  static qm::THyperBox* box = new qm::THyperBox;
  box->resize(width, height);
  box->SetText(text);
  int top = static_cast<int>(data[0]);
  box->Layout(0, &top);

  int covered = 0;
  for (const qm::THBLine& line : box->Lines()) {
    if (line.first != covered || line.count <= 0) __builtin_trap();
    if (static_cast<int>(line.widths.size()) != line.count) __builtin_trap();
    covered += line.count;
  }
  if (covered != static_cast<int>(text.size())) __builtin_trap();
  if (top < 0 || (top > 0 && top >= static_cast<int>(box->Lines().size()))) __builtin_trap();
  for (const qm::THyperBoxHLink& link : box->Links()) {
    if (link.start < 0 || link.start >= link.end || link.end >= static_cast<int>(text.size())) {
      __builtin_trap();
    }
  }
  QImage image(width, height, QImage::Format_RGB32);
  box->render(&image);
  for (int y = -5; y < height + 5; y += 3) {
    for (int x = -5; x < width + 5; x += 4) {
      const qm::THyperBoxHLink* link = box->LinkAtPoint(QPoint(x, y));
      if (link && (link < box->Links().data() || link >= box->Links().data() + box->Links().size())) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
