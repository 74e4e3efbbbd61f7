// The "Save As Web Page" dialog: the page's title, keywords and author, the
// pictures' folder, the page's background colour or tiled picture with a
// preview, a preview of the page in the browser, and Save, which writes
// the page.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "core/settings/ConfigMan.h"
#include "formats/html/HtmlWriter.h"
#include "ui/controls/ColorPalette.h"
#include "ui/dialogs/Forms.h"

namespace qm {

class TDoc;

class TSaveAsWebForm final : public TStdDlgForm {
 public:
  // Over the document's page information and the web-page options of the
  // settings, for the page at the path. The options change as the controls
  // do; Cancel puts them back.
  TSaveAsWebForm(TDoc& document, std::u16string path, QWidget* parent = nullptr);

  // A picture chosen for the background, as Browse takes one.
  void ChoosePicture(const std::u16string& path);
  // The page written into a new temporary folder, which replaces the one
  // of the preview before, and handed to the browser; false when the input
  // was refused or nothing was written.
  bool PreviewInBrowser();

 protected:
  void CheckInput(QObject* sender) override;

 private:
  // The picture path exists (or none is set); the edits then become the
  // document's page information.
  bool Accepted();
  void ShowPicture();
  void DrawPreview();
  void Browse();

  TDoc& document_;
  std::u16string path_;
  TMiscOptions& options_;
  const TMiscOptions kept_;  // the web-page options Cancel puts back
  const TWebPageInfo keptInfo_;
  QLineEdit* title_;
  QLineEdit* keywords_;
  QLineEdit* author_;
  QCheckBox* separate_;
  TColorPalComboBox* color_;
  QLineEdit* picture_;
  QPushButton* browse_;
  QPushButton* clear_;
  QLabel* preview_;
  QPushButton* browser_;
};

// The temporary folder of the run's last browser preview; empty before one.
const std::u16string& LastWebPreviewFolder();

// The dialog over the document for the page at the path; Save writes it.
void ExecSaveAsWebForm(TDoc& document, const std::u16string& path);

}  // namespace qm
