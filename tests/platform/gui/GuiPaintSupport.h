// Shared by the painting tests on Qt: the painting fixture of the layout
// tests with the service bitmap made by the Qt canvas, rendering the view
// into an image, and golden images kept beside the tests with the text of
// the box tree they were painted from.
#pragma once

#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/Unicode.h"
#include "layout/PaintTestSupport.h"

namespace qm::painttest {

class GuiPaintFixture : public PaintFixture {
 protected:
  void SetUp() override {
    platform::EnsureWidgetApplication();
    PaintFixture::SetUp();
    platform::InstallQtBitmapFactory();
  }

  // The view painted into an image of the window's size.
  QImage RenderView(const TCompoundFragment* fragment = nullptr) {
    platform::TQtCanvas window(Window().width, Window().height);
    Paint(doc, &window, fragment);
    return window.Copy(window.Extent());
  }

  // Uses a real font for the document's text.
  bool UseFont(const char16_t* family) {
    const TRegFont& font = FindOrAddFont(family);
    if (platform::FaceFor(Utf16ToUtf8(family), false, false)->FontData(0).empty()) return false;
    SetDefaultFontAndLanguage(font.ref, 1033);
    return true;
  }
};

// The folder "golden" beside a source file (__FILE__ of a test). The build
// names the file relative to the build folder, the parent of the test's own
// folder, so the test finds the images from whatever folder it runs in.
inline QString GoldenFolderBeside(const char* sourceFile) {
  const QString file = QString::fromUtf8(sourceFile);
  const QString source =
      QFileInfo(file).isAbsolute()
          ? file
          : QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(file);
  return QFileInfo(source).dir().filePath("golden");
}

// The folder of the golden images of the paint tests, beside this file.
inline QString GoldenFolder() { return GoldenFolderBeside(__FILE__); }

// Compares the image with the golden image of the name in the folder. With
// QUILMERE_UPDATE_GOLDENS set the image is written as the new golden image
// instead; a missing golden image fails.
inline ::testing::AssertionResult MatchesGoldenIn(const QString& folder, const QImage& image,
                                                  const char* name) {
  const QString path = folder + "/" + name + ".png";
  const QImage actual = image.convertToFormat(QImage::Format_RGB32);
  if (std::getenv("QUILMERE_UPDATE_GOLDENS")) {
    QDir().mkpath(folder);
    actual.save(path, "PNG");
    return ::testing::AssertionSuccess() << "wrote " << path.toStdString();
  }
  if (!QFileInfo::exists(path)) {
    actual.save(QDir::temp().filePath(QString(name) + "-actual.png"), "PNG");
    return ::testing::AssertionFailure()
           << path.toStdString() << " is missing; the rendering is in "
           << QDir::temp().filePath(QString(name) + "-actual.png").toStdString()
           << " (QUILMERE_UPDATE_GOLDENS=1 writes it)";
  }
  const QImage expected = QImage(path).convertToFormat(QImage::Format_RGB32);
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure() << name << ": size differs";
  }
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      if (actual.pixel(x, y) == expected.pixel(x, y)) continue;
      if (differing++ == 0) firstX = x, firstY = y;
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  actual.save(QDir::temp().filePath(QString(name) + "-actual.png"), "PNG");
  return ::testing::AssertionFailure()
         << name << ": " << differing << " pixels differ, first at (" << firstX << ", " << firstY
         << "); the rendering is in "
         << QDir::temp().filePath(QString(name) + "-actual.png").toStdString();
}

inline ::testing::AssertionResult MatchesGolden(const QImage& image, const char* name) {
  return MatchesGoldenIn(GoldenFolder(), image, name);
}

namespace detail {

inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first differing lines of two texts, numbered from 1, as "-" expected
// and "+" actual.
inline std::string FirstDifferences(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> want = TextLines(expected), got = TextLines(actual);
  constexpr int kShown = 6;
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < std::max(want.size(), got.size()) && shown < kShown; ++i) {
    const std::string* a = i < want.size() ? &want[i] : nullptr;
    const std::string* b = i < got.size() ? &got[i] : nullptr;
    if (a && b && *a == *b) continue;
    out += "  line " + std::to_string(i + 1) + ":\n";
    out += "    - " + (a ? *a : std::string("(none)")) + "\n";
    out += "    + " + (b ? *b : std::string("(none)")) + "\n";
    ++shown;
  }
  return out;
}

}  // namespace detail

// Compares the text of a layout's box tree (layout/BoxTreeDump.h) with the
// golden text of the name, <name>.boxes.txt beside the golden images, and
// shows the first differing lines: a layout change reads there before it
// shows in pixels. QUILMERE_UPDATE_GOLDENS writes the text as the images.
inline ::testing::AssertionResult MatchesGoldenBoxes(const std::string& dump, const char* name) {
  const std::string file = std::string(name) + ".boxes.txt";
  const std::string path =
      QDir::cleanPath(GoldenFolder() + "/" + QString::fromStdString(file)).toStdString();
  const std::string actualPath = QDir::temp().filePath(QString::fromStdString(file)).toStdString();
  if (std::getenv("QUILMERE_UPDATE_GOLDENS")) {
    QDir().mkpath(GoldenFolder());
    std::ofstream(path, std::ios::binary) << dump;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::ofstream(actualPath, std::ios::binary) << dump;
    return ::testing::AssertionFailure() << path << " is missing; the box tree is in " << actualPath
                                         << " (QUILMERE_UPDATE_GOLDENS=1 writes it)";
  }
  const std::string expected{std::istreambuf_iterator<char>(in), {}};
  if (expected == dump) return ::testing::AssertionSuccess();
  std::ofstream(actualPath, std::ios::binary) << dump;
  return ::testing::AssertionFailure()
         << name << ": the box tree differs from " << path << "\n"
         << detail::FirstDifferences(expected, dump) << "the whole tree is in " << actualPath;
}

}  // namespace qm::painttest
