// Spellchecker modules fetched from a loopback https server (a throwaway CA
// made by openssl) and installed into a spellcheck folder, the installer's
// refusals and roll-back, and the word forms of the overused-words check.
#include "language/SpellcheckerDownload.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/Files.h"
#include "core/OverusedWords.h"
#include "core/containers/ZipWriter.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "language/LanguageIds.h"
#include "language/SpellServices.h"
#include "language/SpellcheckFolder.h"
#include "language/SpellcheckManager.h"
#include "language/WordForms.h"
#include "support/ExternalTools.h"
#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The module builder of the source tree, found from the test program in
// build/tests.
fs::path ModuleScript() {
  // With the error code overload a failed read gives an empty path instead of throwing. The loop
  // then does not run and the result is empty.
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  // The search climbs one folder at a time and takes the nearest match. It stops before the root
  // folder, which is not looked into.
  for (fs::path folder = program.parent_path(); !folder.empty() && folder != folder.root_path();
       folder = folder.parent_path()) {
    if (fs::exists(folder / "scripts/make-spell-modules")) return folder / "scripts/make-spell-modules";
  }
  // MakeModules takes the empty path as a sign to build no modules.
  return {};
}

// Every file below the folder with its bytes.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
  // Keys are paths relative to the folder, so two snapshots can be compared with == to show added,
  // removed and changed files at once. A missing folder gives an empty map.
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    // Folders themselves are not recorded, so an empty subfolder does not show in a comparison.
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = testing::ReadFileBytes(entry.path());
  }
  return files;
}

// The parentheses make the redirection cover a whole chain of commands joined by &&, not just the
// last one.
bool RunQuiet(const std::string& command) {
  return testing::CommandOutput("(" + command + ") >/dev/null 2>&1").has_value();
}

// A ZIP of stored members under their names as given, "../x" included.
void MakeZip(const fs::path& target, const std::vector<std::pair<std::string, std::string>>& members) {
  std::string bytes;
  TZipWriter zip([&bytes](std::string_view chunk) {
    bytes.append(chunk);
    return true;
  });
  // Stored members keep their bytes unpacked in the archive. The test that damages a member relies
  // on this to find its text.
  zip.store = true;
  // A failed assertion here leaves only this helper, not the test that called it.
  for (const auto& [name, data] : members) ASSERT_TRUE(zip.AddData(Utf8ToUtf16(name), data, 0));
  // The ZIP directory is written by Finish, so the bytes are complete only after it and may not be
  // saved earlier.
  ASSERT_TRUE(zip.Finish());
  testing::WriteFileBytes(target, bytes);
}

// Each test starts with a folder that already holds a user dictionary, so an install that
// overwrites or clears the folder shows up in the comparison of contents.
class SpellcheckModuleInstallTest : public testing::TWithFreshProgramState,
                                    public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    testing::WriteFileBytes(folder_ / "My Dictionary 1.tlx", "mine\r\n");
  }
  std::u16string Folder() const { return Utf8ToUtf16(folder_.string()) + u"/"; }

  testing::TTempFolder temp_{"qm-spellmod-"};
  // This is built from temp_, so it must stay declared after it.
  fs::path folder_ = temp_ / "spell";
};

// The refused archives begin with an ordinary German.asc. The unchanged folder therefore shows
// that one bad name keeps out the good members too, and that none of them is left behind.
TEST_F(SpellcheckModuleInstallTest, OnlyPlainNamesInstallAndNothingIsOverwritten) {
  struct TCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> members;
    bool installed;
  };
  // In the last case the install succeeds although a member's name is taken: English.asc is
  // written, and the user's dictionary keeps "mine" instead of getting "theirs".
  const TCase cases[] = {
      {"a step out of the folder", {{"German.asc", "x"}, {"../x", "x"}}, false},
      {"a subfolder", {{"German.asc", "x"}, {"a/b", "x"}}, false},
      {"an absolute name", {{"German.asc", "x"}, {"/abs", "x"}}, false},
      {"an empty name", {{"German.asc", "x"}, {"", "x"}}, false},
      {"no members", {}, false},
      {"a user dictionary of the same name",
       {{"English.asc", "settings"}, {"My Dictionary 1.tlx", "theirs"}},
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = FolderContents(folder_);
    const fs::path archive = temp_ / "module.zip";
    MakeZip(archive, c.members);
    const TModuleInstall install =
        InstallSpellcheckModule(Utf8ToUtf16(archive.string()), Folder());
    EXPECT_EQ(install.installed, c.installed);
    // The failure text is empty exactly when the module was installed, so callers can rely on
    // either one.
    EXPECT_EQ(install.failure.empty(), c.installed);
    auto expected = before;
    if (c.installed) expected["English.asc"] = "settings";
    EXPECT_EQ(FolderContents(folder_), expected);
    // What a case added is removed again, so the next one starts from the same folder.
    for (const auto& [name, bytes] : expected) {
      if (!before.count(name)) fs::remove(folder_ / name);
    }
  }
}

