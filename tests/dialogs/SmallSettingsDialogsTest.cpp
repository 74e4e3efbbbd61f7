// The small settings dialogs and Paste Special: the clipboard's formats in
// a fixed order that follows the clipboard while the dialog is open, the
// last choice preselected; the formats-and-templates, plain-text and clip
// library choices written to the settings file as Python reads it; and the
// dialogs' pictures.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "core/settings/ConfigMan.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "dialogs/ClipLibOptionsDialog.h"
#include "dialogs/DialogDriving.h"
#include "dialogs/DialogPictures.h"
#include "dialogs/DocFormatsDialog.h"
#include "dialogs/PasteSpecialDialog.h"
#include "dialogs/TxtSettingsDialog.h"
#include "document/DocumentServices.h"
#include "editing/Clipboard.h"
#include "formats/OpenSaveTestSupport.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/SystemClipboard.h"
#include "ui/UiTestSupport.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using dialogtest::Press;

// The desktop clipboard of the off-screen platform, filled as another
// program would fill it.
class TDesktopClipboard {
 public:
  // SetClipboard hands back the clipboard that was installed before. It is kept for the lifetime
  // of this object and put back by the destructor, so a test that returns early on a failed ASSERT
  // still restores it.
  TDesktopClipboard() : previous_(SetClipboard(MakeSystemClipboard())) {}
  ~TDesktopClipboard() { SetClipboard(std::move(previous_)); }
  TDesktopClipboard(const TDesktopClipboard&) = delete;
  TDesktopClipboard& operator=(const TDesktopClipboard&) = delete;

  // Writes to Qt's clipboard and not through the program's own interface, so the program has to
  // discover the formats by itself. The formats are added in the given order, and the new data
  // replaces whatever was there. The clipboard takes ownership of the QMimeData, so it must not be
  // deleted here.
  static void Put(const std::vector<std::pair<QString, QByteArray>>& formats) {
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : formats) data->setData(type, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
  }

 private:
  // Owns the former clipboard while the system one is installed.
  std::unique_ptr<IClipboard> previous_;
};

const std::pair<QString, QByteArray> kText{QStringLiteral("text/plain;charset=utf-8"), "words"};
const std::pair<QString, QByteArray> kRtf{QStringLiteral("text/rtf"), "{\\rtf1 words}"};
const std::pair<QString, QByteArray> kHtml{QStringLiteral("text/html"), "<b>words</b>"};
// Each entry of a URI list ends with a carriage return and a line feed, even when there is only
// one.
const std::pair<QString, QByteArray> kFiles{QStringLiteral("text/uri-list"), "file:///tmp/a.rtf\r\n"};

// Reads the visible names from top to bottom, so comparing the result checks the order as well as
// the contents.
QStringList Listed(const TPasteSpecialForm& form) {
  QStringList names;
  for (int row = 0; row < form.Formats().count(); ++row) names << form.Formats().item(row)->text();
  return names;
}

class PasteSpecialTest : public qm::testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  // As a member it is built after the program state base and destroyed before it, so the former
  // clipboard is put back while that state still exists.
  TDesktopClipboard clipboard_;
};

