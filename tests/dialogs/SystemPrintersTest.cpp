// The system's printers as CUPS shows them, on a PDF queue (cups-pdf): the
// queue listed with its state, as many papers as "lpoptions -l" offers, and
// least margins that are those of the queue's PPD for the paper. Skipped,
// saying why, where no CUPS scheduler runs or no such queue is set up.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/SystemPrinters.h"
#include "support/ExternalTools.h"

namespace qm::test {
namespace {

// The first queue whose device is cups-pdf.
std::optional<std::string> PdfQueue() {
  const std::optional<std::string> devices = testing::CommandOutput("LC_ALL=C lpstat -v 2>/dev/null");
  if (!devices) return std::nullopt;
  static const std::regex line(R"(device for ([^:]+): cups-pdf:)");
  std::smatch match;
  if (!std::regex_search(*devices, match, line)) return std::nullopt;
  return match[1].str();
}

// The paper sizes of the queue's "PageSize" option, custom sizes left out.
int OfferedPaperCount(const std::string& queue) {
  const std::optional<std::string> options =
      testing::CommandOutput("LC_ALL=C lpoptions -p '" + queue + "' -l 2>/dev/null");
  if (!options) return -1;
  std::istringstream lines(*options);
  for (std::string row; std::getline(lines, row);) {
    if (row.rfind("PageSize/", 0) != 0) continue;
    std::istringstream choices(row.substr(row.find(':') + 1));
    int count = 0;
    for (std::string choice; choices >> choice;) {
      if (choice.find("Custom") == std::string::npos) ++count;
    }
    return count;
  }
  return -1;
}

// The four numbers of a PPD keyword's entry for A4; none when missing.
std::optional<std::array<double, 4>> PpdA4(const std::string& ppd, const std::string& keyword) {
  const std::regex entry("\\*" + keyword + R"( A4(/[^:]*)?: *"([-\d.]+) ([-\d.]+) ?([-\d.]*) ?([-\d.]*)\")");
  std::smatch match;
  if (!std::regex_search(ppd, match, entry)) return std::nullopt;
  const auto number = [&](int i) { return match[i].str().empty() ? 0.0 : std::stod(match[i].str()); };
  return std::array<double, 4>{number(2), number(3), number(4), number(5)};
}

TEST(SystemPrintersTest, APdfQueueIsListedWithItsPapersAndTheMarginsOfItsPpd) {
  if (!testing::HaveCommand("lpstat")) GTEST_SKIP() << "CUPS is not installed";
  const std::optional<std::string> scheduler = testing::CommandOutput("LC_ALL=C lpstat -r 2>&1");
  if (!scheduler || scheduler->find("scheduler is running") == std::string::npos ||
      scheduler->find("not running") != std::string::npos) {
    GTEST_SKIP() << "no CUPS scheduler runs here";
  }
  const std::optional<std::string> queue = PdfQueue();
  if (!queue) GTEST_SKIP() << "no cups-pdf queue is set up";

  const std::unique_ptr<IPrinters> printers = MakeSystemPrinters();
  bool listed = false;
  for (const TPrinterInfo& printer : printers->List()) {
    if (printer.name != *queue) continue;
    listed = true;
    EXPECT_FALSE(printer.status.empty());
  }
  EXPECT_TRUE(listed) << *queue;

  const std::vector<TPrinterPaper> papers = printers->Papers(*queue);
  EXPECT_EQ(static_cast<int>(papers.size()), OfferedPaperCount(*queue));

  const char* ppdFolder = std::getenv("QUILMERE_CUPS_PPD_DIR");
  std::ifstream file(std::string(ppdFolder ? ppdFolder : "/etc/cups/ppd") + "/" + *queue + ".ppd");
  if (!file) GTEST_SKIP() << "the queue's PPD cannot be read here";
  const std::string ppd((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto area = PpdA4(ppd, "ImageableArea");
  const auto dimension = PpdA4(ppd, "PaperDimension");
  if (!area || !dimension) GTEST_SKIP() << "the queue's PPD has no A4";
  const TPrinterPaper a4 = PrinterPaperFor(papers, 11906, 16838);
  ASSERT_FALSE(a4.key.empty()) << "the queue knows A4";
  const std::optional<TPrinterMargins> least = printers->MinMargins(*queue, a4, false);
  ASSERT_TRUE(least);
  const auto twips = [](double points) { return static_cast<std::int32_t>(std::lround(points * 20)); };
  const auto [left, bottom, right, top] = *area;
  EXPECT_NEAR(least->left, twips(left), 2);
  EXPECT_NEAR(least->bottom, twips(bottom), 2);
  EXPECT_NEAR(least->right, twips((*dimension)[0] - right), 2);
  EXPECT_NEAR(least->top, twips((*dimension)[1] - top), 2);
}

}  // namespace
}  // namespace qm::test