// The first member is intact and the second is damaged, so extraction fails after something may
// have been written. The folder must then equal its earlier snapshot, and the message must name
// the member that failed.
TEST_F(SpellcheckModuleInstallTest, AFailedExtractionTakesBackWhatItWrote) {
  const fs::path archive = temp_ / "module.zip";
  MakeZip(archive, {{"a.asc", "first member"}, {"b.tlx", "SECOND-MEMBER"}});
  // The member's text can be searched for in the archive because MakeZip stores it without
  // compression. Changing one letter keeps all lengths and offsets right, so only the checksum
  // test can notice it.
  std::string bytes = testing::ReadFileBytes(archive);
  bytes[bytes.find("SECOND-MEMBER")] = 'Z';  // its CRC no longer fits
  testing::WriteFileBytes(archive, bytes);
  const auto before = FolderContents(folder_);
  const TModuleInstall install = InstallSpellcheckModule(Utf8ToUtf16(archive.string()), Folder());
  EXPECT_FALSE(install.installed);
  EXPECT_THAT(install.failure, HasSubstr("b.tlx"));
  EXPECT_EQ(FolderContents(folder_), before);

  // The second half covers a file that is no ZIP at all, which is refused before there is any
  // member to extract.
  testing::WriteFileBytes(archive, "not an archive");
  EXPECT_FALSE(InstallSpellcheckModule(Utf8ToUtf16(archive.string()), Folder()).installed);
  EXPECT_EQ(FolderContents(folder_), before);
}

// Serves <root>/<path> over https; "it.zip" is cut short after promising
// more, "fr.zip" redirects to the German module on a plain http server
// beside it, and every request path is logged.
constexpr const char* kHttpsServer = R"(
import http.server, ssl, sys, os, threading
root, portfile, log = sys.argv[1], sys.argv[2], open(sys.argv[5], "a", buffering=1)
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        log.write(self.path + "\n")
        if self.path.endswith("/fr.zip"):
            self.send_response(302)
            self.send_header("Location", "http://%s:%d/download/spellcheck/de_new.zip" % plain.server_address)
            self.end_headers(); return
        path = os.path.join(root, self.path.lstrip("/"))
        if not os.path.isfile(path):
            self.send_error(404); return
        data = open(path, "rb").read()
        cut = self.path.endswith("/it.zip")
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data[:len(data) // 2] if cut else data)
        self.wfile.flush()
        if cut: self.connection.shutdown(2)
plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
threading.Thread(target=plain.serve_forever, daemon=True).start()
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[3], sys.argv[4])
s.socket = context.wrap_socket(s.socket, server_side=True)
open(portfile + ".tmp", "w").write(str(s.server_address[1]))
os.rename(portfile + ".tmp", portfile)
s.serve_forever()
)";

// The site: a throwaway CA and a certificate for 127.0.0.1, the modules,
// and the server, made once for the tests that share it.
class TLoopbackSpellSite {
 public:
  // The order matters: the server loads the certificate and key when it starts, so they must exist
  // by then. The constructor does not report failures; the fixture checks the host and the CA file
  // afterwards.
  TLoopbackSpellSite() {
    MakeCertificates();
    MakeModules();
    StartServer();
  }
  ~TLoopbackSpellSite() {
    // The check matters because server_ is -1 before the fork and after a failed one, and kill
    // with -1 would signal every process the user may signal. Waiting afterwards reaps the child
    // before its folder is deleted.
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }
  // Stays empty when the server did not come up in time, which SetUp turns into a failure.
  const std::string& Host() const { return host_; }
  fs::path CaFile() const { return temp_ / "ca.pem"; }
  // Returns the whole log, so a test compares it before and after a step to see whether the site
  // was asked.
  std::string Log() const { return testing::ReadFileBytes(temp_ / "log"); }