TEST_F(PasteSpecialTest, ListsTheClipboardsFormatsInTheirOrder) {
  // The rows offer the formats in an order that differs from the expected list. In the first one
  // rich text comes first on the clipboard, yet plain text must be listed first; the last one has
  // a type the program cannot read, which leaves the list empty.
  const struct {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> formats;  // as their owner offered them
    QStringList listed;
    bool pasteable;
  } cases[] = {
      {"rich text offered first", {kRtf, kText}, {"Plain Text", "Rich Text Format"}, true},
      {"files, a page and text",
       {kFiles, kHtml, kText},
       {"Plain Text", "HTML", "Files"},
       true},
      {"nothing the program reads", {{QStringLiteral("application/x-other"), "x"}}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDesktopClipboard::Put(c.formats);
    TPasteSpecialForm form;
    EXPECT_EQ(Listed(form), c.listed);
    // Qt reports row -1 when there is no current item, which is what an empty list must give;
    // otherwise the first row is selected so that OK has something to paste.
    EXPECT_EQ(form.Formats().currentRow(), c.listed.isEmpty() ? -1 : 0);
    EXPECT_EQ(form.Buttons().Button(TDlgButtonKind::kOK)->isEnabled(), c.pasteable);
  }
}

TEST_F(PasteSpecialTest, TheLastChoiceIsPreselectedWhileTheClipboardHoldsIt) {
  TDesktopClipboard::Put({kRtf, kText});
  std::string format;
  // Row 1 is Rich Text Format, because the list puts plain text first whatever order the clipboard
  // has. OK both returns the format and remembers it for the dialogs opened later in this test.
  uitest::TOnModal choose([](QWidget& modal) {
    auto& form = dynamic_cast<TPasteSpecialForm&>(modal);
    form.Formats().setCurrentRow(1);
    Press(modal, TDlgButtonKind::kOK);
  });
  ASSERT_TRUE(ExecPasteSpecialDialog(format));
  // The caller gets the clipboard's type name and not the label shown in the list.
  EXPECT_EQ(format, "text/rtf");

  const struct {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> formats;
    QString selected;
  } cases[] = {
      {"rich text still there", {kText, kHtml, kRtf}, "Rich Text Format"},
      {"no rich text: the first", {kHtml, kText}, "Plain Text"},
  };
  // These forms are built and dropped without OK, so falling back to plain text in the second case
  // must not replace the remembered rich text. The last check of the test relies on that.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDesktopClipboard::Put(c.formats);
    TPasteSpecialForm form;
    ASSERT_NE(form.Formats().currentItem(), nullptr);
    EXPECT_EQ(form.Formats().currentItem()->text(), c.selected);
  }

  // Cancel remembers nothing and gives no format.
  uitest::TOnModal cancel([](QWidget& modal) {
    dynamic_cast<TPasteSpecialForm&>(modal).Formats().setCurrentRow(0);
    Press(modal, TDlgButtonKind::kCancel);
  });
  // The string still holds "text/rtf" from the first dialog, so it is emptied to show that Cancel
  // writes nothing into it.
  format.clear();
  EXPECT_FALSE(ExecPasteSpecialDialog(format));
  EXPECT_TRUE(format.empty());
  // Rich text is offered again. It must be selected once more, which shows that neither the
  // fallback nor the row chosen before Cancel was remembered.
  TDesktopClipboard::Put({kText, kRtf});
  EXPECT_EQ(TPasteSpecialForm().Formats().currentItem()->text(), "Rich Text Format");
}

TEST_F(PasteSpecialTest, CopyingElsewhereRefreshesTheOpenList) {
  TDesktopClipboard::Put({{QStringLiteral("application/x-other"), "x"}});
  TPasteSpecialForm form;
  // The form is shown but not run modally, so the test can change the clipboard between checks.
  form.show();
  EXPECT_EQ(Listed(form), QStringList{});
  EXPECT_FALSE(form.Buttons().Button(TDlgButtonKind::kOK)->isEnabled());

  // The list is read straight after the change with no turn of the event loop in between, so the
  // refresh must happen as part of the clipboard's change notice. The first row and the OK button
  // have to follow along with the list.
  TDesktopClipboard::Put({kHtml, kText});
  EXPECT_EQ(Listed(form), (QStringList{"Plain Text", "HTML"}));
  EXPECT_EQ(form.Formats().currentRow(), 0);
  EXPECT_TRUE(form.Buttons().Button(TDlgButtonKind::kOK)->isEnabled());

  // Emptying the clipboard must take the rows away and disable OK again, so a format that is gone
  // cannot be chosen.
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(Listed(form), QStringList{});
  EXPECT_FALSE(form.Buttons().Button(TDlgButtonKind::kOK)->isEnabled());
}

// ---- The settings dialogs ----

