// The list format dialog: one list definition of one of three kinds
// (simple bulleted, simple numbered, outline), level by level, for the
// selected paragraphs, a style or a List Gallery entry. It works on copies
// and hands back a new list (or none) and the level chosen; the caller turns
// them into one command on the document.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/LevelTextEdit.h"
#include "dialogs/ListFormatDialogRecord.h"
#include "dialogs/ListPreview.h"
#include "ui/dialogs/Forms.h"
#include "ui/windows/FloatingForms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabBar;
class QToolButton;

namespace qm {

class TDoc;
class TLevelTextEdit;
class TListPreviewBox;
class TUpDownEdit;
class TValEdit;
struct TListFormatRequest;

// What the dialog starts from besides the caller's list: each kind's default
// entry and the bullet and numbered levels the level-type switch swaps in.
struct TListDialogDefaults {
  std::array<std::unique_ptr<TAutoList>, 3> kinds;
  std::unique_ptr<TAutoList> bulletLevels;
  std::unique_ptr<TAutoList> numberLevels;
};

class TListForm final : public TStdDlgForm {
 public:
  TListForm(TListFormatRequest& request, const TListDialogDefaults& defaults,
            QWidget* parent = nullptr);
  ~TListForm() override;

  TListFormatRecord& Record() { return record_; }
  // Fills the controls from the record after a change made to it directly.
  void Refill() { FillControls(); }
  // Hands the answer to the request; after OK.
  void Answer(TListFormatRequest& request);

  QTabBar& KindTabs() const { return *kindTabs_; }
  QListWidget& LevelList() const { return *levelList_; }
  TLevelTextEdit& LevelText() const { return *levelText_; }
  QWidget& NoListPanel() const { return *noListPanel_; }
  QLabel& NoListText() const { return *noListText_; }
  QPushButton& SymbolButton() const { return *symbol_; }
  QPushButton& PictureSizeButton() const { return *pictureSize_; }
  // The lower half: the gallery's or the style-controlled lists' cells.
  QTabBar* LowerTabs() const { return lowerTabs_; }
  QListWidget* Cells() const { return cells_; }
  // The cell's list; none for the "(No list)" cell.
  const TAutoList* CellList(int cell) const;
  // A gallery or style command of the lower half (9500..9521), as its
  // button runs it.
  void RunGalleryCommand(std::int32_t command);
  bool GalleryCommandEnabled(std::int32_t command) const;
  TAutoList* Associated() const { return associated_; }
  QPushButton& FontPropertiesButton() const { return *bulletFont_; }
  // The preview options of the large preview (cell -1) or of a cell: the
  // styles that label the levels.
  TGenerateListPreviewOptions PreviewOptions(int cell = -1) const;
  // The large preview and the cells, which offer full previews when cut off.
  QWidget& PreviewBox() const;
  IListManager& PreviewManager() const { return *previewManager_; }
  IListManager& CellsManager() const { return *cellsManager_; }
  QComboBox& NumberStyleBox() const { return *numberStyle_; }
  TUpDownEdit& StartAtBox() const { return *startAt_; }

 protected:
  void CheckInput(QObject* sender) override;

