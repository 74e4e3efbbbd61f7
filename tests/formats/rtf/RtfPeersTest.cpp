// Other programs read what the RTF writer writes: for every RTF file of the
// shared corpus, LibreOffice and pandoc read our RTF of it with the text
// they read from the original. A difference is allowed only where it is
// known and explained below (what our reader keeps of the original, or what
// the other program makes of it); any other one fails.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/text/Unicode.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "support/ExternalTools.h"
#include "support/PeerSample.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Why a peer reads our RTF of a corpus file with other text than the original.
enum class TWhy {
  kPeerMisreadsOriginal,  // the peer loses or garbles text of the original itself
  kNoTrackedChanges,      // our reader keeps no tracked deletions or moves
  kTextBoxesInline,       // our reader puts the text of text boxes into the text
  kShapePlaceholder,      // our reader keeps a shape it cannot show as a "?"
  kPandocNoCharsets,      // pandoc ignores the character set of a font entry
};

const char* WhyText(TWhy why) {
  switch (why) {
    case TWhy::kPeerMisreadsOriginal:
      return "the peer misreads the original";
    case TWhy::kNoTrackedChanges:
      return "our reader keeps no tracked deletions";
    case TWhy::kTextBoxesInline:
      return "our reader reads text boxes into the text";
    case TWhy::kShapePlaceholder:
      return "our reader keeps a shape without a picture as \"?\"";
    case TWhy::kPandocNoCharsets:
      return "pandoc ignores font character sets";
  }
  return "";
}

// What our reader makes of these originals, whichever program reads our RTF.
const std::map<std::string, TWhy>& ReaderDifferences() {
  static const std::map<std::string, TWhy> differences = {
      {"rtf-lo/Bug52032_3", TWhy::kNoTrackedChanges},
      {"rtf-lo/Tika-792", TWhy::kNoTrackedChanges},
      {"rtf-lo/delins", TWhy::kNoTrackedChanges},
      {"rtf-lo/golden-track_changes_deletion", TWhy::kNoTrackedChanges},
      {"rtf-lo/golden-track_changes_move", TWhy::kNoTrackedChanges},
      {"rtf-lo/paragraph_insertion_deletion", TWhy::kNoTrackedChanges},
      {"rtf-lo/tika-testWORD_features", TWhy::kNoTrackedChanges},
      {"rtf-lo/tika-testWORD_missing_ooxml_bean1", TWhy::kNoTrackedChanges},
      {"rtf/tika-testRTFVarious", TWhy::kTextBoxesInline},
      {"rtf-lo/checkboxes", TWhy::kTextBoxesInline},
      {"rtf-lo/test-fields", TWhy::kTextBoxesInline},
      {"rtf-lo/tika-testWORD_various", TWhy::kTextBoxesInline},
      {"rtf-lo/60316", TWhy::kShapePlaceholder},
      {"rtf-lo/Bug41898", TWhy::kShapePlaceholder},
      {"rtf-lo/Bug47286", TWhy::kShapePlaceholder},
      {"rtf-lo/Bug51890", TWhy::kShapePlaceholder},
      {"rtf-lo/ChronologicalResume", TWhy::kShapePlaceholder},
      {"rtf-lo/diagram", TWhy::kShapePlaceholder},
      {"rtf-lo/image_with_textbox_caption", TWhy::kShapePlaceholder},
      {"rtf-lo/o_kurs", TWhy::kShapePlaceholder},
      {"rtf-lo/saved-by-table", TWhy::kShapePlaceholder},
      {"rtf-lo/tika-017091", TWhy::kShapePlaceholder},
      {"rtf-lo/tika-testHoverAndVml", TWhy::kShapePlaceholder},
      {"rtf-lo/tika-testWORD_diagramData", TWhy::kShapePlaceholder},
      {"rtf-lo/tika-testWORD_template", TWhy::kShapePlaceholder},
      {"rtf-lo/tika-testWORD_numbered_list", TWhy::kShapePlaceholder},
      {"rtf-lo/tika-testWORD_tableInRunInsideParagraph", TWhy::kShapePlaceholder},
  };
  return differences;
}

