// The write-then-read test that every writer uses: each corpus file the
// program opens is written in the format, read back, and the canonical dumps
// of the two documents compared; written again, the document read back gives
// the same bytes. What a format cannot carry is listed with its reason and
// left out of both dumps before they are compared.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "formats/OpenSaveTestSupport.h"
#include "formats/RtfWriterTestSupport.h"

namespace qm::testing {

// Something of the model that a format loses on the way: `leaveOut` takes
// it out of a dump.
struct TCannotCarry {
  std::string what;
  std::string reason;
  std::function<std::string(const std::string& dump)> leaveOut;
};

struct TRoundTripFormat {
  std::string name;
  // The document written in the format; empty when the writer failed.
  std::function<std::string(TDoc& document)> write;
  // Bytes of the format read back.
  std::function<TOpened(const std::string& bytes)> read;
  std::vector<TCannotCarry> cannotCarry;
};

struct TRoundTripFigures {
  int files = 0;
  int read = 0;    // files the program opens: the others are the reader's matter
  int differ = 0;  // (file, format) pairs whose model or bytes differ
};

inline std::string CarriedDump(const TDoc& document, const TRoundTripFormat& format) {
  std::string dump = RoundTripDump(document);
  for (const TCannotCarry& lost : format.cannotCarry) dump = lost.leaveOut(dump);
  return dump;
}

// Every file through every format; each difference is a test failure that
// names the file, the format and the first differing line of the dumps.
inline TRoundTripFigures CheckRoundTrips(const std::vector<std::filesystem::path>& files,
                                         const std::vector<TRoundTripFormat>& formats) {
  TRoundTripFigures figures;
  for (const std::filesystem::path& file : files) {
    ++figures.files;
    const std::string name =
        file.parent_path().filename().string() + "/" + file.filename().string();
    TOpened first = OpenFile(file);
    if (!first.ok) continue;
    ++figures.read;
    for (const TRoundTripFormat& format : formats) {
      const std::string written = format.write(*first.document);
      if (written.empty()) {
        ADD_FAILURE() << name << " (" << format.name << "): the writer failed";
        ++figures.differ;
        continue;
      }
      TOpened second = format.read(written);
      if (!second.ok) {
        ADD_FAILURE() << name << " (" << format.name << "): what was written does not read back";
        ++figures.differ;
        continue;
      }
      const std::string difference = FirstDifference(CarriedDump(*first.document, format),
                                                     CarriedDump(*second.document, format));
      const bool sameBytes = format.write(*second.document) == written;
      if (difference.empty() && sameBytes) continue;
      ++figures.differ;
      ADD_FAILURE() << name << " (" << format.name
                    << "): " << (difference.empty() ? "bytes differ" : difference);
    }
  }
  std::cout << figures.files << " files, " << figures.read << " read, " << figures.differ
            << " differ\n";
  return figures;
}

}  // namespace qm::testing
