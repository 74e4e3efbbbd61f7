// The Hyperlink dialog: a link over the selection, or the link at the caret
// edited, with its target (an address, "#" and a bookmark, or both), its
// display text and its screen tip.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/Forms.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qm {

class TDoc;
class TField;

// The path as the document's folder reaches it: "../" for each folder to go
// up; a path that shares nothing but the root with the document stays
// absolute, and so does every path of a document without a file.
std::u16string RelativeLinkPath(const std::u16string& path, const std::u16string& documentFile);

// What the OK check makes of a target.
enum class TLinkTargetCheck : std::uint8_t {
  kAccept,
  kStay,            // a question answered No or Cancel, or the target is empty
  kChooseBookmark,  // the missing bookmark question answered No
};
// The questions a target asks before it is linked: an empty target, a
// bookmark the document lacks, a "#" in what reads as a file name, an
// escape like "%20" in a file name.
TLinkTargetCheck CheckLinkTarget(TDoc& document, const std::u16string& target);

class THyperlinkForm final : public TStdDlgForm {
 public:
  // `command`: 4540 inserts, 4541 edits the first link of the selection.
  THyperlinkForm(TDoc& document, std::int32_t command, QWidget* parent = nullptr);

  QLineEdit& TargetEdit() const { return *target_; }
  QLineEdit& TextEdit() const { return *text_; }
  QLineEdit& TipEdit() const { return *tip_; }
  QPushButton& RemoveButton() const { return *remove_; }
  bool TextLocked() const { return locked_; }

 protected:
  void CheckInput(QObject* sender) override;
  void reject() override;

 private:
  void ChooseFile();
  void ChooseBookmark();
  void ChooseBookmarkOfOtherDocument();
  void Apply();
  std::u16string PathForLink(const std::u16string& path) const;

  TDoc& document_;
  TField* link_ = nullptr;
  bool hadSelection_ = false;
  bool locked_ = false;
  QLineEdit* text_;
  QLineEdit* tip_;
  QLineEdit* target_;
  QCheckBox* relative_;
  QPushButton* bookmark_;
  QPushButton* remove_;
};

void ExecHyperlinkDialog(TDoc& document, std::int32_t command);

void InstallHyperlinkDialog();

}  // namespace qm