// Originals LibreOffice itself reads with lost or garbled text.
const std::map<std::string, TWhy>& LibreOfficeDifferences() {
  static const std::map<std::string, TWhy> differences = {
      {"rtf/table_nested_malformed_itap", TWhy::kPeerMisreadsOriginal},
      {"rtf/table_simple", TWhy::kPeerMisreadsOriginal},
      {"rtf/tika-testRTFHyperlinkAndStyles", TWhy::kPeerMisreadsOriginal},
      {"rtf-lo/tika-017097", TWhy::kPeerMisreadsOriginal},
  };
  return differences;
}

// Text written in a font entry of another character set than Western, as the
// format's encoding rules write it, which pandoc reads as Western bytes.
const std::map<std::string, TWhy>& PandocDifferences() {
  static const std::map<std::string, TWhy> differences = {
      {"rtf/unicode", TWhy::kPandocNoCharsets},      {"rtf-lo/57312", TWhy::kPandocNoCharsets},
      {"rtf-lo/Bug45473", TWhy::kPandocNoCharsets},  {"rtf-lo/Bug46610_3", TWhy::kPandocNoCharsets},
      {"rtf-lo/Bug48075", TWhy::kPandocNoCharsets},  {"rtf-lo/Bug60936", TWhy::kPandocNoCharsets},
      {"rtf-lo/Bug60942b", TWhy::kPandocNoCharsets},
  };
  return differences;
}

