// The favourites: link files to documents and projects in the Favorites
// folder of the user data folder and its subfolders; the Add to Favorites
// dialog that picks a subfolder, the Organize Favorites dialog, and the
// commands that show them.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialogs/Forms.h"

namespace qm {

class TDoc;

// "" for the folder itself, then the relative path of every subfolder
// (parts joined by "\"), depth first; hidden folders and links to folders
// are left out. Sorted without letter case, so "" stays first.
std::vector<std::u16string> ListFavorites(std::u16string_view folder);
// The list box lines of the folders: the folder's own name for "", else
// the subfolder's last part after five blanks per level.
std::vector<std::u16string> FavouriteFolderCaptions(const std::vector<std::u16string>& folders,
                                                    std::u16string_view folderName);

// Moves every link under the folder whose document is gone to the trash,
// the last link first; the number moved. A link that cannot be read stands
// for itself and stays.
int RemoveObsoleteFavourites(std::u16string_view folder);

class TAddToFavForm : public TStdDlgForm {
 public:
  // The folders as ListFavorites gives them; `remembered` is selected when listed.
  TAddToFavForm(std::vector<std::u16string> folders, const std::u16string& remembered,
                QWidget* parent = nullptr);
  QListWidget& LstBx() const { return *list_; }
  // The relative path of the selected folder; only valid while one is selected.
  std::u16string Chosen() const;

 protected:
  // OK with no folder selected chooses nothing: the dialog stays.
  void CheckInput(QObject* sender) override;

 private:
  std::vector<std::u16string> folders_;
  QListWidget* list_;
};

// The Add to Favorites dialog over the folders; on OK the choice becomes
// the setting "FavSubfolder" and the result is true.
bool ExecAddToFavoritesDialog(const std::vector<std::u16string>& folders);

class TOrgFavForm : public TFormEx {
 public:
  explicit TOrgFavForm(QWidget* parent = nullptr);
  QLineEdit& FldrEdt() const { return *folderEdit_; }
  QPushButton& RmvBtn() const { return *removeButton_; }

  void ViewFldrBtnClick();
  void AddBtnClick();
  void RmvBtnClick();

 private:
  QLineEdit* folderEdit_;
  QPushButton* removeButton_;
};

// Adds the files as favourites: the subfolder is asked once when there are
// subfolders; false when that question was cancelled.
bool AddFavourites(const std::vector<std::u16string>& files);

// Runs "Add to Favorites" (1260) and "Organize Favorites" (1270); false for
// any other command.
bool ExecuteFavouritesCommand(std::int32_t command, TDoc* target);

}  // namespace qm
