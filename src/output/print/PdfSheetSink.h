// Printing to a file: each job a PDF of sheets, written by our own PDF
// writer, so that the fonts are embedded as subsets and the text stays
// text. A page placed on a sheet becomes a form of its own, scaled (and
// turned) into its rectangle; cut lines are black dots. The first job
// writes the file named, later jobs of the run "name (2).pdf" and on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output/print/PagePainter.h"
#include "output/print/SheetSink.h"

namespace qm {

class TPdfJob;

class TPdfSheetSink final : public ISheetSink {
 public:
  TPdfSheetSink(IPagePainter& painter, std::string path);
  ~TPdfSheetSink() override;

  std::string DeviceName() const override { return path_; }
  bool StartJob(const std::string& documentName) override;
  bool StartSide(const TSheetPaper& paper) override;
  void PlacePage(std::int32_t page, const TSheetRect& rect, bool turned) override;
  void DrawCutLines(const std::vector<TCutLine>& lines) override;
  bool EndSide() override;
  bool EndJob() override;
  void AbortJob() override;

  // The files the jobs wrote, in order.
  const std::vector<std::string>& Written() const { return written_; }
  // Why the last step failed (empty when none did).
  const std::string& Error() const { return error_; }

 private:
  std::string JobPath() const;

  IPagePainter& painter_;
  std::string path_;
  std::unique_ptr<TPdfJob> job_;
  std::vector<std::string> written_;
  std::string error_;
  std::int32_t jobs_ = 0;
  std::string title_;
};

// The path of the run's job number (1-based): "a.pdf", "a (2).pdf", ...
std::string NumberedJobPath(const std::string& path, std::int32_t job);

}  // namespace qm
