// The toolbars manager: the two toolbar sets and the drop-down menus that
// open under toolbar buttons with an arrow. Each drop-down is filled at the
// moment it opens, from the command of the button that opens it: menu
// definitions, the clip history, date and time formats, recent files,
// languages, and the owner-drawn grids (Format Palette, underline kinds,
// Quick Tables); the colour commands open the colour palette instead.
#pragma once

#include <QImage>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Colors.h"
#include "ui/toolbars/ToolbarDropDowns.h"

namespace qm {

class TColorPalForm;
class TToolbarSettings;

class TToolbarManager {
 public:
  TToolbarManager();
  ~TToolbarManager();
  TToolbarManager(const TToolbarManager&) = delete;
  TToolbarManager& operator=(const TToolbarManager&) = delete;

  // The set of the toolbar style setting (tool bands or classic toolbars).
  TToolbarSettings& ActiveSettings();

  // Makes the general drop-down menu and the special ones with the window
  // as owner, and makes them the menus of the bars' arrows and menu
  // buttons. ReleaseMenus takes that back (the window frees the menus).
  void CreateMenus(QWidget& owner);
  void ReleaseMenus();
  bool MenusCreated() const { return general_ != nullptr; }

  // The menu that opens for the command; it becomes the current drop-down
  // command.
  QMenu* MenuOf(std::int32_t command);
  std::int32_t CurrentCommand() const { return current_; }
  // Fills the menu for the current command (its opening event).
  void DropDownPopup(QMenu& menu);
  // Shows the menu under a bar button whose bottom-left corner is `at`:
  // a text menu as a menu, an owner-drawn one as a grid, the colour
  // commands as the colour palette.
  void Popup(QMenu& menu, QPoint at);

  // The colour palette of the colour commands, made on first use.
  TColorPalForm& PaletteForm();
  bool PaletteVisible() const;
  // Sets the palette up for the command (automatic swatch, caption and
  // current colour).
  void PreparePalette(std::int32_t command);
  // What choosing a colour in the palette does for the command.
  void ApplyChosenColor(std::int32_t command, TColor color);

  // The menus, for whoever shows or looks at them.
  QMenu* GeneralMenu() const { return general_; }
  QMenu* FormatPaletteMenu() const { return formatPalette_; }
  QMenu* QuickTablesMenu() const { return quickTables_; }
  QMenu* UnderlineMenu() const { return underline_; }
  QMenu* LanguageMenu() const { return language_; }
  QMenu* ColorMenu() const { return color_; }
  // The grid of an owner-drawn menu, filled and laid out for a control at
  // `control` (global coordinates) on the work area of its screen (or the
  // one given); null for a text menu.
  std::unique_ptr<TDropDownGrid> MakeGrid(QMenu& menu, const QRect& control,
                                          std::optional<QRect> workArea = std::nullopt);

  // The Quick Tables files and their previews as last read.
  const std::vector<TQuickTableFile>& QuickTableFiles() const { return quickFiles_; }
  const std::vector<QImage>& QuickTablePreviews() const { return quickPreviews_; }

  // The time the date and time items show; the clock when empty.
  std::function<double()> now;

 private:
  void FillGeneral(QMenu& menu, std::int32_t command);
  void AddDefinition(QMenu& menu, std::string_view name);
  void AddClipHistory(QMenu& menu);
  void AddDateTimeFormats(QMenu& menu, bool times);
  void AddRecentFiles(QMenu& menu, bool pictures);
  void FillLanguage(QMenu& menu);
  void FillFormatPalette(QMenu& menu);
  void FillUnderline(QMenu& menu);
  void FillQuickTables(QMenu& menu);
  void RefreshQuickTables();
  bool IsGridMenu(const QMenu& menu) const;

  std::int32_t current_ = 0;
  bool servicesInstalled_ = false;
  QPointer<QMenu> general_;
  // Holds the items built from a definition while the general menu shows
  // them, so that they are hooked to the command manager apart from it.
  QPointer<QMenu> staging_;
  QPointer<QMenu> formatPalette_;
  QPointer<QMenu> quickTables_;
  QPointer<QMenu> underline_;
  QPointer<QMenu> language_;
  // Stands for the colour palette towards the bars; never shown.
  QPointer<QMenu> color_;
  QPointer<QWidget> owner_;
  std::unique_ptr<TColorPalForm> palette_;
  std::vector<TQuickTableFile> quickFiles_;
  std::vector<QImage> quickPreviews_;
};

TToolbarManager& GetToolbarManager();

}  // namespace qm