class SmallSettingsDialogsTest : public qm::testing::TWithFreshProgramState,
                                 public ::testing::Test {
 protected:
  // The folder comes first because the template files are written into it. The services are
  // copied, changed in one entry and set again, so the others keep their values. The function
  // captures the fixture and answers the path with a closing slash, to which a template's name is
  // appended.
  void SetUp() override {
    fs::create_directories(templates_);
    testing::WriteFileBytes(templates_ / "Normal.rtf", "{\\rtf1}");
    testing::WriteFileBytes(templates_ / "Plain.rtf", "{\\rtf1}");
    TDocumentServices services = DocumentServices();
    services.templatesFolder = [this] { return Utf8ToUtf16(templates_.string() + "/"); };
    SetDocumentServices(std::move(services));
  }

  testing::TTempFolder folder_;
  // Its initial value uses `folder_`, so it must stay declared after it: members are built in the
  // order of declaration.
  fs::path templates_ = folder_.Path() / "Templates";
  // Collects the messages the dialogs would show, so tests can count them and compare their texts.
  testing::TScriptedUserInterfaceScope ui_;
};

TEST_F(SmallSettingsDialogsTest, FormatsAndTemplatesListFiveFormatsAndReportMissingTemplates) {
  TDefDocTemplates templates;
  templates.rtf = u"Normal.rtf";
  templates.doc = u"Gone.rtf";
  templates.txt = u"Plain.rtf";
  // The combo box is checked by the number stored with its item, not by its row, since the two
  // need not agree.
  templates.defaultFormat = 6;
  TDocFmtAssocForm form(templates);
  ASSERT_EQ(form.Formats().count(), 5);
  EXPECT_EQ(form.Formats().item(4)->text(), "Plain Text");
  EXPECT_EQ(form.DefaultFormat().currentData().toInt(), 6);
  EXPECT_EQ(form.Template().text(), "Normal.rtf");
  // The plain text files button exists only when the form is also given the load and save options,
  // which this one is not.
  EXPECT_EQ(form.PlainTextFiles(), nullptr);
  EXPECT_TRUE(ui_->asked.empty());
  // Row 1 names a template that is not in the folder. The report comes on selecting the row, not
  // on opening the dialog, and moving on to row 4, whose file exists, adds no second one.
  form.Formats().setCurrentRow(1);
  EXPECT_EQ(form.Template().text(), "Gone.rtf");
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text, "Cannot open file \"" + templates_.string() + "/Gone.rtf\".");
  form.Formats().setCurrentRow(4);
  EXPECT_EQ(form.Template().text(), "Plain.rtf");
  EXPECT_EQ(ui_->asked.size(), 1u);
}

TEST_F(SmallSettingsDialogsTest, CancelAfterAChosenTemplateKeepsTheRecord) {
  fs::create_directories(templates_ / "Letters");
  testing::WriteFileBytes(templates_ / "Letters" / "Memo.rtf", "{\\rtf1}");
  TDefDocTemplates templates;
  templates.rtf = u"Normal.rtf";
  const TDefDocTemplates before = templates;
  uitest::TOnModal act([](QWidget& modal) {
    auto& form = dynamic_cast<TDocFmtAssocForm&>(modal);
    // Stands in for the file dialog: it writes the choice into `path` and returns true, as after
    // an accepted dialog. The name is relative to the templates folder.
    form.SetChooser([](std::u16string& path) {
      path = u"Letters/Memo.rtf";
      return true;
    });
    form.ChangeTemplate().click();
    EXPECT_EQ(form.Template().text(), "Letters/Memo.rtf");
    // The form works on its own copy of the record. The choice is visible there at once, while the
    // caller's record is only replaced on OK.
    EXPECT_EQ(form.Templates().rtf, u"Letters/Memo.rtf");
    Press(modal, TDlgButtonKind::kCancel);
  });
  EXPECT_FALSE(ExecDocFormatsDialog(templates));
  EXPECT_EQ(templates.rtf, before.rtf);
  // The chooser's remembered template keeps the choice all the same.
  EXPECT_EQ(GetConfigMan().Options().general.documentTemplate, u"Letters/Memo.rtf");
}