 private:
  void MakeCertificates() {
    const std::string dir = testing::ShellQuoted(temp_.Path().string());
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    RunQuiet("cd " + dir + " && openssl req -x509" + ec +
             " -keyout ca.key -out ca.pem -days 2 -subj /CN=QuilmereTestCA"
             " -addext basicConstraints=critical,CA:TRUE"
             " -addext keyUsage=critical,keyCertSign,cRLSign"
             " && openssl req" + ec + " -keyout server.key -out server.csr -subj /CN=127.0.0.1"
             " && printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > server.ext"
             " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
             " -out server.pem -days 2 -extfile server.ext");
  }

  // de_new: German with a user dictionary the folder has already; it: the
  // same, cut short by the server; da and pl: with a member that is a path;
  // es: none (404).
  void MakeModules() {
    // The server appends the request path to its root, so the folders below "site" must match the
    // path that the download asks for.
    const fs::path site = temp_ / "site/download/spellcheck";
    fs::create_directories(site);
    testing::WriteFileBytes(temp_ / "theirs.tlx", "Fremdwort\r\n");
    // Without the builder the server still starts, and requests for the modules it would have made
    // get a 404.
    if (ModuleScript().empty()) return;
    const std::string command = "python3 " + testing::ShellQuoted(ModuleScript().string()) + " " +
                                testing::ShellQuoted(site.string());
    const std::string theirs = (temp_ / "theirs.tlx").string();
    // Both names are built from the German dictionary in one run, so they have the same content.
    // Only the server's treatment of "it.zip" makes the second one fail.
    RunQuiet(command + " de_new=de_DE it=de_DE --member 'My Dictionary 1.tlx=" + theirs + "'");
    // The modules with a path as a member are built in runs of their own, which keeps that member
    // out of the good module.
    RunQuiet(command + " da=de_DE --member '../x=" + theirs + "'");
    RunQuiet(command + " pl=de_DE --member 'a/b=" + theirs + "'");
  }

  void StartServer() {
    testing::WriteFileBytes(temp_ / "server.py", kHttpsServer);
    const fs::path portFile = temp_ / "port";
    // The child becomes the Python server, while the parent goes on to wait for the port file.
    server_ = ::fork();
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      // These are passed in the order in which the script reads sys.argv: root, port file,
      // certificate, key and log.
      const std::string script = (temp_ / "server.py").string(), root = (temp_ / "site").string(),
                        port = portFile.string(), cert = (temp_ / "server.pem").string(),
                        key = (temp_ / "server.key").string(), log = (temp_ / "log").string();
      ::execlp("python3", "python3", script.c_str(), root.c_str(), port.c_str(), cert.c_str(),
               key.c_str(), log.c_str(), nullptr);
      ::_exit(127);
    }
    // Waits up to 60 seconds, 1200 times 50 ms. The server writes the port under a temporary name
    // and renames it, so once the file exists it is complete and the socket is already bound.
    for (int wait = 0; wait < 1200 && !fs::exists(portFile); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The system picks a free port, so the host is known only now. After a timeout it stays empty.
    if (fs::exists(portFile)) host_ = "127.0.0.1:" + testing::ReadFileBytes(portFile);
  }

  testing::TTempFolder temp_{"qm-spellsite-"};
  pid_t server_ = -1;
  std::string host_;
};

