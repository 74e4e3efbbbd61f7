// What the links of the Reveal Formatting report do: select fragments (or
// lock them with Ctrl held), open the font, paragraph and language dialogs
// on a fragment, remove direct formatting or move it into the paragraph
// style, delete unused styles, expand and collapse, and conduct the
// formatting comparison. Each change to the document is one undo step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editing/RevealReport.h"

namespace qm {

class TStyle;

// The dialogs the links open. Installed with the panel; tests put their own.
struct TRevealDialogs {
  std::function<bool(TFontFormat& format, std::uint32_t flags, std::int32_t helpTopic)> fontFormat;
  std::function<bool(TParFormat& format, std::uint8_t flags, std::uint32_t helpTopic)> parFormat;
  std::function<bool(std::int32_t& language, std::uint32_t flags, const std::string& caption,
                     std::int32_t helpTopic)>
      language;
  // A test's stand-in for the Edit Style dialog, on a private copy of a
  // style; empty, the links open the Edit Style dialog itself.
  std::function<bool(TDoc& document, TStyle& copy)> editStyle;
};
const TRevealDialogs& RevealDialogs();
void SetRevealDialogs(TRevealDialogs dialogs);

struct TRevealClick {
  std::int32_t id = 0;
  std::int32_t value = 0;
  std::u16string data;
  bool ctrl = false;
};

// Runs a click on a link of the report built for the document.
void RunRevealLink(TDoc& document, const TRevealReport& report, const TRevealClick& click);

// The hint of a link; empty for none.
std::u16string RevealLinkHint(TDoc& document, const TRevealReport& report, std::int32_t id,
                              std::int32_t value);

// The report's options from the settings, and the report for the document
// with the program's descriptions.
TRevealReportOptions CurrentRevealOptions();
TRevealReportServices ProgramRevealServices();

}  // namespace qm