// The template chooser refuses a file outside the templates folder, says
// why, opens again, and answers a file in a subfolder relative to the folder.
TEST_F(SmallSettingsDialogsTest, TheTemplateChooserKeepsToTheTemplatesFolder) {
  fs::create_directories(templates_ / "Letters");
  testing::WriteFileBytes(templates_ / "Letters" / "Memo.rtf", "{\\rtf1}");
  testing::WriteFileBytes(folder_.Path() / "Outside.rtf", "{\\rtf1}");
  // Builds a handler that picks one file. The path is captured by copy because the handler runs
  // after `pick` has returned.
  const auto pick = [](const fs::path& file) {
    return [file](QWidget& modal) {
      auto& dialog = dynamic_cast<QFileDialog&>(modal);
      EXPECT_EQ(dialog.windowTitle(), "Choose Document Template");
      dialog.selectFile(QString::fromStdString(file.string()));
      // QFileDialog declares accept() protected, while QDialog has it public. The cast makes the
      // call possible, and as the function is virtual it still runs the file dialog's version.
      static_cast<QDialog&>(dialog).accept();  // the file dialog's own Open
    };
  };
  // Declared outside the first handler so that it lives until the second dialog has run. It is
  // armed inside that handler, before the first dialog is accepted, because ChooseTemplate opens
  // the next one as soon as it has refused the file.
  std::unique_ptr<uitest::TOnModal> second;
  uitest::TOnModal first([&](QWidget& modal) {
    second = std::make_unique<uitest::TOnModal>(pick(templates_ / "Letters" / "Memo.rtf"));
    pick(folder_.Path() / "Outside.rtf")(modal);
  });
  std::u16string path = u"Normal.rtf";
  ASSERT_TRUE(ChooseTemplate(path));
  // The second handler having run is the proof that the chooser opened again. The result is then
  // relative, "Letters/Memo.rtf", and the one message belongs to the refused file outside the
  // folder.
  EXPECT_TRUE(second && second->Ran());
  EXPECT_EQ(path, u"Letters/Memo.rtf");
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text,
            "Document templates should be stored under this folder (or any of its "
            "subfolders):\r\r" + templates_.string());
}

// Each dialog's choice, made as the user makes it, reaches its key in the
// settings file.
TEST_F(SmallSettingsDialogsTest, ChoicesReachTheSettingsFile) {
  if (!testing::HaveCommand("python3")) SKIP_WITHOUT_TOOL() << "python3 is not installed";
  // A reference to the live options, so what the dialogs store here is what Save writes further
  // down.
  TGlobalDynamicOptions& options = GetConfigMan().Options();
  // The starting value matters for the last case: the click there adds 4, and 3 + 4 gives the
  // expected 7. It thus also shows that the bits already set are kept.
  options.misc.clipFlags = 3;
  // The cases share one set of options and build on each other. They run in order and the file is
  // written once at the end, so a later case must not overwrite the key of an earlier one.
  const struct {
    const char* name;
    std::function<void()> act;
    const char* section;
    const char* key;
    const char* written;
  } cases[] = {
      {"default format",
       [&] {
         uitest::TOnModal act([](QWidget& modal) {
           dynamic_cast<TDocFmtAssocForm&>(modal).DefaultFormat().setCurrentIndex(2);
           Press(modal, TDlgButtonKind::kOK);
         });
         ExecDocFormatsDialog(options.templates, &options.loadSave);
       },
       "DefDocTemplates", "DefDocFmt", "DOCX"},
      {"plain text template",
       [&] {
         // No such file is made in this test. The name is stored just as the chooser gave it.
         uitest::TOnModal act([](QWidget& modal) {
           auto& form = dynamic_cast<TDocFmtAssocForm&>(modal);
           form.Formats().setCurrentRow(4);
           form.SetChooser([](std::u16string& path) {
             path = u"Text/Plain.rtf";
             return true;
           });
           form.ChangeTemplate().click();
           Press(modal, TDlgButtonKind::kOK);
         });
         ExecDocFormatsDialog(options.templates, &options.loadSave);
       },
       "DefDocTemplates", "Template_TXT", "Text/Plain.rtf"},
      {"plain text files from the formats dialog",
       [&] {
         // Passing the load and save options makes the plain text files button available, and the
         // assertion guards the click on it.
         uitest::TOnModal act([](QWidget& modal) {
           auto& form = dynamic_cast<TDocFmtAssocForm&>(modal);
           ASSERT_NE(form.PlainTextFiles(), nullptr);
           // The inner handler must be ready before the button is clicked, because that click
           // returns only when the nested dialog has closed. Row 3 and index 2 chosen here are the
           // values expected for the two LoadSave keys; the line end case has no action of its own
           // and must follow this one.
           uitest::TOnModal inner([](QWidget& settings) {
             auto& plain = dynamic_cast<TTxtSettingsForm&>(settings);
             plain.Fixed().click();
             plain.Encodings().setCurrentRow(3);
             plain.LineEnds().setCurrentIndex(2);
             Press(settings, TDlgButtonKind::kOK);
           });
           form.PlainTextFiles()->click();
           Press(modal, TDlgButtonKind::kOK);
         });
         ExecDocFormatsDialog(options.templates, &options.loadSave);
       },
       "LoadSave", "TxtEncoding", "3"},
      {"line end with it", [] {}, "LoadSave", "TxtLineEnd", "2"},
      {"clip names as you type",
       [] {
         TOrganizeClipLibForm form;
         form.ReplaceNames().click();
         form.Close().click();
       },
       "ClipLib", "Flags", "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
  }
  // The settings are saved into the object and its bytes written to the test's own folder, so the
  // file name given here plays no part.
  TIniFile saved(u"unused", true);
  GetConfigMan().Save(saved);
  const fs::path file = folder_.Path() / "settings.ini";
  testing::WriteFileBytes(file, saved.FileBytes());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Python's parser would lower the case of keys and treat percent signs as references, so both
    // are switched off. The "utf-8-sig" encoding accepts a byte order mark at the start. print
    // ends its output with a line feed, hence the one added to the expected value.
    const auto read = testing::CommandOutput(
        "python3 -c 'import configparser, sys; p = configparser.ConfigParser(interpolation=None); "
        "p.optionxform = str; p.read(sys.argv[1], encoding=\"utf-8-sig\"); "
        "print(p[sys.argv[2]][sys.argv[3]])' " +
        testing::ShellQuoted(file) + " " + c.section + " " + c.key);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, std::string(c.written) + "\n");
  }
}