// The tests share one site but each gets its own spellcheck folder, manager, temporary folder and
// scripted interface. SetUp points the program at the loopback server, and only the German module
// there can be installed.
class SpellcheckerDownloadTest : public testing::TWithFreshProgramState, public ::testing::Test {
 protected:
  // The site is static, so it is released here, which stops the server once the last test of the
  // suite is done.
  static void TearDownTestSuite() { site_.reset(); }

  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so the site is not built on a machine that lacks a
    // tool.
    for (const char* tool : {"python3", "openssl"}) {
      if (!testing::HaveCommand(tool)) GTEST_SKIP() << "needs " << tool;
    }
    // The modules are made from this dictionary, so without it there would be nothing to download.
    if (!fs::exists("/usr/share/hunspell/de_DE.dic")) GTEST_SKIP() << "needs hunspell-de-de";
    // Built by the first test that gets this far and reused by the later ones, as making keys and
    // modules and starting the server is slow.
    if (!site_) site_ = std::make_unique<TLoopbackSpellSite>();
    ASSERT_FALSE(site_->Host().empty()) << "the loopback server did not start";
    ASSERT_TRUE(fs::exists(site_->CaFile())) << "openssl made no CA";
    host_ = site_->Host();
    // OpenSSL takes its accepted CAs from this file, so the server's certificate can be verified
    // although no system store knows the throwaway CA.
    setenv("SSL_CERT_FILE", site_->CaFile().c_str(), 1);
    UseHost(host_);

    // With a temporary folder of its own, a test can tell a left-over archive by the folder not
    // being empty.
    fs::create_directories(temp_ / "tmp");
    SetTempFolder(Utf8ToUtf16((temp_ / "tmp").string()) + u"/");
    TSpellServices services;
    // No system dictionaries are offered, so a German spellchecker can come only from the
    // download. This has to be set before the seeding below, which would otherwise name the
    // installed de_DE dictionary.
    services.systemDictionaryFolder = [] { return std::u16string(u"/nonexistent/"); };
    SetSpellServices(std::move(services));
    folder_ = Utf8ToUtf16((temp_ / "spell").string()) + u"/";
    SeedSpellcheckFolder(folder_);
    // This has the name of a member in the German module but other content, so an overwritten user
    // dictionary would be noticed.
    testing::WriteFileBytes(temp_ / "spell/My Dictionary 1.tlx", "Quilmerewort\r\n");
    // Created only after the folder is filled, because LoadSpellcheckers reads what is there at
    // that moment.
    auto manager = std::make_unique<TSpellcheckManager>(folder_);
    manager->LoadSpellcheckers();
    SetSpellcheckManager(std::move(manager));
    SetSpellcheckDownloadServices({.relayoutAllDocs = [this] { ++relayouts_; }});
  }
  // Runs after a skipped SetUp too, so each step must also work when nothing was set.
  void TearDown() override {
    unsetenv("SSL_CERT_FILE");
    SetSpellcheckManager(nullptr);
    SetSpellServices({});
    SetTempFolder(u"");
  }

  void UseHost(const std::string& host) {
    SetCurrentSettings(TIniFile::FromBytes("[General]\r\nDownloadHost=" + host + "\r\n"));
  }
  TSpellcheckManager& Manager() { return GetSpellcheckManager(); }
  std::string Log() const { return site_->Log(); }

  static inline std::unique_ptr<TLoopbackSpellSite> site_;
  testing::TTempFolder temp_{"qm-spelldl-"};
  testing::TScriptedUserInterfaceScope ui_;
  std::string host_;
  std::u16string folder_;
  int relayouts_ = 0;
};

