// The Envelopes dialog: an envelope for one addressee or one for each of
// several addressees from the address books, printed at once or added to
// the end of the active document; or the envelope pages the document
// already holds, printed. The envelope's size, the addresses' places and
// fonts and the printer's feed are the "Envelopes" settings, changed as the
// user edits them.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "output/addresses/AddressBook.h"
#include "output/print/PrintChoice.h"
#include "ui/dialogs/Forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QGroupBox;

namespace qm {

class TDoc;
class TUpDownEdit;
class TPagePreviewBox;

// One of the six feed pictures: the envelope going into the tray for feed
// method `method`, face up or down; the chosen method on the highlight.
class TEnvelopeFeedBox final : public QWidget {
 public:
  TEnvelopeFeedBox(std::int32_t method, QWidget* parent);
  std::function<void(std::int32_t method)> onClick;
  bool chosen = false;
  bool faceUp = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::int32_t method_;
};

class TEnvelopeForm final : public TFormEx {
 public:
  enum class TMode : std::uint8_t { kSingle, kMultiple, kPrintSelected };

  // `document`: the active document (none without one).
  explicit TEnvelopeForm(TDoc* document, QWidget* parent = nullptr);

  // What the dialog asks on the side; tests replace them.
  struct TAsks {
    // Chooses addresses (several when `multi`), appending them; true on OK.
    std::function<bool(TAddressList& chosen, bool multi)> chooseAddresses;
    // The envelope print dialog; none when cancelled.
    std::function<std::optional<TPrintChoice>()> printChoice;
  };
  TAsks& Asks() { return asks_; }

  TMode Mode() const;
  QRadioButton& ModeButton(TMode mode) const;
  QPlainTextEdit& DeliveryMemo() { return *deliveryMemo_; }
  QPlainTextEdit& ReturnMemo() { return *returnMemo_; }
  QLineEdit& MailListEdit() { return *mailList_; }
  QCheckBox& OmitBox() { return *omit_; }
  QComboBox& SizeBox() { return *size_; }
  TUpDownEdit& WidthEdit() { return *width_; }
  TUpDownEdit& HeightEdit() { return *height_; }
  TEnvelopeFeedBox& FeedBox(std::int32_t method) { return *feed_[static_cast<std::size_t>(method)]; }
  QRadioButton& FaceUpButton() { return *faceUp_; }
  QRadioButton& FaceDownButton() { return *faceDown_; }
  QPushButton& PrintButton() { return *print_; }
  QPushButton& AddButton() { return *add_; }
  const TAddressList& Chosen() const { return chosen_; }
  void SetChosen(TAddressList chosen);

  // The three buttons' work; Print and Add close the dialog when done.
  void PressPrint();
  void PressAdd();
  void ChooseDelivery(bool multi);
  void ChooseReturn();
  void EditFont(bool returnAddress);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void Changed(QObject* sender);
  // The edits show the settings' values.
  void ShowValues();
  void Refresh();
  bool Validate();
  std::vector<std::u16string> DeliveryAddresses() const;
  void StoreReturnAddress();
  void ShowPreview();

  TDoc* document_;
  TAsks asks_;
  TAddressList chosen_;
  bool refreshing_ = false;
  bool fullHeight_ = true;
  QRadioButton* modes_[3] = {};
  QLabel* deliveryLabel_ = nullptr;
  QPlainTextEdit* deliveryMemo_ = nullptr;
  QToolButton* chooseOne_ = nullptr;
  QLabel* deliveryLabel2_ = nullptr;
  QLineEdit* mailList_ = nullptr;
  QToolButton* chooseMany_ = nullptr;
  QLabel* deliveryLabel3_ = nullptr;
  QLabel* returnLabel_ = nullptr;
  QCheckBox* omit_ = nullptr;
  QToolButton* chooseReturn_ = nullptr;
  QPlainTextEdit* returnMemo_ = nullptr;
  QGroupBox* options_ = nullptr;
  QComboBox* size_ = nullptr;
  TUpDownEdit* width_ = nullptr;
  TUpDownEdit* height_ = nullptr;
  std::array<TUpDownEdit*, 4> places_{};    // delivery left, top, return left, top
  std::array<QLabel*, 4> placeLengths_{};   // "of width (%s)" ...
  QWidget* previewPanel_ = nullptr;
  TPagePreviewBox* preview_ = nullptr;
  QWidget* feedPanel_ = nullptr;
  std::array<TEnvelopeFeedBox*, 6> feed_{};
  QWidget* facePanel_ = nullptr;
  QRadioButton* faceUp_ = nullptr;
  QRadioButton* faceDown_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* close_ = nullptr;
};

// After an envelope for one addressee: offers to keep a delivery address
// that no address book holds (letter case aside) in a book of the user's
// choice. A book that cannot be written is reported, and the address
// dialog comes back with what was typed.
void OfferToSaveNewAddress(const std::u16string& address);

// Command 1200.
void ExecEnvelopesDialog();
void InstallEnvelopesDialog();

}  // namespace qm