 private:
  void BuildLevelPanel(QWidget* area);
  void BuildBulletPanel(QWidget* area);
  void BuildNumberPanel(QWidget* area);
  void BuildApplyBox();
  void BuildLowerHalf(int top);
  void FillCells();
  void EnableGalleryCommands();
  void GalleryChanged();
  void LoadCell(int cell);
  // A nested dialog on the gallery document; the edited format or none.
  std::unique_ptr<TAutoList> EditInNestedDialog(const TAutoList& format, const char* caption,
                                                std::uint32_t flags);
  bool CurrentValuesValid();
  void PaintCell(QPainter& painter, const QRect& rect, int cell, bool selected);
  void PaintCellPreview(QPainter& painter, const QRect& inside, int cell,
                        TListPreviewMetrics* metrics);
  // Where the full preview of a cut-off preview at `area` (control pixels)
  // opens; none when it is shown whole.
  std::optional<TListPreviewHit> CutOffHit(const QWidget& control, const QRect& area,
                                           const TListPreviewMetrics& metrics, int index) const;
  void RegisterFullPreviews();
  void FillControls();
  void FillNumberLevel(const TListLevel& level);
  void FillBulletLevel(const TListLevel& level);
  void Repaint();
  // Runs a change of the user's unless the controls are being filled.
  void Change(const std::function<void()>& action, bool refill);
  void LevelTextChanged();
  void InsertLevelNumber(int level);
  void ChooseBulletSymbol();
  void ChooseBulletPicture();
  void EditLevelFont();
  void EditPictureSize();
  TLevelPlaceholderLook PlaceholderLook(char16_t placeholder);
  // The working list's preview; the large one keeps its metrics.
  void PaintPreview(QPainter& painter, const QRect& inside, bool bulletOnly,
                    TListPreviewMetrics* metrics);

  TDoc& document_;
  std::uint32_t flags_;
  int openingLevel_;
  TListFormatRecord record_;
  TGenerateListPreviewOptions previewOptions_;
  TListPreviewMetrics previewMetrics_;
  bool filled_ = false;

  TListPreviewBox* preview_ = nullptr;
  QTabBar* kindTabs_ = nullptr;
  QWidget* levelPanel_ = nullptr;
  QListWidget* levelList_ = nullptr;
  QRadioButton* bulletLevel_ = nullptr;
  QRadioButton* numberLevel_ = nullptr;
  QWidget* bulletPanel_ = nullptr;
  TListPreviewBox* bulletBox_ = nullptr;
  QPushButton* symbol_ = nullptr;
  QPushButton* bulletFont_ = nullptr;
  QPushButton* picture_ = nullptr;
  QPushButton* pictureSize_ = nullptr;
  QComboBox* followBullet_ = nullptr;
  TUpDownEdit* indentBullet_ = nullptr;
  TUpDownEdit* indentText_ = nullptr;
  QWidget* numberPanel_ = nullptr;
  QComboBox* numberStyle_ = nullptr;
  QPushButton* numberFont_ = nullptr;
  TUpDownEdit* startAt_ = nullptr;
  TLevelTextEdit* levelText_ = nullptr;
  QWidget* insertLevelRow_ = nullptr;
  QComboBox* insertLevel_ = nullptr;
  QComboBox* followNumber_ = nullptr;
  QComboBox* numberAlign_ = nullptr;
  TUpDownEdit* numberPosition_ = nullptr;
  TUpDownEdit* indentParText_ = nullptr;
  QCheckBox* restart_ = nullptr;
  QCheckBox* legal_ = nullptr;
  QWidget* noListPanel_ = nullptr;
  QLabel* noListText_ = nullptr;
  QComboBox* apply_ = nullptr;

  // The edited style's name, and the lists other styles of its style list
  // control; the one chosen for the style.
  std::string styleName_;
  std::vector<TAutoList*> styleLists_;
  TAutoList* associated_ = nullptr;
  QTabBar* lowerTabs_ = nullptr;
  QListWidget* cells_ = nullptr;
  // The lists behind the cells; none stands for "(No list)".
  std::vector<TAutoList*> cellLists_;
  bool noListCell_ = false;
  bool loading_ = false;
  std::map<std::int32_t, QToolButton*> commandButtons_;
  QWidget* galleryBar_ = nullptr;
  QWidget* styleBar_ = nullptr;
  std::vector<TListPreviewMetrics> cellMetrics_;
  std::unique_ptr<IListManager> previewManager_;
  std::unique_ptr<IListManager> cellsManager_;
  std::vector<std::unique_ptr<TListManagerRegistration>> registrations_;
};

// The kinds' defaults and the level templates, from the List Gallery.
TListDialogDefaults ListDialogDefaults();

// True on OK with the request answered.
bool ExecListFormatDialog(TListFormatRequest& request);

// Installs the dialog as the user interface's list format dialog.
void InstallListFormatDialog();

}  // namespace qm