// A successful download adds three files, leaves no archive behind, lays out the documents once
// and keeps the spellcheckers already in use, so that pointers to them stay valid.
TEST_F(SpellcheckerDownloadTest, AGermanModuleJoinsTheSpellcheckersInUse) {
  TSpellchecker* english = Manager().FindSpellchecker(kLangEnglishUS, true, false);
  ASSERT_NE(english, nullptr);
  // The pair is held by this spellchecker object. It is added before the download to show later
  // that the object was kept, not replaced by a fresh one.
  english->AddChangeAll(u"thta", u"that");
  std::vector<std::string> captions;
  ui_->progressStart = [&](const std::string& caption, std::int64_t) { captions.push_back(caption); };
  const auto settingsBefore = FolderContents(temp_ / "spell");

  // DownloadSpellchecker takes no language; it works from the one noted as missing, so this call
  // must come first.
  Manager().NoteMissingLanguage(1031);
  ASSERT_TRUE(DownloadSpellchecker(true)) << (ui_->asked.empty() ? "" : ui_->asked.back().text);

  const auto after = FolderContents(temp_ / "spell");
  for (const char* file : {"German.asc", "de_DE.dic", "de_DE.aff"}) EXPECT_TRUE(after.count(file)) << file;
  EXPECT_EQ(after.at("My Dictionary 1.tlx"), settingsBefore.at("My Dictionary 1.tlx"));
  // Exactly three files more means that the module's user dictionary was neither written over the
  // old one nor saved under another name.
  EXPECT_EQ(after.size(), settingsBefore.size() + 3);
  EXPECT_TRUE(fs::is_empty(temp_ / "tmp")) << "the downloaded archive is left behind";
  EXPECT_EQ(relayouts_, 1);
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_THAT(captions[0], HasSubstr("Downloading spellchecker for language"));

  // The English spellchecker in use stays, with its Change All pair.
  const auto& list = Manager().Spellcheckers();
  // The comparison is by address: a reloaded list could hold an equal English spellchecker, but
  // not this one.
  EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                          [&](const auto& held) { return held.get() == english; }));
  EXPECT_EQ(english->CheckWord(u"thta", false, nullptr, kLangEnglishUS), kSpellChangeAll);

  TSpellchecker* german = Manager().FindSpellchecker(1031, true, false);
  ASSERT_NE(german, nullptr);
  EXPECT_TRUE(german->UsesEngine());
  // Words with ß and umlauts also show that the text is converted properly between UTF-16 and the
  // dictionary.
  for (const char16_t* word : {u"Fahrrad", u"Straße", u"Häuser"})
    EXPECT_EQ(german->CheckWord(word, false, nullptr, 1031), kSpellCorrect) << Utf16ToUtf8(word);
  for (const char16_t* word : {u"Farrad", u"Strasse", u"Heuser"})
    EXPECT_EQ(german->CheckWord(word, false, nullptr, 1031), kSpellMisspelt) << Utf16ToUtf8(word);
  // An automatic download that succeeds asks nothing and reports nothing.
  EXPECT_TRUE(ui_->asked.empty());
}

// Each failure must leave both folders as they were and give exactly one message. The cases cover
// the transfer, the content of the archive and the host setting.
TEST_F(SpellcheckerDownloadTest, FailedDownloadsAndUnsafeModulesInstallNothingAndSaySo) {
  struct TCase {
    const char* what;
    std::int32_t language;
    std::string host;  // empty: the server's
    const char* report;
  };
  // The language picks the module on the site, such as 1040 for the one cut short and 1036 for the
  // redirect. The last two cases fail because of the host, before any download starts. The single
  // space is a host value of its own here, as an empty one stands for the server's.
  const TCase cases[] = {
      {"404", 1034, "", "The download failed"},
      {"a body cut short", 1040, "", "The download failed"},
      {"a redirect to http", 1036, "", "The download failed"},
      {"a member '../x'", 1030, "", "not a plain file name"},
      {"a member 'a/b'", 1045, "", "not a plain file name"},
      {"an http: host", 1031, "http://" + host_, "No spellchecker is installed for language"},
      {"no host", 1031, " ", "No spellchecker is installed for language"},
  };
  const auto before = FolderContents(temp_ / "spell");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for each case, so a host from an earlier case does not carry over.
    UseHost(c.host.empty() ? host_ : c.host);
    const std::string logBefore = Log();
    // Cleared so that the count below covers only this case's messages.
    ui_->asked.clear();
    Manager().ForgetMissingLanguage(c.language);  // offered once already by an earlier case
    Manager().NoteMissingLanguage(c.language);
    EXPECT_FALSE(DownloadSpellchecker(true));
    EXPECT_EQ(FolderContents(temp_ / "spell"), before);
    EXPECT_TRUE(fs::is_empty(temp_ / "tmp"));
    ASSERT_EQ(ui_->asked.size(), 1u);
    EXPECT_THAT(ui_->asked[0].text, HasSubstr(c.report));
    // With an unusable host the server must not see a single request. The other cases do reach it,
    // so their log may grow.
    if (!c.host.empty()) {
      EXPECT_EQ(Log(), logBefore) << "the site was asked";
    }
  }
  EXPECT_EQ(relayouts_, 0);
}

