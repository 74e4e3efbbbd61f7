// A small program that copies and pastes through the desktop clipboard the
// way Quilmere does, for the test that checks our clipboard against other
// programs under an X server:
//   clipboard_harness copy FILE.rtf   opens the file, copies its whole main
//                                      text, prints "ready" and keeps serving
//                                      the clipboard until its input closes;
//   clipboard_harness paste           pastes the clipboard into a new
//                                      document and prints its text (UTF-8);
//   clipboard_harness open FILE       prints the text of the opened file.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>
#include <cstdio>
#include <memory>
#include <string>

#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/ClipboardManager.h"
#include "editing/CommandDispatcher.h"
#include "editing/CopyAndPaste.h"
#include "formats/Dispatch.h"
#include "formats/Open.h"
#include "program/ConsoleUserInterface.h"
#include "program/ProgramServices.h"
#include "ui/SystemClipboard.h"

namespace {

using namespace qm;

int Copy(QApplication& application, const char* file) {
  TDoc document(false);
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(file);
  options.mode = kOpenComplete | kOpenNoFormatQuestion;
  if (!LoadFromFile(document, options)) {
    std::fprintf(stderr, "cannot open %s\n", file);
    return 2;
  }
  const std::int32_t last = document.StoryEnd(kStoryMain);
  document.Selection.SetRange(0, 0, last, document.Par(last).length);
  if (!ClipboardManager().CopyFromDoc(document)) {
    std::fprintf(stderr, "nothing copied\n");
    return 2;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  // Serve the clipboard until the test closes our input (or a minute passes).
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char byte;
    if (::read(STDIN_FILENO, &byte, 1) <= 0) application.quit();
  });
  QTimer::singleShot(60000, &application, &QApplication::quit);
  return application.exec();
}

void PrintText(TDoc& document) {
  const std::int32_t last = document.StoryEnd(kStoryMain);
  TDocRange range{MakePos(0, 0), MakePos(last, document.Par(last).length)};
  std::string text = WriteRangeToMemory(document, range, 6);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int PasteAndPrint() {
  TDoc document(false);
  document.InitNewDocument();
  PerformCommand(document, dcPaste, nullptr);
  PrintText(document);
  return 0;
}

int OpenAndPrint(const char* file) {
  TDoc document(false);
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(file);
  options.mode = kOpenComplete | kOpenNoFormatQuestion;
  if (!LoadFromFile(document, options)) return 2;
  PrintText(document);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TProgramServices services;
  services.userInterface = std::make_unique<TConsoleUserInterface>("clipboard_harness");
  services.windowFactory = MakeNoWindowFactory();
  services.screen.clipboard = MakeSystemClipboard();
  services.followUserOptions = false;
  InstallProgramServices(std::move(services));
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "copy" && argc > 2) return Copy(application, argv[2]);
  if (mode == "paste") return PasteAndPrint();
  if (mode == "open" && argc > 2) return OpenAndPrint(argv[2]);
  std::fprintf(stderr, "usage: clipboard_harness copy FILE.rtf | paste | open FILE\n");
  return 64;
}
