// Other programs read the Word files of the shared corpus beside our reader:
// LibreOffice's ODT conversion of each file has the header, footer and note
// texts we read (but for the results of fields it computes again) and as
// many pictures, table rows and cells; olefile reads
// the title, author and the other summary properties we read. A difference
// is allowed only where it is listed below with its reason.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Shapes.h"
#include "formats/CorpusTestSupport.h"
#include "formats/word/WordReader.h"
#include "formats/OpenSaveTestSupport.h"
#include "formats/rtf/RtfTestSupport.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Prints, for each ODT package named, its header and footer lines (H), its
// note lines (N) and its counts of pictures, table rows and table cells. A
// cell spanning rows counts once per row, as a Word row holds it.
constexpr const char* kOdtSummary = R"(
import sys, zipfile
import xml.etree.ElementTree as ET
TEXT = 'urn:oasis:names:tc:opendocument:xmlns:text:1.0'
TABLE = 'urn:oasis:names:tc:opendocument:xmlns:table:1.0'
DRAW = 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0'
STYLE = 'urn:oasis:names:tc:opendocument:xmlns:style:1.0'
OFFICE = 'urn:oasis:names:tc:opendocument:xmlns:office:1.0'
PARAGRAPHS = {'{%s}p' % TEXT, '{%s}h' % TEXT}
LEFT_OUT = {'{%s}note' % TEXT, '{%s}tracked-changes' % TEXT, '{%s}annotation' % OFFICE}
# Fields whose results LibreOffice computes again on converting.
COMPUTED = ['page-number', 'page-count', 'file-name', 'date', 'time', 'chapter', 'title',
            'subject', 'author-name', 'initial-creator', 'creator', 'keywords', 'description',
            'printed-by', 'creation-date', 'modification-date', 'print-date', 'word-count',
            'character-count', 'editing-cycles', 'bookmark-ref', 'reference-ref', 'note-ref',
            'sequence-ref', 'template-name', 'page-variable-get']
LEFT_OUT |= {'{%s}%s' % (TEXT, name) for name in COMPUTED}
def inline(element, out):
    tag = element.tag
    if tag in LEFT_OUT or tag.startswith('{%s}' % DRAW):
        return
    if tag == '{%s}s' % TEXT:
        out.append(' ' * int(element.get('{%s}c' % TEXT, '1')))
    elif tag == '{%s}tab' % TEXT:
        out.append(' ')
    elif tag == '{%s}line-break' % TEXT:
        out.append('\n')
    elif element.text:
        out.append(element.text)
    for child in element:
        inline(child, out)
        if child.tail:
            out.append(child.tail)
def lines_of(element, kind):
    for paragraph in element.iter():
        if paragraph.tag in PARAGRAPHS:
            parts = []
            inline(paragraph, parts)
            for line in ''.join(parts).split('\n'):
                print(kind + '\t' + line)
def table_counts(body):
    parents = {child: parent for parent in body.iter() for child in parent}
    rows = cells = 0
    for table in body.iter('{%s}table' % TABLE):
        grid = {}
        for row in table.iter('{%s}table-row' % TABLE):
            owner = parents.get(row)
            while owner is not None and owner.tag != '{%s}table' % TABLE:
                owner = parents.get(owner)
            if owner is not table:
                continue
            rows += 1
            column = 0
            for cell in row:
                if cell.tag == '{%s}table-cell' % TABLE:
                    across = int(cell.get('{%s}number-columns-spanned' % TABLE, '1'))
                    down = int(cell.get('{%s}number-rows-spanned' % TABLE, '1'))
                    cells += 1
                    for k in range(across):
                        grid[column + k] = (down - 1, k == 0)
                    column += across
                elif cell.tag == '{%s}covered-table-cell' % TABLE:
                    left, first = grid.get(column, (0, False))
                    if left > 0:
                        cells += 1 if first else 0
                        grid[column] = (left - 1, first)
                    column += 1
    return rows, cells