// Without the automatic flag the user decides first: after a "no" the site's log is unchanged, so
// nothing is fetched before consent. A later offer for the same language can still succeed.
TEST_F(SpellcheckerDownloadTest, AskedFirstUnlessAutomatic) {
  Manager().NoteMissingLanguage(1031);
  // The scripted interface takes its reply from this list, so it must be filled before the
  // question comes up.
  ui_->answers = {kResultNo};
  const std::string logBefore = Log();
  EXPECT_FALSE(DownloadSpellchecker(false));
  ASSERT_EQ(ui_->asked.size(), 1u);
  EXPECT_THAT(ui_->asked[0].text, HasSubstr("Would you like to download and install it now?"));
  EXPECT_EQ(Log(), logBefore);
  // The thesaurus' offer puts the language back and asks again.
  ui_->answers = {kResultYes};
  OfferSpellcheckerDownload(1031);
  // The module was fetched and loaded within the offer itself, so the lookup needs no further
  // step.
  EXPECT_NE(Manager().FindSpellchecker(1031, false, false), nullptr);
}

// ---- Word forms ----

TEST(WordFormsTest, EnglishEndingsAndPrefixesGiveBaseForms) {
  struct TCase {
    const char16_t* word;
    std::int32_t language;
    std::vector<std::u16string> present;
    std::vector<std::u16string> absent;
  };
  // Forms are candidates, not checked words: "wolves" gives both "wolf" and "wolfe". They are
  // lower case, so "Studies" itself is absent, and "running" does not give "run" because forms
  // shorter than four letters are left out, while "stop" just fits.
  const TCase cases[] = {
      {u"stopping", 1033, {u"stopping", u"stop"}, {}},
      {u"wolves", 1033, {u"wolf", u"wolfe"}, {}},
      {u"running", 1033, {u"running"}, {u"run"}},
      {u"Studies", 1033, {u"studies", u"study"}, {u"Studies"}},
      {u"abolition", 1033, {u"abolish"}, {}},
      {u"firemen", 1033, {u"fireman"}, {}},
      {u"unhappiness", 1033, {u"happiness"}, {}},
      {u"maisons", 1036, {u"maison"}, {}},
      {u"stopping", 1036, {u"stopping"}, {u"stop"}},  // French: only a plural "s"
      {u"stopping", 1031, {u"stopping"}, {u"stop"}},  // other languages: the word alone
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.word));
    std::vector<std::u16string> list;
    // Forms are added to the caller's list, so each case starts with an empty one.
    AddWordForms(c.word, c.language, list);
    for (const std::u16string& form : c.present) EXPECT_THAT(list, ::testing::Contains(form));
    for (const std::u16string& form : c.absent)
      EXPECT_THAT(list, ::testing::Not(::testing::Contains(form)));
    EXPECT_TRUE(std::none_of(list.begin(), list.end(),
                             [](const std::u16string& form) { return form.size() < 4; }));
    // Sorting a copy brings equal forms together, since std::unique finds only neighbours. It
    // returns the end when there was no duplicate.
    std::vector<std::u16string> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "a form twice";
  }
}

// Two words match when their lists of forms share an entry or a user group joins them. "studies"
// and "studied" meet in "study" although neither is the base of the other.
TEST(WordFormsTest, WordsAreFormsWhenTheirFormsMeet) {
  TOverusedWordsLangData data(1033);
  data.userGroups = {u"go,went,gone"};
  // The index is built from userGroups, so it must come after the group is set and before the
  // first comparison.
  data.BuildIndex();
  // The table keeps pointers to these strings, so they need to outlive it. A null pointer in the
  // table means that no spelling is given and case is not compared.
  const std::u16string bill = u"Bill", bills = u"bills";
  struct TCase {
    const char16_t* first;
    const char16_t* second;
    const std::u16string* firstSpelling;
    const std::u16string* secondSpelling;
    bool forms;
  };
  const TCase cases[] = {
      {u"stopping", u"stop", nullptr, nullptr, true},
      {u"wolves", u"wolf", nullptr, nullptr, true},
      {u"studies", u"studied", nullptr, nullptr, true},
      {u"stop", u"table", nullptr, nullptr, false},
      {u"went", u"gone", nullptr, nullptr, true},  // the user's group
      {u"Bill", u"bills", &bill, &bills, false},   // a name and a plural differ in case class
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.first) + " / " + Utf16ToUtf8(c.second));
    EXPECT_EQ(WordsAreForms(c.first, c.second, 1033, data, c.firstSpelling, c.secondSpelling),
              c.forms);
  }
}

}  // namespace
}  // namespace qm
