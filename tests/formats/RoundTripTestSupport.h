// The write-then-read test that every writer uses: each corpus file the
// program opens is written in the format, read back, and the canonical dumps
// of the two documents compared; written again, the document read back gives
// the same bytes. What a format cannot carry is listed with its reason and
// left out of both dumps before they are compared; the differences a writer
// still shows are known with theirs, and any other fails.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "formats/OpenSaveTestSupport.h"
#include "formats/rtf/RtfWriterTestSupport.h"

namespace qm::testing {

// Something of the model that a format loses on the way: `leaveOut` takes
// it out of a dump.
struct TCannotCarry {
  std::string what;
  std::string reason;
  std::function<std::string(const std::string& dump)> leaveOut;
};

// A `leaveOut` that replaces every match of the pattern in a dump.
inline std::function<std::string(const std::string& dump)> LeaveOutByReplacing(
    const char* pattern, const char* with) {
  return [re = std::regex(pattern), with](const std::string& dump) {
    return std::regex_replace(dump, re, with);
  };
}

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

// A difference that a format's round trip still shows, known with its
// reason: `pattern` is searched in the first difference as FirstDifference
// gives it ("line N:\n  <first>\n  <read back>"); with `files`, only those
// files (by name) may show it.
struct TKnownDifference {
  std::string what;
  std::string reason;
  std::string pattern;
  std::vector<std::string> files = {};
};

// The first difference of every file that differs, counted under the known
// difference it matches; one that matches none fails the test, so a new
// difference shows at once. QUILMERE_ROUNDTRIP_VERBOSE=1 prints each file's
// first difference.
class TDifferenceTally {
 public:
  explicit TDifferenceTally(std::vector<TKnownDifference> known)
      : known_(std::move(known)), counts_(known_.size(), 0) {
    for (const TKnownDifference& entry : known_) patterns_.emplace_back(entry.pattern);
  }

  void Add(const std::string& file, const std::string& difference) {
    if (difference.empty()) return;
    ++differ_;
    if (std::getenv("QUILMERE_ROUNDTRIP_VERBOSE")) std::cout << file << ": " << difference << "\n";
    for (std::size_t i = 0; i < known_.size(); ++i) {
      const std::vector<std::string>& files = known_[i].files;
      if (!files.empty() && std::find(files.begin(), files.end(), file) == files.end()) continue;
      if (!std::regex_search(difference, patterns_[i])) continue;
      ++counts_[i];
      return;
    }
    ADD_FAILURE() << file << ": a difference no known one explains: " << difference;
  }

  int Differ() const { return differ_; }

  // The known differences with the number of files that showed each.
  void Print(std::ostream& out) const {
    for (std::size_t i = 0; i < known_.size(); ++i)
      out << "  " << counts_[i] << " " << known_[i].what << ": " << known_[i].reason << "\n";
  }

 private:
  std::vector<TKnownDifference> known_;
  std::vector<std::regex> patterns_;
  std::vector<int> counts_;
  int differ_ = 0;
};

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