for path in sys.argv[1:]:
    print('FILE\t' + path)
    try:
        with zipfile.ZipFile(path) as package:
            content = ET.fromstring(package.read('content.xml'))
            styles = ET.fromstring(package.read('styles.xml'))
    except Exception as error:
        print('error\t%s' % error)
        continue
    for page in styles.iter('{%s}master-page' % STYLE):
        for part in page:
            if part.tag.split('}')[1].startswith(('header', 'footer')):
                lines_of(part, 'H')
    for note in content.iter('{%s}note-body' % TEXT):
        lines_of(note, 'N')
    # A header's pictures repeat on every page style that shows it.
    pictures = objects = 0
    header_links = set()
    for root in (content, styles):
        for frame in root.iter('{%s}frame' % DRAW):
            image = frame.find('{%s}image' % DRAW)
            if frame.find('{%s}object' % DRAW) is not None or \
               frame.find('{%s}object-ole' % DRAW) is not None:
                objects += 1
            elif image is not None:
                link = image.get('{http://www.w3.org/1999/xlink}href', '')
                if root is styles and link in header_links:
                    continue
                header_links.add(link)
                pictures += 1
    nested = sum(1 for cell in content.iter('{%s}table-cell' % TABLE)
                 for child in cell if child.tag == '{%s}table' % TABLE)
    rows, cells = table_counts(content.find('{%s}body' % OFFICE))
    header_rows, header_cells = table_counts(styles.find('{%s}master-styles' % OFFICE))
    print('pictures\t%d\nrows\t%d\ncells\t%d' % (pictures, rows + header_rows, cells + header_cells))
    print('objects\t%d\nnested\t%d' % (objects, nested))
)";

// Prints, for each compound file named, the summary properties olefile
// reads, text decoded from the property set's code page.
constexpr const char* kOleProperties = R"(
import sys
import olefile
FIELDS = ['title', 'subject', 'author', 'keywords', 'comments', 'last_saved_by',
          'revision_number', 'num_pages', 'num_words', 'num_chars', 'category',
          'manager', 'company']
def text(value, codepage):
    if isinstance(value, bytes):
        name = 'utf-8' if codepage == 65001 else 'cp%d' % (codepage or 1252)
        try:
            value = value.decode(name)
        except (LookupError, UnicodeDecodeError):
            value = value.decode('latin-1')
        return value.rstrip('\0')
    return str(value)
for path in sys.argv[1:]:
    print('FILE\t' + path)
    try:
        with olefile.OleFileIO(path) as ole:
            meta = ole.get_metadata()
            head = ole.openstream('WordDocument').read(4)
    except Exception as error:
        print('error\t%s' % error)
        continue
    codepage = (meta.codepage or 0) & 0xFFFF
    print('codepage\t%d' % codepage)
    print('nfib\t%d' % (head[2] | head[3] << 8))
    for field in FIELDS:
        value = getattr(meta, field)
        if value is not None:
            value = text(value, codepage)
            print('%s\t%s' % (field, ' '.join(value.replace('\t', ' ').splitlines())))
)";

// A python that can import the module: the one on the path, else the system's.
std::string PythonWith(const std::string& module) {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (testing::CommandOutput(std::string(python) + " -c 'import " + module + "' 2>/dev/null"))
      return python;
  }
  return {};
}

// The "name<TAB>value" lines a script printed, by the stem of each FILE.
using TReport = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

TReport RunScript(const std::string& python, const char* script, const std::vector<fs::path>& files,
                  const fs::path& work) {
  const fs::path source = work / "script.py";
  testing::WriteFileBytes(source, script);
  std::string command = python + " " + testing::ShellQuoted(source);
  for (const fs::path& file : files) command += " " + testing::ShellQuoted(file);
  const std::string output = testing::CommandOutput(command + " 2>/dev/null").value_or("");
  TReport report;
  std::vector<std::pair<std::string, std::string>>* current = nullptr;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string name = line.substr(0, tab), value = line.substr(tab + 1);
    if (name == "FILE") {
      current = &report[fs::path(value).stem().string()];
    } else if (current) {
      current->emplace_back(name, value);
    }
  }
  return report;
}

std::vector<fs::path> CorpusDocs(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".doc") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class WordPeersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallWordReader();
    corpus_ = testing::SharedDir() / "corpus" / "doc";
    if (testing::SharedDir().empty() || !fs::is_directory(corpus_))
      GTEST_SKIP() << "QUILMERE_SHARED_DIR is not set or holds no corpus/doc folder";
    // They check what other programs read, not memory safety.
    if (std::getenv("QUILMERE_SANITIZER_RUN"))
      GTEST_SKIP()
          << "the sanitizer run leaves the comparisons with other programs to the main run";
  }

  // The corpus files our reader reads as Word documents, by stem.
  std::map<std::string, std::unique_ptr<TDoc>> ReadCorpus() {
    std::map<std::string, std::unique_ptr<TDoc>> read;
    for (const fs::path& file : CorpusDocs(corpus_)) {
      testing::TOpened opened = testing::OpenFile(file);
      if (opened.ok && opened.options.format == kFormatWord)
        read[file.stem().string()] = std::move(opened.document);
    }
    return read;
  }

  fs::path corpus_;
  testing::TScriptedUserInterfaceScope ui_;
};

