// Encrypted documents end to end: saved with a password through the save
// routine, the file is the plain header, the compact RTF enciphered and the
// enciphered check value; it opens with the password, a wrong one is
// reported and never opened, a damaged file is refused, two saves of the
// same document differ, and a save that fails leaves the previous file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Encrypt.h"
#include "core/Files.h"
#include "core/TextLocalization.h"
#include "document/Shapes.h"
#include "formats/EncryptedDocument.h"
#include "formats/rtf/RtfWriterTestSupport.h"
#include "resources/UiTexts.h"
#include "support/ScriptedUserInterface.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The tests cut a saved file at these two sizes: ciphertext starts at kHeader, and its last
// kTrailer bytes are the enciphered check value.
constexpr std::size_t kHeader = TEncryptionManager::kHeaderSize;
constexpr std::size_t kTrailer = kEncryptedTrailerSize;

// Views the characters without copying them, so the text must outlive the span. The length comes
// from the view, so a literal's terminating zero is not part of a password.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Mixes what a round trip could lose: an accented byte in the default character set, letters under
// a font with charset 204, bold text and a bookmark. The title gives the tests a readable phrase
// to look for in the ciphertext.
constexpr std::string_view kDocument =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset204 Arial;}}"
    "{\\info{\\title Secret plans}}"
    "\\f0 Plain {\\b bold} caf\\'e9\\par \\f1 \\'c0\\'c1\\'c2\\par "
    "{\\*\\bkmkstart mark}marked{\\*\\bkmkend mark}\\par}";

// Members are destroyed in reverse order, so the document goes before scope_ resets the format
// services, and services must be in place before a document is opened. Passwords and answers for
// the prompts are queued in ui_ by each test.
class EncryptedDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TFormatServices services;
    services.settings = [] {
      TFormatSettings settings;
      settings.silent = true;
      return settings;
    };
    // Has to run before the move below, which hands the finished services to the scope.
    InstallDocumentEncryption(services);
    // Held by pointer because the services are only built here, in SetUp. Its destructor puts the
    // default services back, so encryption does not leak into other tests.
    scope_ = std::make_unique<testing::TFormatServicesScope>(std::move(services));
    original_ = testing::OpenRtf(kDocument);
    ASSERT_TRUE(original_.ok);
  }

  // Saves the original document as an encrypted document under the password.
  std::string Save(const fs::path& path, std::string_view password) {
    // The password stays on original_ after the call, so a later SaveEncrypted would use it again.
    original_.document->Password = ProtectPassword(Bytes(password));
    // An empty string stands for a failed save, which is why callers check the result before
    // cutting it up.
    if (SaveEncrypted(path) != kWriteDone) return {};
    return testing::ReadFileBytes(path);
  }

  // Gives the bare write status and leaves the document's password as it is, so a test can also
  // save with none set.
  std::uint8_t SaveEncrypted(const fs::path& path) {
    TDocSavingOptions options;
    options.target = kTargetFile;
    options.format = kFormatCOD;
    options.flags = kSaveCopy;
    options.fileName = Utf8ToUtf16(path.string());
    options.range = WholeDocumentRange(*original_.document);
    return WriteDocument(*original_.document, options);
  }

  testing::TDefaultFontScope defaults_;
  testing::TScriptedUserInterfaceScope ui_;
  std::unique_ptr<testing::TFormatServicesScope> scope_;
  testing::TOpened original_;
  testing::TTempFolder folder_;
};

// Deciphers the file by hand with TEncryptionManager instead of the open routine, so the layout
// itself is checked and not merely that writer and reader agree.
TEST_F(EncryptedDocumentTest, FileIsHeaderEncipheredCompactRtfAndCheckValue) {
  const std::string file = Save(folder_ / "plans.cod", "open sesame");
  ASSERT_FALSE(file.empty());
  // The same document as compact RTF, which the framing carries.
  const std::string rtf = testing::WriteToFile(*original_.document, folder_ / "plans.rtf",
                                               kFormatRTF, kLoadSaveCompactRtf);
  // Enciphering keeps the length, so the compact RTF takes as many bytes in the file as it does in
  // plans.rtf.
  ASSERT_EQ(file.size(), kHeader + rtf.size() + kTrailer);
  // The first ten bytes are a fixed plain text, the same whatever the password or content.
  EXPECT_EQ(file.substr(0, 10), "845S Cnbxe");
  EXPECT_EQ(file.find("Secret"), std::string::npos);

  TEncryptionManager reader(DocumentHashKey());
  // The header and the password together give the reader its keys. It then runs as one stream, so
  // body bytes must be passed in file order.
  reader.BeginDecryption(reinterpret_cast<const std::uint8_t*>(file.data()), Bytes("open sesame"));
  std::string body = file.substr(kHeader);
  reader.Decrypt(reinterpret_cast<std::uint8_t*>(body.data()), rtf.size());
  // Taken between the two calls, when exactly the RTF has passed through the reader. The trailer
  // is then deciphered as the continuation of the same stream and compared with this value.
  const TEncryptionManager::THash check = reader.CheckValue();
  reader.Decrypt(reinterpret_cast<std::uint8_t*>(body.data()) + rtf.size(), kTrailer);
  EXPECT_EQ(body.substr(0, rtf.size()), rtf);
  EXPECT_EQ(body.substr(rtf.size()), std::string(check.begin(), check.end()));
}

