// The hyphenation options and custom word list, the default language and
// the keyboard layout question: typed patterns as a table, what OK, Cancel
// and Manual leave, one undoable step for the default language, the layout
// lists that never agree, and the pictures of all five dialogs.
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Languages.h"
#include "core/settings/ConfigMan.h"
#include "dialogs/DefaultLanguageDialog.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/HyphenationDialogs.h"
#include "dialogs/KeyboardLayoutDialog.h"
#include "language/HyphenationData.h"
#include "platform/base/Locale.h"
#include "program/Templates.h"
#include "support/ScriptedUserInterface.h"
#include "ui/RuleWorld.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/CharacterFormatCommands.h"
#include "ui/dialogs/ManualHyphenationForm.h"
#include "ui/dialogs/ValueEdit.h"

namespace qm::test {
namespace {

using qm::testing::TScriptedUserInterfaceScope;

// Exercises the forms mainly by building them, pressing their buttons and reading the result back;
// where an Exec function or a command opens the dialog, a TOnModal action set beforehand drives
// it. The custom words live in the pattern manager's data for a language, which tests and forms
// share, so a test sets the words it needs before it builds a form. Questions are answered from a
// scripted list, in order. The default language tests work on a document and check its undo list
// as well.
constexpr std::int32_t kEnglish = 1033;
constexpr std::int32_t kGerman = 1031;

class HyphenationDialogsTest : public TDialogPicturesTest {
 protected:
  // Gives the manager's own data, not a copy: words set through it are those the forms start from,
  // and an accepted form shows its result here.
  TPatternHyphData& Data() { return GetPatternHyphManager().LoadedData(kEnglish); }
};

// Spaces vanish and soft hyphens count as hyphens; then runs shrink to one hyphen and those at
// both ends go. So "--ab", two soft hyphens and "-c--" become "ab-c", and input of nothing but
// hyphens and spaces becomes empty.
TEST(HyphenPatternTest, TypedTextIsNormalised) {
  const struct {
    std::u16string typed, normal;
  } cases[] = {
      {u"com--bi-na-tion-", u"com-bi-na-tion"},
      {u" com bi\u00ADna -tion", u"combi-na-tion"},
      {u"--ab\u00AD\u00AD-c--", u"ab-c"},
      {u"- \u00AD -", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeHyphenPattern(c.typed), c.normal);
}

TEST_F(HyphenationDialogsTest, TypedPatternsAreAddedThenReplaced) {
  // Given out of order on purpose, as the list must sort them.
  Data().SetCustomWords({u"zeb-ra", u"ap-ple"});
  TCustomizeHyphForm form(Data(), kEnglish, u"");
  EXPECT_EQ(uitest::ItemTexts(form.List()), (std::vector<std::string>{"ap-ple", "zeb-ra"}));
  EXPECT_FALSE(form.AddButton().isEnabled());

  form.Pattern().setText("com--bi-na-tion-");
  EXPECT_EQ(form.AddButton().text(), "&Add");
  form.AddButton().click();
  EXPECT_EQ(uitest::ItemTexts(form.List()),
            (std::vector<std::string>{"ap-ple", "com-bi-na-tion", "zeb-ra"}));
  EXPECT_FALSE(form.AddButton().isEnabled()) << "the word is listed as typed";

  // Entries are matched by the word without its hyphens and without regard to case, so this finds
  // com-bi-na-tion and offers to replace it instead of adding a second entry for the same word.
  form.Pattern().setText("Combi-nation");
  EXPECT_EQ(form.List().currentRow(), 1);
  EXPECT_EQ(form.AddButton().text(), "&Replace");
  form.AddButton().click();
  EXPECT_EQ(uitest::ItemTexts(form.List()),
            (std::vector<std::string>{"ap-ple", "Combi-nation", "zeb-ra"}));

  // A mere beginning moves the selection but does not count as the same word, so the button goes
  // back to Add.
  form.Pattern().setText("co");
  EXPECT_EQ(form.List().currentRow(), 1) << "the first key that begins so";
  EXPECT_EQ(form.AddButton().text(), "&Add");
  // Deletes the selected entry, not the typed "co". The entry that moves up into row 1 then fills
  // the box.
  form.DeleteButton().click();
  EXPECT_EQ(uitest::ItemTexts(form.List()), (std::vector<std::string>{"ap-ple", "zeb-ra"}));
  EXPECT_EQ(form.Pattern().text(), "zeb-ra") << "the entry now at that place";

  // The box holds "zeb-ra", which is in the list, so OK closes without the question about a
  // pattern not yet added and writes the list back to the shared data.
  form.Buttons().Button(TDlgButtonKind::kOK)->click();
  EXPECT_EQ(Data().CustomWords(), (std::vector<std::u16string>{u"ap-ple", u"zeb-ra"}));
}

// A file with the byte-order mark is UTF-8, one without it is in the code
// page of the dialog's language; its lines come in key order.
TEST_F(HyphenationDialogsTest, LoadedFilesAreReadInTheirEncoding) {
  const struct {
    const char* name;
    std::int32_t language;
    // The bytes are written exactly as they stand. A hex escape takes in all hex digits that
    // follow it, so a new case must not put a letter from a to f directly after one.
    std::string bytes;
    std::vector<std::string> listed;  // UTF-8
  } cases[] = {
      {"UTF-8 with its mark",
       kEnglish,
       "\xEF\xBB\xBFzo\xC3\xB6-m\r\nab-c\r\n",
       {"ab-c", "zo\xC3\xB6-m"}},
      {"Western code page", kEnglish, "b\xE9-b\xE9\nab-c", {"ab-c", "b\xC3\xA9-b\xC3\xA9"}},
      {"Cyrillic code page", 1049, "\xEC\xE0-\xEC\xE0", {"\xD0\xBC\xD0\xB0-\xD0\xBC\xD0\xB0"}},
  };
  const QString path = QDir::temp().filePath(QStringLiteral("quilmere-hyphenation-load.txt"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(path);
    // Opened without text mode, so the line ends reach the file unchanged on each platform and
    // both kinds, with and without a carriage return, are tested.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
    file.close();
    // The language picks the code page for a file without the mark: under 1033 the byte E9 is read
    // as é, while under 1049 the bytes EC E0 are the Cyrillic letters м and а.
    TCustomizeHyphForm form(GetPatternHyphManager().LoadedData(c.language), c.language, u"");
    form.LoadFile(path.toStdU16String());
    EXPECT_EQ(uitest::ItemTexts(form.List()), c.listed);
  }
  QFile::remove(path);
}

TEST_F(HyphenationDialogsTest, OKWithAnUnaddedPatternAsksFirst) {
  TScriptedUserInterfaceScope ui;
  ui->answers = {kResultNo, kResultYes};
  // The third argument fills the pattern box, so the form opens with a pattern that has not been
  // added.
  TCustomizeHyphForm form(Data(), kEnglish, u"ty-pe");
  form.Buttons().Press(*form.Buttons().Button(TDlgButtonKind::kOK));
  EXPECT_EQ(form.ModalResult(), kModalNone) << "No stays";
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text,
            "Are you sure that you want to close this dialog without adding the \"ty-pe\" "
            "pattern?");
  form.Buttons().Press(*form.Buttons().Button(TDlgButtonKind::kOK));
  EXPECT_EQ(form.ModalResult(), kModalOK);
  // Yes closes the dialog and drops the pattern; it does not add it.
  EXPECT_TRUE(Data().CustomWords().empty());
}

TEST_F(HyphenationDialogsTest, NoLimitReadsAsZeroAndZeroShowsAsNoLimit) {
  THyphenationSettings settings;
  settings.MaxConsecutiveHyphens = 0;
  THyphOptForm form(settings, kEnglish);
  TValEdit& limit = form.Limit();
  EXPECT_EQ(limit.text(), "No limit");
  // The words are accepted in any case and left as typed, while a typed 0 is rewritten to the
  // words. Both read as 0, so value and text are checked separately.
  const struct {
    const char* typed;
    std::int32_t value;
    const char* shown;  // after editing finished
  } cases[] = {{"3", 3, "3"}, {"no LIMIT", 0, "no LIMIT"}, {"0", 0, "No limit"}, {"7", 7, "7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    limit.setFocus();
    // Selects the old text so that the typed keys replace it; otherwise the cases, which share one
    // form, would run together.
    limit.selectAll();
    QTest::keyClicks(&limit, c.typed);
    // Emitted by hand, because neither Enter nor a loss of focus follows the typing, and the
    // rewriting of 0 waits for this signal.
    Q_EMIT limit.editingFinished();
    EXPECT_EQ(form.Result().MaxConsecutiveHyphens, c.value);
    EXPECT_EQ(limit.text().toStdString(), c.shown);
  }
}

TEST_F(HyphenationDialogsTest, ManualAndOKAnswerAsTheBoxesSay) {
  struct TCase {
    const char* name;
    bool automatic;
    std::vector<TMsgResult> answers;
    const char* zone;  // null: as it is
    bool manual;
    int result;
    // Stands for the question about switching off automatic hyphenation. The case with the small
    // zone has an answer ready for a different message, so it is false there.
    bool asked;
  } cases[] = {
      {"Manual, switched off", true, {kResultYes}, nullptr, true, THyphOptForm::kModalManual, true},
      {"Manual, No stays", true, {kResultNo}, nullptr, true, kModalNone, true},
      {"Manual without automatic", false, {}, nullptr, true, THyphOptForm::kModalManual, false},
      {"OK with a zone too small stays", false, {kResultOK}, "0", false, kModalNone, false},
      {"OK", true, {}, nullptr, false, kModalOK, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedUserInterfaceScope ui;
    ui->answers.assign(c.answers.begin(), c.answers.end());
    THyphenationSettings settings;
    settings.AutoHyphenate = c.automatic;
    THyphOptForm form(settings, kEnglish);
    if (c.zone) form.Zone().setText(c.zone);
    if (c.manual)
      form.ManualButton().click();
    else
      form.Buttons().Press(*form.Buttons().Button(TDlgButtonKind::kOK));
    EXPECT_EQ(form.ModalResult(), c.result);
    // Compares something only for cases that expect the question; for the others both sides are
    // false, whatever messages were shown.
    EXPECT_EQ(!ui->asked.empty() && c.asked, c.asked);
    if (c.asked) {
      EXPECT_EQ(ui->asked[0].text,
                "Do you want to switch off automatic hyphenation for this document, and proceed "
                "with manual hyphenation?");
    }
    // The setting is cleared only when the form really goes on to manual hyphenation; answering No
    // leaves it on.
    EXPECT_EQ(form.Result().AutoHyphenate,
              c.result == THyphOptForm::kModalManual ? false : c.automatic);
  }
}

TEST_F(HyphenationDialogsTest, CancelPutsBackTheCustomWords) {
  InstallHyphenationDialogs();
  // Replaces the nested word list dialog with a function that changes the shared words at once and
  // reports success, so that Cancel has something to put back.
  SetCustomizeHyphenation([](std::int32_t language, const std::u16string&) {
    GetPatternHyphManager().LoadedData(language).SetCustomWords({u"chan-ged"});
    return true;
  });
  // Set once for both passes. This works because Cancel comes first and restores "ke-pt"; after an
  // OK pass the words would already be "chan-ged".
  Data().SetCustomWords({u"ke-pt"});
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    THyphenationSettings settings;
    uitest::TOnModal act([ok](QWidget& modal) {
      auto& form = dynamic_cast<THyphOptForm&>(modal);
      form.CustomizeButton().click();
      form.Capitals().setChecked(false);
      form.Buttons().Button(ok ? TDlgButtonKind::kOK : TDlgButtonKind::kCancel)->click();
    });
    // The function returns 0 for OK and 1 for Cancel. The settings passed in change only on OK, so
    // the unticked capitals box has no effect after Cancel.
    EXPECT_EQ(ExecHyphOptionsDialog(settings, kEnglish), ok ? 0 : 1);
    EXPECT_EQ(Data().CustomWords(), (std::vector<std::u16string>{ok ? u"chan-ged" : u"ke-pt"}));
    EXPECT_EQ(settings.HyphenateCaps, !ok);
  }
}

// ---- Default language ----

TEST(DefaultLanguageTest, UntickingSetsNoLanguageAsOneStep) {
  TRuleWorld w;
  w.Text({u"abc"});
  InstallDefaultLanguageDialog();
  // Assigned directly, not through a command, so it leaves no undo step and the one counted below
  // comes from the dialog.
  w.doc.DefaultLanguage = kGerman;
  uitest::TOnModal act([](QWidget& modal) {
    auto& form = dynamic_cast<TDefLangForm&>(modal);
    EXPECT_TRUE(form.Associate().isChecked());
    EXPECT_EQ(form.Languages().currentData().toInt(), kGerman);
    form.Associate().click();
    EXPECT_FALSE(form.Languages().isEnabled());
    form.Buttons().Button(TDlgButtonKind::kOK)->click();
  });
  ExecuteFontCommand(12445);
  ASSERT_TRUE(act.Ran());
  // Unticking stores 0, which stands for no language, whatever the disabled list still shows.
  EXPECT_EQ(w.doc.DefaultLanguage, 0);
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
  w.doc.Undo();
  EXPECT_EQ(w.doc.DefaultLanguage, kGerman);
}

TEST(DefaultLanguageTest, WithoutALanguageTheLocaleIsShownDisabled) {
  TRuleWorld w;
  w.Text({u"abc"});
  w.doc.DefaultLanguage = 0;
  TDefLangForm form(w.doc);
  EXPECT_FALSE(form.Associate().isChecked());
  EXPECT_FALSE(form.Languages().isEnabled());
  EXPECT_EQ(form.Languages().currentData().toInt(),
            static_cast<int>(platform::UserDefaultLanguage()));
  // The list shows the locale's language merely as a proposal: while the box is unticked the
  // choice stays 0, and ticking it makes the shown language count.
  EXPECT_EQ(form.Chosen(), 0);
  form.Associate().click();
  EXPECT_EQ(form.Chosen(), static_cast<int>(platform::UserDefaultLanguage()));
}

// "&Default..." asks, then gives the chosen language to the default
// template, here open in a window, as one step.
TEST(DefaultLanguageTest, DefaultGoesToTheTemplateAfterTheQuestion) {
  TRuleWorld w;
  w.Text({u"abc"});
  TScriptedUserInterfaceScope ui;
  ui->answers = {kResultYes};
  const TDefDocTemplates& templates = GetConfigMan().Options().templates;
  // Under the path of the default template the open document is that template itself, so the new
  // language must reach it as an undoable change in the window.
  w.doc.FileName = TemplatePath(TemplateOfFormat(templates, templates.defaultFormat));
  w.doc.DefaultLanguage = kGerman;
  TDefLangForm form(w.doc);
  // Looks the entry up by its stored language number, so the test does not depend on the order or
  // the wording of the list.
  form.Languages().setCurrentIndex(form.Languages().findData(kEnglish));
  form.DefaultButton().click();
  ASSERT_EQ(ui->asked.size(), 1u);
  EXPECT_EQ(ui->asked[0].text.substr(0, 60),
            "Do you want the current default language to become that of y");
  // OK was not pressed: the change comes from the Default button alone.
  EXPECT_EQ(w.doc.DefaultLanguage, kEnglish);
  ASSERT_EQ(w.doc.UndoList.size(), 1u);
}

// ---- Keyboard layouts ----

TEST_F(HyphenationDialogsTest, TheTwoLayoutListsNeverAgree) {
  TLayoutManager layouts;
  layouts.LoadNames({{"us", ""}, {"de", ""}, {"fr", ""}});
  TChooseKeyLayoutForm form(layouts, 0, 1);
  EXPECT_EQ(uitest::ItemTexts(form.Source()), uitest::ItemTexts(form.Destination()));
  EXPECT_EQ(form.Source().item(1)->text().toStdString(), GetLanguageName(kGerman));
  // Source and destination start at 0 and 1. Choosing 1 as the source clashes with the
  // destination, which gives way to 0; choosing 1 as the destination then pushes the source to 0
  // in the same way. The list the user touched keeps its choice.
  form.Source().setCurrentRow(1);
  EXPECT_EQ(form.Destination().currentRow(), 0) << "the first layout that differs";
  form.Destination().setCurrentRow(1);
  EXPECT_EQ(form.Source().currentRow(), 0);
  form.Destination().setCurrentRow(2);
  EXPECT_EQ(form.Source().currentRow(), 0) << "no clash, no move";
}

TEST_F(HyphenationDialogsTest, Pictures) {
  // The language history is shared by the whole program, so it is reduced to one known entry
  // before the forms are built and drawn.
  LangManager().ClearHistory();
  LangManager().AddToHistory(kEnglish);
  Data().SetCustomWords({u"com-bi-na-tion", u"hy-phen-ation", u"type-writer"});
  THyphenationSettings settings;
  settings.AutoHyphenate = true;
  settings.MaxConsecutiveHyphens = 0;
  THyphOptForm options(settings, kEnglish);
  Compare(options, "hyphenation-options");
  TCustomizeHyphForm customize(Data(), kEnglish, u"hy-phen");
  Compare(customize, "customize-hyphenation");
  // The offsets 2 and 6 divide the word as hy-phen-ate.
  TManualHyphForm manual(u"hyphenate", kEnglish, {2, 6}, 3, 2);
  Compare(manual, "manual-hyphenation-reserves");
  TRuleWorld w;
  w.doc.DefaultLanguage = kGerman;
  TDefLangForm defaultLanguage(w.doc);
  Compare(defaultLanguage, "default-language");
  TLayoutManager layouts;
  layouts.LoadNames({{"us", ""}, {"de", ""}});
  TChooseKeyLayoutForm keyboard(layouts, 0, 1);
  Compare(keyboard, "keyboard-layouts");
}

}  // namespace
}  // namespace qm::test