// ---- LibreOffice ------------------------------------------------------------------------------

// Why LibreOffice's ODT of a file holds other headers, notes or counts.
enum class TOdtWhy {
  kOleObjects,       // we show an embedded object's preview; LibreOffice keeps the object
  kNestedTables,     // our reader reads a table inside a cell into the outer one's rows
  kWidthAfter,       // LibreOffice makes a cell of the width after a row's last cell
  kMergedAcross,     // cells merged across stay cells of their row in ours
  kHeaderTextBoxes,  // text boxes in headers: only a picture-frame shape shows its text box
  kWordArt,          // the text of a WordArt shape, kept in its drawing properties
  kMacroButton,      // a MACROBUTTON shows text from its code; ours keeps its empty result
  kComputedField,    // a field LibreOffice computes again and shows as a field mark
  kLinkedPictures,   // pictures linked to files on the writer's machine
  kPictureBullet,    // a list's picture bullet, which LibreOffice keeps in the list style
};

const char* WhyText(TOdtWhy why) {
  switch (why) {
    case TOdtWhy::kOleObjects:
      return "OLE objects";
    case TOdtWhy::kNestedTables:
      return "nested tables read flat";
    case TOdtWhy::kWidthAfter:
      return "width after the last cell";
    case TOdtWhy::kMergedAcross:
      return "cells merged across";
    case TOdtWhy::kHeaderTextBoxes:
      return "text boxes in headers";
    case TOdtWhy::kWordArt:
      return "WordArt text";
    case TOdtWhy::kMacroButton:
      return "MACROBUTTON text";
    case TOdtWhy::kComputedField:
      return "field computed again";
    case TOdtWhy::kLinkedPictures:
      return "linked pictures";
    case TOdtWhy::kPictureBullet:
      return "picture bullets";
  }
  return "";
}

// Known differences by file stem and the part that differs; OLE objects and
// nested tables are recognised from LibreOffice's own counts.
const std::map<std::pair<std::string, std::string>, TOdtWhy>& OdtDifferences() {
  static const std::map<std::pair<std::string, std::string>, TOdtWhy> differences = {
      {{"53379", "cells"}, TOdtWhy::kWidthAfter},
      {{"tika-testException2", "cells"}, TOdtWhy::kWidthAfter},
      {{"Bug49933", "cells"}, TOdtWhy::kMergedAcross},
      {{"64132", "headers"}, TOdtWhy::kHeaderTextBoxes},
      {{"64132", "pictures"}, TOdtWhy::kHeaderTextBoxes},
      {{"test-fields", "headers"}, TOdtWhy::kHeaderTextBoxes},
      {{"tika-testControlCharacters", "headers"}, TOdtWhy::kHeaderTextBoxes},
      {{"tika-testControlCharacters", "pictures"}, TOdtWhy::kHeaderTextBoxes},
      {{"watermark", "headers"}, TOdtWhy::kWordArt},
      {{"Bug53380_2", "headers"}, TOdtWhy::kMacroButton},
      {{"test-fields", "notes"}, TOdtWhy::kComputedField},
      {{"Bug51890", "pictures"}, TOdtWhy::kLinkedPictures},
      {{"Bug53380_1", "pictures"}, TOdtWhy::kOleObjects},
      {{"tika-testWORD_no_format", "pictures"}, TOdtWhy::kPictureBullet},
  };
  return differences;
}

// The reason LibreOffice's own counts give for a difference, if any.
std::optional<TOdtWhy> CountedReason(const std::string& part, int ours, int theirs,
                                     const std::map<std::string, int>& kinds) {
  const auto kind = [&](const char* name) {
    const auto found = kinds.find(name);
    return found == kinds.end() ? 0 : found->second;
  };
  if (part == "pictures" && ours == theirs + kind("objects")) return TOdtWhy::kOleObjects;
  if ((part == "rows" || part == "cells") && kind("nested") > 0 && ours < theirs)
    return TOdtWhy::kNestedTables;
  return std::nullopt;
}