TEST_F(EncryptedDocumentTest, OpensWithItsPasswordAsTheSameDocument) {
  const fs::path path = folder_ / "plans.cod";
  ASSERT_FALSE(Save(path, "open sesame").empty());
  ui_->passwords = {"open sesame"};
  testing::TOpened read = testing::OpenFile(path);
  ASSERT_TRUE(read.ok);
  // OpenFile is called without a format, so this also shows that the file was recognised by
  // detection.
  EXPECT_EQ(read.document->Format, kFormatCOD);
  EXPECT_EQ(testing::FirstDifference(testing::RoundTripDump(*original_.document),
                                     testing::RoundTripDump(*read.document)),
            "");
  // The document keeps its password, protected, for its next save.
  const TSecretBytes kept = RevealPassword(read.document->Password);
  // The revealed bytes are compared by pointer and length, since nothing here promises a
  // terminating zero.
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(kept.data()), kept.size()),
            "open sesame");
  // Password prompts are counted apart from messages, so an empty list means that the user saw no
  // error or question.
  EXPECT_TRUE(ui_->asked.empty());
}

TEST_F(EncryptedDocumentTest, PicturesOfAnOpenedDocumentStayOutOfTemporaryFiles) {
  original_ = testing::OpenRtf(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 A {\\pict\\pngblip\\picwgoal567\\pichgoal567 "
      "89504e470d0a1a0a}\\par}");
  ASSERT_TRUE(original_.ok);
  const fs::path path = folder_ / "pictures.cod";
  ASSERT_FALSE(Save(path, "open sesame").empty());
  const fs::path temporary = folder_ / "temp";
  fs::create_directories(temporary);
  // Set after the save, so anything found in the folder later was written by the open.
  SetTempFolder(Utf8ToUtf16(temporary.string()));
  ui_->passwords = {"open sesame"};
  testing::TOpened read = testing::OpenFile(path);
  // Changed back before the assertions: a failing ASSERT leaves the test at once, and the setting
  // would then reach later tests.
  SetTempFolder(u"");
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.document->Shapes.size(), 1u);
  const TDocGraphic& picture = read.document->Shapes[0]->graphic;
  EXPECT_EQ(picture.BackingPath(), "") << "kept in memory only";
  // The 16 hex digits in the RTF make 8 bytes, and they must be available although no file backs
  // them.
  EXPECT_EQ(picture.Bytes()->size(), 8u);
  EXPECT_TRUE(fs::is_empty(temporary)) << "nothing of the document written in clear";
}

TEST_F(EncryptedDocumentTest, WrongPasswordIsReportedAndNeverOpened) {
  const fs::path path = folder_ / "plans.cod";
  ASSERT_FALSE(Save(path, "open sesame").empty());
  const std::string message = UiText(kTxtIncorrectPasswordTryOpeningEncrypted);

  // Differs from the right password only in the case of the last letter.
  ui_->passwords = {"open sesamE"};
  // Declines the offer to try again, so one wrong password ends the open with a single message.
  ui_->answers = {kResultNo};
  testing::TOpened refused = testing::OpenFile(path);
  EXPECT_FALSE(refused.ok);
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_EQ(ui_->asked[0].text, message);
  // The refused password must not stay on the document, where a later save could pick it up.
  EXPECT_TRUE(refused.document->Password.empty());

  // Asked again, the user gives the right one.
  ui_->asked.clear();
  ui_->passwords = {"wrong", "open sesame"};
  ui_->answers = {kResultYes};
  // The first half already used a prompt, so the counter starts afresh. Then "wrong" brings one
  // message, the answer Yes brings the second prompt, and "open sesame" opens the file: two
  // prompts, one message.
  ui_->passwordPrompts = 0;
  testing::TOpened read = testing::OpenFile(path);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(ui_->passwordPrompts, 2);
  EXPECT_EQ(ui_->asked.size(), 1u);
}