bool IsSpace(char16_t c) {
  return c <= 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// White space (also no-break and typographic spaces, a byte-order mark)
// collapsed to single blanks. Dates such as 14/12/26 become one stand-in:
// LibreOffice recalculates date fields whenever it opens a file, so its text
// of the same document changes from day to day.
std::string Normalized(const std::string& text) {
  static const std::regex kDate("\\b\\d{1,2}/\\d{1,2}/\\d{2,4}\\b");
  std::u16string out;
  bool blank = false;
  for (const char16_t c : Utf8ToUtf16(std::regex_replace(text, kDate, "(date)"))) {
    if (IsSpace(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += u' ';
    blank = false;
    out += c;
  }
  return Utf16ToUtf8(out);
}

// pandoc's plain text without its "[image]" stand-ins for pictures, which
// it shows for some ways of writing a picture and not for others.
std::string PandocText(const std::string& text) {
  return Normalized(std::regex_replace(text, std::regex("\\[image\\]"), " "));
}

std::string ShortDifference(const std::string& ours, const std::string& theirs) {
  std::size_t at = 0;
  while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
  const std::size_t from = at > 60 ? at - 60 : 0;
  return "\n  from the original: ..." + theirs.substr(from, 160) + "\n  from ours:         ..." +
         ours.substr(from, 160);
}

// The texts a peer read from the originals, kept between runs under the
// peer's version and the bytes of the file, since the originals rarely change.
class TPeerCache {
 public:
  explicit TPeerCache(const std::string& tool)
      : folder_(fs::temp_directory_path() / "quilmere-peer-texts"),
        version_(testing::CommandOutput(tool + " --version 2>/dev/null").value_or(tool)) {
    std::error_code ignored;
    fs::create_directories(folder_, ignored);
  }
  std::optional<std::string> Get(const fs::path& file) const {
    const fs::path entry = Entry(file);
    if (!fs::exists(entry)) return std::nullopt;
    return testing::ReadFileBytes(entry);
  }
  void Put(const fs::path& file, const std::string& text) const {
    testing::WriteFileBytes(Entry(file), text);
  }

 private:
  fs::path Entry(const fs::path& file) const {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : version_ + testing::ReadFileBytes(file))
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return folder_ / (std::to_string(hash) + ".txt");
  }
  fs::path folder_;
  std::string version_;
};

struct TPeerFile {
  std::string key;  // "rtf/name" without the extension
  fs::path original;
  fs::path ours;
};

// The file of a peer file that a conversion reads.
const fs::path& Source(const TPeerFile& file, bool originals) {
  return originals ? file.original : file.ours;
}

// Converts the files to plain text with LibreOffice, one run per folder
// for those the cache does not hold; the texts by key, normalised. A file it
// could not convert has none.
std::map<std::string, std::string> LibreOfficeTexts(const std::vector<TPeerFile>& files,
                                                    bool originals, const fs::path& work,
                                                    const TPeerCache* cache) {
  std::map<std::string, std::string> texts;
  std::map<std::string, std::vector<const TPeerFile*>> byFolder;
  for (const TPeerFile& file : files) {
    if (const auto cached = cache ? cache->Get(file.original) : std::nullopt) {
      texts[file.key] = Normalized(*cached);  // kept by an earlier rule
      continue;
    }
    byFolder[fs::path(file.key).parent_path()].push_back(&file);
  }
  const fs::path profile = work / (originals ? "profile-original" : "profile-ours");
  for (auto& [folder, members] : byFolder) {
    const fs::path out = work / (originals ? "lo-original" : "lo-ours") / folder;
    fs::create_directories(out);
    // A run that LibreOffice ends early is taken up again with the files it left.
    for (int run = 0; run < 3 && !members.empty(); ++run) {
      std::string command = "soffice -env:UserInstallation=file://" + profile.string() +
                            " --headless --convert-to 'txt:Text (encoded):UTF8' --outdir " +
                            testing::ShellQuoted(out);
      for (const TPeerFile* file : members)
        command += ' ' + testing::ShellQuoted(Source(*file, originals));
      testing::CommandOutput(command + " >/dev/null 2>&1");
      std::erase_if(members, [&](const TPeerFile* file) {
        const fs::path text = out / (fs::path(file->key).filename().string() + ".txt");
        if (!fs::exists(text)) return false;
        texts[file->key] = Normalized(testing::ReadFileBytes(text));
        if (cache) cache->Put(file->original, texts[file->key]);
        return true;
      });
    }
  }
  return texts;
}

// pandoc's plain text of the files that `wanted` names (a few at a time), by key.
std::map<std::string, std::string> PandocTexts(
    const std::vector<TPeerFile>& files, bool originals, const TPeerCache* cache,
    const std::function<bool(const std::string&)>& wanted) {
  std::vector<const TPeerFile*> todo;
  std::map<std::string, std::string> texts;
  for (const TPeerFile& file : files) {
    if (!wanted(file.key)) continue;
    if (const auto cached = cache ? cache->Get(file.original) : std::nullopt) {
      texts[file.key] = Normalized(*cached);  // kept by an earlier rule
    } else {
      todo.push_back(&file);
    }
  }
  std::vector<std::optional<std::string>> outputs(todo.size());
  std::atomic<std::size_t> next = 0;
  auto work = [&] {
    for (std::size_t i; (i = next++) < todo.size();) {
      outputs[i] = testing::CommandOutput("timeout 120 pandoc -f rtf -t plain " +
                                          testing::ShellQuoted(Source(*todo[i], originals)) +
                                          " 2>/dev/null");
    }
  };
  std::vector<std::thread> workers;
  for (int k = 0; k < 4; ++k) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  for (std::size_t i = 0; i < todo.size(); ++i) {
    if (!outputs[i]) continue;
    texts[todo[i]->key] = PandocText(*outputs[i]);
    if (cache) cache->Put(todo[i]->original, texts[todo[i]->key]);
  }
  return texts;
}

const TWhy* KnownDifference(const std::string& key,
                            std::initializer_list<const std::map<std::string, TWhy>*> tables) {
  for (const auto* table : tables) {
    const auto found = table->find(key);
    if (found != table->end()) return &found->second;
  }
  return nullptr;
}

// Compares our texts with the originals' over the keys that `counts` allows;
// unexplained differences fail.
void ExpectSameTexts(const char* peer, const std::map<std::string, std::string>& original,
                     const std::map<std::string, std::string>& ours,
                     std::initializer_list<const std::map<std::string, TWhy>*> known,
                     const std::function<bool(const std::string&)>& counts) {
  int same = 0, explained = 0, compared = 0;
  std::map<std::string, int> reasons;
  for (const auto& [key, text] : original) {
    if (!counts(key)) continue;
    ++compared;
    const auto found = ours.find(key);
    if (found == ours.end()) {
      ADD_FAILURE() << peer << " could not read our RTF of " << key;
      continue;
    }
    const TWhy* why = KnownDifference(key, known);
    if (found->second == text) {
      ++same;
      if (why)
        std::cout << peer << ": " << key << " now reads the same (" << WhyText(*why) << ")\n";
      continue;
    }
    if (why) {
      ++explained;
      ++reasons[WhyText(*why)];
      continue;
    }
    ADD_FAILURE() << peer << " reads other text from our RTF of " << key
                  << ShortDifference(found->second, text);
  }
  std::cout << peer << ": " << compared << " files compared, " << same << " read the same, "
            << explained << " differ as known:";
  for (const auto& [reason, count] : reasons) std::cout << " " << reason << " " << count << ";";
  std::cout << "\n";
  EXPECT_GT(same, 0);
}

TEST(RtfPeersTest, LibreOfficeAndPandocReadOurRtfWithTheOriginalsText) {
  const fs::path corpus = testing::SharedDir() / "corpus";
  const std::vector<fs::path> corpusFiles = testing::CorpusRtfFiles(corpus);
  if (testing::SharedDir().empty() || corpusFiles.empty())
    GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus/rtf folder";
  if (!testing::HaveCommand("soffice"))
    SKIP_WITHOUT_TOOL() << "LibreOffice (soffice) is not installed; scripts/install-deps installs it";
  // It checks what other programs read, not memory safety: the sanitizer run
  // covers the writer through the round trip.
  if (std::getenv("QUILMERE_SANITIZER_RUN"))
    GTEST_SKIP() << "the sanitizer run leaves the comparisons with other programs to the main run";

  testing::TDefaultFontScope defaults;
  testing::TTempFolder work;
  std::vector<TPeerFile> files;
  for (const fs::path& original : testing::PeerSample(corpusFiles, 1, "RTF corpus")) {
    testing::TOpened read = testing::OpenFile(original);
    if (!read.ok) continue;  // a file the reader refuses is the reader's matter
    const std::string folder = original.parent_path().filename().string();
    TPeerFile file{folder + "/" + original.stem().string(), original,
                   work / "ours" / folder / original.filename().string()};
    fs::create_directories(file.ours.parent_path());
    ASSERT_FALSE(testing::WriteToFile(*read.document, file.ours, kFormatRTF, 0).empty())
        << file.key;
    files.push_back(std::move(file));
  }

  const TPeerCache loCache("soffice");
  auto originalsLo = std::async(
      std::launch::async, [&] { return LibreOfficeTexts(files, true, work.Path(), &loCache); });
  const std::map<std::string, std::string> oursLo =
      LibreOfficeTexts(files, false, work.Path(), nullptr);
  const std::map<std::string, std::string> originalLo = originalsLo.get();
  ExpectSameTexts("LibreOffice", originalLo, oursLo,
                  {&ReaderDifferences(), &LibreOfficeDifferences()},
                  [](const std::string&) { return true; });

  if (!testing::HaveCommand("pandoc"))
    SKIP_WITHOUT_TOOL() << "pandoc is not installed; scripts/install-deps installs it";
  const TPeerCache pandocCache("pandoc");
  const std::map<std::string, std::string> originalPandoc =
      PandocTexts(files, true, &pandocCache, [](const std::string&) { return true; });
  // pandoc loses or garbles much of many originals (LibreOffice's picture,
  // note and field forms, font character sets, style names that leak into
  // the text). Where it reads an original as LibreOffice does, it must read
  // ours the same way.
  auto readsOriginalRight = [&](const std::string& key) {
    const auto lo = originalLo.find(key);
    const auto pandoc = originalPandoc.find(key);
    return lo != originalLo.end() && pandoc != originalPandoc.end() &&
           PandocText(lo->second) == pandoc->second;
  };
  const std::map<std::string, std::string> oursPandoc =
      PandocTexts(files, false, nullptr, readsOriginalRight);
  ExpectSameTexts("pandoc", originalPandoc, oursPandoc,
                  {&ReaderDifferences(), &PandocDifferences()}, readsOriginalRight);
}

}  // namespace
}  // namespace qm