// LibreOffice's ODT conversions of the files, kept in the build folder so
// that a later run converts only files newer than their conversion.
std::map<std::string, fs::path> OdtConversions(const std::vector<fs::path>& files) {
  // Beside the test program, in the build folder, wherever the test runs from.
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  const fs::path cache = (error ? fs::current_path() : program.parent_path()) / "doc-peers-odt";
  fs::create_directories(cache);
  auto odtOf = [&](const fs::path& file) { return cache / (file.stem().string() + ".odt"); };
  auto current = [&](const fs::path& file) {
    std::error_code ignored;
    const fs::path odt = odtOf(file);
    return fs::exists(odt, ignored) &&
           fs::last_write_time(odt, ignored) >= fs::last_write_time(file, ignored);
  };
  // A few LibreOffice processes at once, each with a profile of its own.
  constexpr std::size_t kProcesses = 3;
  std::array<std::vector<fs::path>, kProcesses> batches;
  std::size_t next = 0;
  for (const fs::path& file : files) {
    if (!current(file)) batches[next++ % kProcesses].push_back(file);
  }
  std::vector<std::thread> workers;
  for (std::size_t k = 0; k < kProcesses; ++k) {
    workers.emplace_back([&, k] {
      std::vector<fs::path>& todo = batches[k];
      const std::string profile =
          "/tmp/quilmere-doc-peers-" + std::to_string(::getpid()) + "-" + std::to_string(k);
      // A run that LibreOffice ends early is taken up again with the files it left.
      for (int run = 0; run < 3 && !todo.empty(); ++run) {
        std::string command = "timeout 900 soffice -env:UserInstallation=file://" + profile +
                              " --headless --convert-to odt --outdir " +
                              testing::ShellQuoted(cache);
        for (const fs::path& file : todo) command += " " + testing::ShellQuoted(file);
        testing::CommandOutput(command + " >/dev/null 2>&1");
        std::erase_if(todo, current);
      }
      testing::CommandOutput("rm -rf " + testing::ShellQuoted(profile));
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::map<std::string, fs::path> conversions;
  for (const fs::path& file : files) {
    if (current(file)) conversions[file.stem().string()] = odtOf(file);
  }
  return conversions;
}

struct TStoriesAndCounts {
  std::set<std::string> headers;      // LibreOffice repeats them on every page style
  std::vector<std::string> notes;     // sorted
  std::map<std::string, int> counts;  // pictures, rows, cells
  std::map<std::string, int> kinds;   // theirs: embedded objects, tables inside cells
};

// Fields whose results LibreOffice computes again on converting: pages,
// dates, file names, document properties, references.
bool ComputedAgain(std::int32_t type) {
  static const std::set<std::int32_t> computed = {
      kFieldTypeRef,          kFieldTypeStyleRef, kFieldTypeTitle,     kFieldTypeSubject,
      kFieldTypeAuthor,       kFieldTypeKeywords, kFieldTypeComments,  kFieldTypeLastSavedBy,
      kFieldTypeCreateDate,   kFieldTypeSaveDate, kFieldTypePrintDate, kFieldTypeNumPages,
      kFieldTypeNumWords,     kFieldTypeNumChars, kFieldTypeFileName,  kFieldTypeDate,
      kFieldTypeTime,         kFieldTypePage,     kFieldTypePageRef,   kFieldTypeSection,
      kFieldTypeSectionPages, kFieldTypeFileSize, kFieldTypeNoteRef};
  return computed.contains(type);
}

std::u16string SpecialText(std::int32_t special) {
  switch (special) {
    case kSpecialLineBreak:
      return u"\n";
    case kSpecialNoBreakHyphen:
      return u"-";
    case kSpecialTab:
    case kSpecialNoBreakSpace:
    case kSpecialColumnBreak:
    case kSpecialPageBreak:
      return u" ";
    default:
      return u"";
  }
}

// A story's lines, as ParText gives them but without the results of the
// fields LibreOffice computes again.
std::vector<std::string> StoryLines(const TDoc& document, int story) {
  std::vector<std::string> lines;
  for (std::int32_t p = document.StoryStart(story); p <= document.StoryEnd(story); ++p) {
    std::u16string text;
    int computed = 0;
    for (const TStreamItem& item : testing::Items(document.Par(p))) {
      if (item.isTag && (item.code == kTagFieldStart || item.code == kTagFieldEnd)) {
        const TField* field = ObjectFromRef<TField>(item.value);
        if (field && field->kind == kFieldField && ComputedAgain(field->fieldType))
          computed += item.code == kTagFieldStart ? 1 : -1;
      } else if (!item.isTag && computed <= 0) {
        text += item.unit;
      } else if (item.isTag && item.code == kTagSpecialChar && computed <= 0) {
        text += SpecialText(item.value);
      }
    }
    for (std::string& line : testing::NormalizedLines(Utf16ToUtf8(text), "\n"))
      lines.push_back(std::move(line));
  }
  return lines;
}

TStoriesAndCounts Ours(const TDoc& document) {
  TStoriesAndCounts ours;
  for (std::string& line : StoryLines(document, kStoryHeadersFooters))
    ours.headers.insert(std::move(line));
  for (const int story : {kStoryFootnotes, kStoryEndnotes}) {
    for (std::string& line : StoryLines(document, story)) ours.notes.push_back(std::move(line));
  }
  std::sort(ours.notes.begin(), ours.notes.end());
  int pictures = 0, cells = 0;
  for (const auto& shape : document.Shapes) pictures += shape->graphic.Kind() != kGraphicNone;
  for (const auto& row : document.TableRows) cells += row->format.CellCount();
  ours.counts = {{"pictures", pictures},
                 {"rows", static_cast<int>(document.TableRows.size())},
                 {"cells", cells}};
  return ours;
}

TStoriesAndCounts Theirs(const std::vector<std::pair<std::string, std::string>>& lines) {
  TStoriesAndCounts theirs;
  for (const auto& [name, value] : lines) {
    const std::string line = testing::NormalizedLine(value);
    if (name == "H" && !line.empty()) {
      theirs.headers.insert(line);
    } else if (name == "N" && !line.empty()) {
      theirs.notes.push_back(line);
    } else if (name == "pictures" || name == "rows" || name == "cells") {
      theirs.counts[name] = std::atoi(value.c_str());
    } else if (name == "objects" || name == "nested") {
      theirs.kinds[name] = std::atoi(value.c_str());
    }
  }
  std::sort(theirs.notes.begin(), theirs.notes.end());
  return theirs;
}

// The first line only ours holds and the first only theirs holds.
template <typename TLines>
std::string Difference(const TLines& ours, const TLines& theirs) {
  std::vector<std::string> onlyOurs, onlyTheirs;
  std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                      std::back_inserter(onlyOurs));
  std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                      std::back_inserter(onlyTheirs));
  auto first = [](const std::vector<std::string>& lines) {
    return lines.empty() ? std::string("nothing") : "\"" + lines.front().substr(0, 60) + "\"";
  };
  return std::to_string(onlyOurs.size()) + " lines only ours, such as " + first(onlyOurs) + "; " +
         std::to_string(onlyTheirs.size()) + " only theirs, such as " + first(onlyTheirs);
}

TEST_F(WordPeersTest, HeadersNotesPicturesAndTablesAgreeWithLibreOffice) {
  if (!testing::HaveCommand("soffice"))
    SKIP_WITHOUT_TOOL() << "LibreOffice (soffice) is not installed; scripts/install-deps installs it";
  const std::string python = PythonWith("zipfile");
  if (python.empty()) GTEST_SKIP() << "needs python3";
  const std::map<std::string, std::unique_ptr<TDoc>> read = ReadCorpus();
  std::vector<fs::path> files;
  for (const auto& [stem, document] : read) files.push_back(corpus_ / (stem + ".doc"));
  const std::map<std::string, fs::path> odts = OdtConversions(files);
  std::vector<fs::path> packages;
  for (const auto& [stem, odt] : odts) packages.push_back(odt);
  const testing::TTempFolder work;
  const TReport report = RunScript(python, kOdtSummary, packages, work.Path());

  int compared = 0, same = 0;
  std::map<std::string, int> explained;
  for (const auto& [stem, lines] : report) {
    const auto document = read.find(stem);
    if (document == read.end()) continue;
    ++compared;
    const TStoriesAndCounts ours = Ours(*document->second);
    TStoriesAndCounts theirs = Theirs(lines);
    // (part, detail, reason)
    std::vector<std::tuple<std::string, std::string, std::optional<TOdtWhy>>> differences;
    if (ours.headers != theirs.headers)
      differences.emplace_back("headers", Difference(ours.headers, theirs.headers), std::nullopt);
    if (ours.notes != theirs.notes)
      differences.emplace_back("notes", Difference(ours.notes, theirs.notes), std::nullopt);
    for (const auto& [name, count] : theirs.counts) {
      const int mine = ours.counts.at(name);
      if (mine != count)
        differences.emplace_back(
            name, "ours " + std::to_string(mine) + ", theirs " + std::to_string(count),
            CountedReason(name, mine, count, theirs.kinds));
    }
    if (differences.empty()) ++same;
    for (auto& [part, detail, why] : differences) {
      if (const auto known = OdtDifferences().find({stem, part}); known != OdtDifferences().end())
        why = known->second;
      if (!why) {
        ADD_FAILURE() << stem << ": " << part << " differ from LibreOffice's: " << detail;
        continue;
      }
      ++explained[WhyText(*why)];
      std::printf("  %s: %s differ (%s): %s\n", stem.c_str(), part.c_str(), WhyText(*why),
                  detail.c_str());
    }
  }
  std::printf("  LibreOffice: %d files compared, %d the same;", compared, same);
  for (const auto& [reason, count] : explained) std::printf(" %s: %d;", reason.c_str(), count);
  std::printf("\n");
  EXPECT_GT(compared, 100);
}

// ---- olefile ----------------------------------------------------------------------------------

// The first FIB version of Word 97; earlier ones are Word 6 and 95 files.
constexpr int kWord97Fib = 0xC1;

TEST_F(WordPeersTest, DocumentInformationEqualsOlefiles) {
  const std::string python = PythonWith("olefile");
  if (python.empty())
    SKIP_WITHOUT_TOOL() << "python3-olefile is not installed; scripts/install-deps installs it";
  const std::map<std::string, std::unique_ptr<TDoc>> read = ReadCorpus();
  std::vector<fs::path> files;
  for (const auto& [stem, document] : read) files.push_back(corpus_ / (stem + ".doc"));
  const testing::TTempFolder work;
  const TReport report = RunScript(python, kOleProperties, files, work.Path());
  ASSERT_FALSE(report.empty()) << "olefile read no file";

  int compared = 0, values = 0;
  std::map<std::string, std::vector<std::string>> unread;
  for (const auto& [stem, lines] : report) {
    const TDocProps& props = read.at(stem)->Props;
    const std::map<std::string, std::string> theirs(lines.begin(), lines.end());
    if (theirs.contains("error")) continue;
    // Word 6 and 95 files have only their associated strings read, and
    // property sets in other code pages are not read: the strings stay.
    const int codePage = std::atoi(theirs.count("codepage") ? theirs.at("codepage").c_str() : "");
    if (std::atoi(theirs.count("nfib") ? theirs.at("nfib").c_str() : "") < kWord97Fib) {
      unread["Word 6 or 95 file"].push_back(stem);
      continue;
    }
    if ((codePage < 1250 || codePage > 1257) && codePage != 65001) {
      unread["code page " + std::to_string(codePage)].push_back(stem);
      continue;
    }
    ++compared;
    const std::map<std::string, std::u16string> texts = {
        {"title", props.Title},       {"subject", props.Subject},
        {"author", props.Author},     {"keywords", props.Keywords},
        {"comments", props.Comments}, {"last_saved_by", props.LastAuthor},
        {"category", props.Category}, {"manager", props.Manager},
        {"company", props.Company}};
    for (const auto& [name, ours] : texts) {
      const auto found = theirs.find(name);
      if (found == theirs.end()) continue;
      ++values;
      EXPECT_EQ(testing::NormalizedLine(Utf16ToUtf8(ours)), testing::NormalizedLine(found->second))
          << stem << ": " << name;
    }
    const std::map<std::string, std::int32_t> numbers = {{"revision_number", props.Revision},
                                                         {"num_pages", props.Pages},
                                                         {"num_words", props.Words},
                                                         {"num_chars", props.Chars}};
    for (const auto& [name, ours] : numbers) {
      const auto found = theirs.find(name);
      if (found == theirs.end()) continue;
      ++values;
      EXPECT_EQ(std::to_string(ours), found->second) << stem << ": " << name;
    }
  }
  std::printf("  olefile: %d files, %d properties compared; property sets not read:\n", compared,
              values);
  for (const auto& [reason, stems] : unread) {
    std::printf("    %s:", reason.c_str());
    for (const std::string& stem : stems) std::printf(" %s", stem.c_str());
    std::printf("\n");
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace qm