TEST_F(EncryptedDocumentTest, DamagedOrShortFilesAreRefused) {
  const fs::path path = folder_ / "plans.cod";
  std::string file = Save(path, "pw");
  ASSERT_FALSE(file.empty());
  // One flipped bit in each region: the last byte lies in the check value, kHeader + 5 in the
  // enciphered RTF, and 20 in the header behind its ten plain bytes.
  for (const std::size_t at : {file.size() - 1, kHeader + 5, std::size_t{20}}) {
    std::string damaged = file;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x40);
    testing::WriteFileBytes(path, damaged);
    ui_->passwords = {"pw"};
    ui_->answers = {kResultNo};
    EXPECT_FALSE(testing::OpenFile(path).ok) << "byte " << at;
  }
  // A header that does not check, or a file cut short of header and trailer,
  // is a damaged encrypted document: never its ciphertext opened as text,
  // with or without a password.
  std::vector<std::string> broken = {file.substr(0, 58), file.substr(0, 33)};
  // Flips the lowest bit of each of the ten plain leading bytes in turn, giving ten files of full
  // length besides the two short ones.
  for (std::size_t at = 0; at < 10; ++at) {
    broken.push_back(file);
    broken.back()[at] = static_cast<char>(broken.back()[at] ^ 0x01);
  }
  for (const std::string& damaged : broken) {
    testing::WriteFileBytes(path, damaged);
    // Cleared for each file, so the count of one below belongs to this open alone.
    ui_->asked.clear();
    ui_->passwords = {"pw"};
    testing::TOpened opened = testing::OpenFile(path);
    EXPECT_FALSE(opened.ok) << damaged.size() << " bytes";
    // Stops the test before asked[0] is read from an empty list.
    ASSERT_EQ(ui_->asked.size(), 1u);
    EXPECT_NE(ui_->asked[0].text.find("The file is damaged: the encrypted document's header"),
              std::string::npos)
        << ui_->asked[0].text;
  }
}

TEST_F(EncryptedDocumentTest, SameDocumentSavedTwiceEnciphersDifferently) {
  const std::string first = Save(folder_ / "one.cod", "pw");
  const std::string second = Save(folder_ / "two.cod", "pw");
  // Equal lengths show that the differences below come from the keys and not from the content.
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(first.substr(0, 10), second.substr(0, 10));
  EXPECT_NE(first.substr(10, 32), second.substr(10, 32));  // fresh body keys
  EXPECT_NE(first.substr(kHeader), second.substr(kHeader));
}

TEST_F(EncryptedDocumentTest, CipherBegunAgainKeepsThePassword) {
  // A save retried after a write error begins the document a second time.
  TDocumentCipher cipher(TSecretBytes(Bytes("pw").data(), 2));
  cipher.BeginDocument(nullptr);
  // The first header is dropped and only this one reaches the reader. The body can be deciphered
  // only if it was enciphered under the keys of the second beginning, and if the first did not use
  // up the password.
  const auto header = cipher.BeginDocument(nullptr);
  std::string body = "{\\rtf1 again}";
  cipher.Encipher(reinterpret_cast<std::uint8_t*>(body.data()), body.size());
  TEncryptionManager reader(DocumentHashKey());
  reader.BeginDecryption(header.data(), Bytes("pw"));
  reader.Decrypt(reinterpret_cast<std::uint8_t*>(body.data()), body.size());
  EXPECT_EQ(body, "{\\rtf1 again}");
}

// Goes through SaveEncrypted, because Save would set a password again before writing.
TEST_F(EncryptedDocumentTest, FailedSaveLeavesThePreviousFile) {
  const fs::path path = folder_ / "plans.cod";
  testing::WriteFileBytes(path, "the previous version");
  original_.document->Password.Clear();  // no password: nothing to encipher with
  EXPECT_EQ(SaveEncrypted(path), kWriteFailed);
  EXPECT_EQ(testing::ReadFileBytes(path), "the previous version");
  // The folder holds just the previous file, so the failed save left no partly written file beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace qm
