#include "ui/commands/SettingRtf.h"

#include "core/Styles.h"
#include "document/Document.h"
#include "formats/Dispatch.h"
#include "formats/Open.h"
#include "formats/OpeningContext.h"

namespace qm {

std::unique_ptr<TDoc> ReadRtfKeepingStyleNames(std::string_view rtf, bool& loaded) {
  auto doc = std::make_unique<TDoc>(false);
  TStyleManager& styles = StyleManager();
  const bool keptNames = styles.KeepNames();
  styles.SetKeepNames(true);
  TDocOpeningOptions options;
  InitOpeningOptions(options, reinterpret_cast<const std::uint8_t*>(rtf.data()),
                     static_cast<std::uint32_t>(rtf.size()));
  options.mode |= kOpenComplete;
  // A text that is no RTF at all would read as a document without styles.
  loaded = rtf.starts_with("{\\rtf") && LoadFromFile(*doc, options);
  styles.SetKeepNames(keptNames);
  if (!loaded) {
    doc = std::make_unique<TDoc>(false);
    doc->InitNewDocument();
  }
  return doc;
}

std::string OneLineRtfOf(TDoc& document) {
  TDocSavingOptions saving;
  saving.target = kTargetMemory;
  saving.format = kFormatRTF;
  saving.flags = kSaveCopy;
  saving.range = WholeDocumentRange(document);
  if (WriteDocument(document, saving) != kWriteDone) return {};
  std::string text;
  const std::string& rtf = saving.memory;
  text.reserve(rtf.size());
  // A line break that ends a control word ends it as a blank does; left
  // out, the word would run on into the text after it ("\\par" + "cat").
  bool inWord = false;
  const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '\\' && i + 1 < rtf.size() && (rtf[i + 1] == '\r' || rtf[i + 1] == '\n')) {
      text += "\\par ";
      inWord = false;
      ++i;
      if (rtf[i] == '\r' && i + 1 < rtf.size() && rtf[i + 1] == '\n') ++i;
    } else if (c == '\r' || c == '\n') {
      if (inWord) text += ' ';
      inWord = false;
    } else if (c == '\\') {
      text += c;
      inWord = i + 1 < rtf.size() && isAlpha(rtf[i + 1]);
      if (!inWord && i + 1 < rtf.size()) text += rtf[++i];
    } else {
      text += c;
      inWord = inWord && (isAlpha(c) || (c >= '0' && c <= '9') || c == '-');
    }
  }
  return text;
}

}  // namespace qm