TEST_F(SmallSettingsDialogsTest, ClipLibraryOptionsShowTheFolderAndViewCreatesIt) {
  // Neither "Data" nor the folder inside it exists yet, so View has to create both levels. The
  // option carries a closing slash that the location box must not show.
  const fs::path library = folder_.Path() / "Data" / "Clip Library";
  GetConfigMan().Options().misc.clipLibraryFolder = Utf8ToUtf16(library.string()) + u"/";
  TOrganizeClipLibForm form;
  EXPECT_EQ(form.Location().text().toStdString(), library.string());
  EXPECT_TRUE(form.Location().isReadOnly());
  ASSERT_FALSE(fs::exists(library));
  form.View().click();
  EXPECT_TRUE(fs::is_directory(library));
}

// ---- Pictures ----

class SmallSettingsDialogsPicturesTest : public TDialogPicturesTest {};

TEST_F(SmallSettingsDialogsPicturesTest, PasteSpecialWithTextRichTextAndAPage) {
  TDesktopClipboard clipboard;
  // Offered in a different order from the one the dialog lists, and set before the form is built
  // because the form reads the clipboard then.
  TDesktopClipboard::Put({kRtf, kHtml, kText});
  TPasteSpecialForm form;
  Compare(form, "paste-special");
}

TEST_F(SmallSettingsDialogsPicturesTest, DocumentFormatsAndTemplates) {
  TDefDocTemplates templates;
  templates.rtf = u"Normal.rtf";
  // Passing these options makes the form show its plain text files button, so the picture includes
  // it.
  TLoadSaveOptions plainText;
  testing::TScriptedUserInterfaceScope ui;  // the missing template's message
  TDocFmtAssocForm form(templates, &plainText);
  Compare(form, "document-formats");
}

TEST_F(SmallSettingsDialogsPicturesTest, ClipLibraryOptions) {
  // A fixed path keeps the picture the same on every machine. Both options are set first, as the
  // form takes its contents from them when built.
  GetConfigMan().Options().misc.clipLibraryFolder = u"/home/writer/.local/share/Clip Library/";
  GetConfigMan().Options().misc.clipFlags = 7;
  TOrganizeClipLibForm form;
  Compare(form, "clip-library-options");
}

}  // namespace
}  // namespace qm::test
