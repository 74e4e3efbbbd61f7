/*
 * Shows and changes the language a document gives to new text, with 0 standing for none. OK sends
 * the choice to the document as a command, while the Default button sends the same choice to the
 * template through ApplyToTemplate. Both paths take their value from Chosen and pass it through
 * ApplyDefaultLanguage.
 */
#include "dialogs/DefaultLanguageDialog.h"

#include <QApplication>

#include <cstdint>
#include <utility>

#include "core/Errors.h"
#include "core/Languages.h"
#include "core/TextLocalization.h"
#include "dialogs/LanguageDialog.h"
#include "dialogs/TemplateDefaults.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "platform/base/Locale.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

constexpr std::uint32_t kDefaultLanguageHelpTopic = 16000;

// The language number travels inside the pointer argument itself; it is not an address and must
// not be dereferenced.
void ApplyDefaultLanguage(TDoc& document, std::int32_t language) {
  PerformCommand(document, dcDefaultLanguage,
                 reinterpret_cast<void*>(static_cast<std::intptr_t>(language)));
}

}  // namespace

TDefLangForm::TDefLangForm(TDoc& document, QWidget* parent)
    : TStdDlgForm(parent),
      document_(document),
      associate_(new QCheckBox(
          QStringLiteral("Associate all new text with the following &language:"), this)),
      languages_(new QComboBox(this)),
      default_(new QPushButton(QStringLiteral("&Default..."), this)) {
  setWindowTitle(QStringLiteral("Default Language"));
  SetHelpTopic(kDefaultLanguageHelpTopic);
  const int margin = ScaleByUIFont(10);
  const int width = ScaleByUIFont(350);
  const int row = ScaleByUIFont(22);
  associate_->setGeometry(margin, margin, width, row);
  languages_->setGeometry(margin + ScaleByUIFont(18), margin + row + ScaleByUIFont(4),
                          width - ScaleByUIFont(18), row);
  languages_->setItemDelegate(new TLanguageItemDelegate(languages_));
  languages_->setMaxVisibleItems(16);

  const std::int32_t current = document.DefaultLanguage;
  // A document without a language still shows the user's own one, greyed, so that ticking the box
  // offers a sensible start.
  const std::int32_t shown =
      current != 0 ? current : static_cast<std::int32_t>(platform::UserDefaultLanguage());
  AddLanguageItems(true, shown, [this](const QString& name, std::int32_t language, bool end) {
    languages_->addItem(name, language);
    languages_->setItemData(languages_->count() - 1, end, kLangHistoryEndRole);
  });
  languages_->setCurrentIndex(languages_->findData(shown));
  associate_->setChecked(current != 0);
  // Set by hand because the tick above was made before the signal was connected.
  languages_->setEnabled(current != 0);
  connect(associate_, &QCheckBox::toggled, languages_, &QComboBox::setEnabled);
  connect(default_, &QPushButton::clicked, this, [this] { MakeDefault(); });

  TDlgButtons& buttons = Buttons();
  buttons.ScaleAndBuild();
  // QRect::bottom() is the last row inside the rectangle, hence the + 1: unscaled, the box spans
  // 36 to 57, so bottom is 58 + 10 = 68.
  const int bottom = languages_->geometry().bottom() + 1 + margin;
  default_->setGeometry(margin, bottom + buttons.bottomMargin, ScaleByUIFont(90),
                        buttons.buttonHeight);
  setFixedSize(width + 2 * margin, bottom + 2 * buttons.bottomMargin + buttons.buttonHeight);
  buttons.Place();
}

std::int32_t TDefLangForm::Chosen() const {
  if (!associate_->isChecked() || languages_->currentIndex() < 0) return 0;
  return languages_->currentData().toInt();
}

void TDefLangForm::MakeDefault() {
  // Read now and captured by value, so the callback does not depend on the controls.
  const std::int32_t language = Chosen();
  ApplyToTemplate(UiText(kTxtWantCurrentDefaultLanguageBecome),
                  [language](TDoc& templateDoc) { ApplyDefaultLanguage(templateDoc, language); });
}

void TDefLangForm::CheckInput(QObject* sender) {
  TStdDlgForm::CheckInput(sender);
  if (ModalResult() != kModalOK) return;
  const std::int32_t language = Chosen();
  // Zero is applied too, because that is how unticking the box clears the document's language;
  // only a real language enters the history.
  ApplyDefaultLanguage(document_, language);
  if (language != 0) LangManager().AddToHistory(language);
}

void ExecDefaultLanguageDialog() {
  TDoc* document = CommandTargetDoc();
  // The form keeps a reference to the document, so a null target must stop here.
  Check(document != nullptr, "the default language without a document");
  TDefLangForm form(*document, QApplication::activeWindow());
  form.exec();
}

void InstallDefaultLanguageDialog() {
  TCharacterDialogs dialogs = CharacterDialogs();
  dialogs.defaultLanguage = ExecDefaultLanguageDialog;
  SetCharacterDialogs(std::move(dialogs));
}

}  // namespace qm
