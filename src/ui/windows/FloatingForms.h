// The small windows that float over the documents and never take the
// activation or the focus from the window the user works in: the "Full
// preview" button beside a list item shown cut off, the full-size preview
// it opens, and the "Select object" toolbar of the document window's
// browse button.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace qm {

class TCommandBar;
class TDoc;

// ---- Lists whose items may show cut off ----

// An item of a list and where its preview goes: the button's place and the
// anchor, global pixels; the item's full size, its top the item's offset
// above the anchor.
struct TListPreviewHit {
  QPoint buttonAt;
  QPoint anchor;
  std::int32_t index = -1;
  QRect item;
};

// A list that offers full previews of its cut-off items; it is one of the
// main window's list managers while a TListManagerRegistration of it lives.
class IListManager {
 public:
  virtual ~IListManager() = default;
  // The control that shows the items.
  virtual QWidget* ListControl() = 0;
  // The item under the point (control pixels), when it shows cut off.
  virtual std::optional<TListPreviewHit> CutOffItemAt(QPoint at) = 0;
  // Draws the item at full size, its top-left corner at (0, 0).
  virtual void PaintItem(QPainter& painter, const TListPreviewHit& item) = 0;
};

class TListManagerRegistration {
 public:
  explicit TListManagerRegistration(IListManager& manager);
  ~TListManagerRegistration();
  TListManagerRegistration(const TListManagerRegistration&) = delete;
  TListManagerRegistration& operator=(const TListManagerRegistration&) = delete;

 private:
  IListManager& manager_;
  QPointer<QObject> watch_;
};
const std::vector<IListManager*>& ListManagers();

// The borderless form of the "Full preview" button; one, made on first use.
class TFullListPreviewButtonForm final : public QWidget {
 public:
  explicit TFullListPreviewButtonForm(QWidget* owner);
  IListManager* manager = nullptr;
  TListPreviewHit hit;
  QWidget* Button() const { return button_; }
  // Hides the button and opens the full preview of the item.
  void OpenPreview();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* button_ = nullptr;
};

// The item at full size; one at a time, gone at the next click or key press
// anywhere or when the program loses the activation.
class TFullListPreviewForm final : public QWidget {
 public:
  TFullListPreviewForm(IListManager& manager, const TListPreviewHit& hit);
  ~TFullListPreviewForm() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  IListManager* manager_;
  TListPreviewHit hit_;
};

// The preview's place: one pixel left of and above the anchor, raised by
// the item's offset, kept inside the work area.
QRect FullPreviewPlace(const TListPreviewHit& hit, const QRect& workArea);

TFullListPreviewButtonForm* FullListPreviewButton();
TFullListPreviewForm* FullListPreview();

// The idle step: shows the button beside a cut-off item under the pointer
// (`under` is the widget there) and hides it elsewhere.
bool RunListPreviewButton(QPoint pointer, QWidget* under);
bool RunListPreviewButton();

// ---- The "Select object" toolbar ----

class TFloatingToolbar final : public QWidget {
 public:
  // Kind 0 is the only kind: "Select object".
  explicit TFloatingToolbar(int kind, QWidget* owner);
  ~TFloatingToolbar() override;
  int Kind() const { return kind_; }
  TCommandBar& Bar() const { return *bar_; }
  // The place it keeps while a document is active.
  void Pin(QPoint at);
  std::optional<QPoint> Pinned() const { return pinned_; }
  // Hides it and lets the active window's browse button up.
  void Dismiss();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  int kind_;
  TCommandBar* bar_ = nullptr;
  std::optional<QPoint> pinned_;
};

// The commands of the kind, rows split by -2, ended by 0.
const std::vector<std::int32_t>& FloatingToolbarCommands(int kind);
TFloatingToolbar* BrowseObjectToolbar();
// Opens the toolbar beside the document window's browse button.
void ShowBrowseObjectToolbar(TDoc& document);

// Hands "Select browse object" its toolbar.
void InstallFloatingForms();

}  // namespace qm
