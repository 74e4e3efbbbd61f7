// Pictures that pasted HTML names by address: addresses read against the
// page's source, files beside the page and no others, and downloads from a loopback
// server within their caps on size and time, received into temporary files
// that do not stay behind.
#include "formats/html/HtmlPictureFetch.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/HttpDownload.h"
#include "core/pictures/Bitmap.h"
#include "core/pictures/Png.h"
#include "core/text/Unicode.h"
#include "formats/html/HtmlTestSupport.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

// Checks how a picture's address in HTML becomes picture bytes or is refused. Addresses are first
// joined to the page's address as plain text. Local files are then tried through a whole HTML
// import, where an inserted picture shows up as a shape in the document. Downloads run against a
// Python server started as a child process for the fixture, first by direct fetches and then
// through an import. The import tests share the program-wide picture loader, so it must be
// installed before the HTML is opened and cleared afterwards.
TEST(HtmlPictureFetch, ReadsAddressesAgainstThePageTheyCameFrom) {
  struct TCase {
    std::u16string_view base;
    std::u16string_view address;
    std::u16string_view expected;
  };
  // The base is cut at its last slash before the query, so "?x=/y" does not add a folder. Parent
  // steps stay in the text: "../p.png" gives "/a/../p.png". An address starting with "//" takes
  // over just the scheme, and a scheme is recognised in capitals too.
  const TCase cases[] = {
      {u"http://h.org/a/b/page.html?x=/y", u"p.png", u"http://h.org/a/b/p.png"},
      {u"http://h.org/a/page.html", u"../p.png", u"http://h.org/a/../p.png"},
      {u"http://h.org/a/page.html", u"/p.png", u"http://h.org/p.png"},
      {u"https://h.org", u"p.png", u"https://h.org/p.png"},
      {u"https://h.org/a/", u"//other.org/p.png", u"https://other.org/p.png"},
      {u"file:///home/u/page.html", u"page_files/p.png", u"file:///home/u/page_files/p.png"},
      {u"file:///home/u/page.html", u"/tmp/p.png", u"file:///tmp/p.png"},
      {u"http://h.org/page.html", u"HTTPS://x.org/p.png", u"HTTPS://x.org/p.png"},
      {u"http://h.org/page.html", u"data:image/png;base64,AA", u"data:image/png;base64,AA"},
      {u"", u"p.png", u"p.png"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Utf16ToUtf8(ResolveHtmlAddress(c.base, c.address)), Utf16ToUtf8(c.expected))
        << Utf16ToUtf8(c.base) << " + " << Utf16ToUtf8(c.address);
  }
}

std::string PngBytes() {
  TBitmap bitmap;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_TRUE(bitmap.Create(3, 2, 24));
  const std::vector<std::uint8_t> png = SavePng(bitmap);
  return {png.begin(), png.end()};
}

// The loader of the program, reset when the test ends so that other tests
// fetch nothing.
class THtmlLoaderScope {
 public:
  explicit THtmlLoaderScope(const THtmlPictureFetch& fetch) { InstallHtmlPictureLoader(fetch); }
  // Clears the loader instead of putting back an earlier one, so these scopes must not be nested.
  ~THtmlLoaderScope() { HtmlPictureLoader() = {}; }
  // A copy's destructor would clear the loader while the first scope still needs it.
  THtmlLoaderScope(const THtmlLoaderScope&) = delete;
  THtmlLoaderScope& operator=(const THtmlLoaderScope&) = delete;
};

// A page takes the pictures in or below its own folder and no other file of
// the machine, however the address leads there; a page that is not a local
// file takes none.
TEST(HtmlPictureFetch, PagesTakeOnlyTheLocalPicturesBesideThem) {
  TTempFolder folder("html-local");
  const fs::path site = folder.Path() / "site";
  WriteFileBytes(site / "page files" / "p.png", PngBytes());
  WriteFileBytes(site / "deep" / "q.png", PngBytes());
  WriteFileBytes(site / "notes.txt", "not a picture");
  // A valid picture, so a refusal must come from where it lies and not from its content.
  WriteFileBytes(folder.Path() / "outside.png", PngBytes());
  fs::create_symlink(folder.Path() / "outside.png", site / "link.png");
  // Opening a FIFO that has no writer blocks, so a loader that opened it for reading would hang
  // the test.
  ASSERT_EQ(::mkfifo((site / "fifo").c_str(), 0600), 0);
  // The page itself is not written to disk; its address alone decides which folder counts as its
  // own.
  const std::string page = FileUrlOfPath((site / "page.html").string());
  const std::string inside = (site / "page files" / "p.png").string();
  const std::string outside = (folder.Path() / "outside.png").string();
  THtmlPictureFetch localOnly;
  localOnly.downloads = false;
  const THtmlLoaderScope loader(localOnly);
  struct TCase {
    std::string pageAddress;
    std::string source;
    bool inserted;
  };
  // The refused paths reach a real picture by different routes. For example,
  // "deep/../../outside.png" steps from site/deep up to site, then up to the temporary folder,
  // where outside.png exists. With "%2F" the slashes appear only once the escapes are decoded. The
  // last two rows name the same file that is accepted above, so the page's address alone makes the
  // difference.
  const TCase cases[] = {
      {page, "page%20files/p.png", true},  // beside the page, escaped
      {page, "deep/q.png", true},
      {page, FileUrlOfPath(inside), true},
      {page, inside, true},
      {page, "../outside.png", false},
      {page, "deep/../../outside.png", false},
      {page, "page%20files/..%2F..%2Foutside.png", false},
      {page, outside, false},
      {page, FileUrlOfPath(outside), false},
      {page, "link.png", false},  // a link that leads out of the folder
      {page, "fifo", false},
      {page, "/dev/zero", false},
      {page, "/proc/self/environ", false},
      {page, "file://elsewhere" + inside, false},  // another machine's file
      {page, "notes.txt", false},                  // no picture
      {page, "missing.png", false},
      {page, "http://127.0.0.1:9/p.png", false},  // downloads are not allowed here
      {"", inside, false},                        // pasted from nowhere known
      {"http://h.org/page.html", FileUrlOfPath(inside), false},
  };
  for (const TCase& c : cases) {
    InstallHtml();
    const std::string block =
        FrameBareHtml("<p>a<img src=\"" + c.source + "\">b</p>", c.pageAddress);
    TOpened opened = OpenBytes(block, kFormatHTML);
    ASSERT_TRUE(opened.ok) << c.source;
    // A refused picture does not fail the import: the document still opens and just has no shape.
    EXPECT_EQ(opened.document->Shapes.size(), c.inserted ? 1u : 0u)
        << c.pageAddress << " names " << c.source;
  }
}

// Paths: /p.png a picture; /big a picture padded beyond 64 KiB without a
// length; /slow a picture after five seconds.
constexpr const char* kServer = R"(
import http.server, sys, time
png = open(sys.argv[2], "rb").read()
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        if self.path == "/slow": time.sleep(5)
        data = png + (b"\0" * 70000 if self.path == "/big" else b"")
        self.send_response(200 if self.path in ("/p.png", "/big", "/slow") else 404)
        if self.path != "/big": self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
open(sys.argv[1] + ".tmp", "w").write(str(s.server_address[1]))
import os; os.rename(sys.argv[1] + ".tmp", sys.argv[1])
s.serve_forever()
)";

class HtmlPictureDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp leaves out the test body but still runs TearDown, with server_ at -1.
    if (!HaveCommand("python3")) GTEST_SKIP() << "needs python3 for the loopback server";
    WriteFileBytes(temp_.Path() / "server.py", kServer);
    WriteFileBytes(temp_.Path() / "p.png", PngBytes());
    // Must exist before the test ends, since fs::is_empty throws for a missing path.
    fs::create_directories(temp_.Path() / "received");
    const fs::path portFile = temp_.Path() / "port";
    server_ = ::fork();
    // The child asks for SIGTERM when its parent dies, so a crashed test leaves no server running.
    // If python3 cannot be started, _exit ends the child without running the test program's exit
    // handlers, and the port file does not appear.
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const std::string script = (temp_.Path() / "server.py").string();
      const std::string port = portFile.string();
      const std::string png = (temp_.Path() / "p.png").string();
      ::execlp("python3", "python3", script.c_str(), port.c_str(), png.c_str(), nullptr);
      ::_exit(127);
    }
    // Waits up to 1200 times 50 ms, which is one minute. The server is already listening when it
    // writes the port, and it renames the finished file into place, so once the file exists the
    // number in it is complete.
    for (int wait = 0; wait < 1200 && !fs::exists(portFile); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(portFile)) << "the loopback server did not start";
    address_ = u"http://127.0.0.1:" + Utf8ToUtf16(ReadFileBytes(portFile));
  }
  void TearDown() override {
    // The guard matters after a skip or a failed fork: kill with -1 would signal every process
    // this user may signal. Waiting afterwards reaps the child.
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }

  TTempFolder temp_{"html-download"};
  pid_t server_ = -1;
  std::u16string address_;
};

TEST_F(HtmlPictureDownload, DownloadsWithinTheCapsAndLeavesNoFileBehind) {
  TFormatServices services;
  services.settings = [] {
    TFormatSettings settings;
    settings.loadSaveFlags = kLoadSaveDownloadImages;
    return settings;
  };
  services.downloadFile = DownloadAddressOnWorker;
  services.webPictureCaps = {.maxBytes = 65536, .pictureSeconds = 1, .passSeconds = 60};
  // Must stay alive for the rest of the test, because the downloads take their settings and caps
  // from these services.
  const TFormatServicesScope scope(std::move(services));
  const THtmlPictureFetch fetch{.maxBytes = 65536,
                                .downloads = true,
                                .tempFolder = Utf8ToUtf16((temp_.Path() / "received").string())};
  EXPECT_EQ(FetchHtmlPicture(u"", address_ + u"/p.png", fetch).size(), PngBytes().size());
  // The server answers after five seconds and the cap is one, so finishing in under four shows
  // that the cap ended the wait and not the reply.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(FetchHtmlPicture(u"", address_ + u"/slow", fetch).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  // The reply carries more than 70000 bytes against a cap of 65536 and announces no length, so the
  // excess shows only while receiving.
  EXPECT_TRUE(FetchHtmlPicture(u"", address_ + u"/big", fetch).empty());
  // The 404 reply has a valid picture as its body, so the empty result must come from the status.
  EXPECT_TRUE(FetchHtmlPicture(u"", address_ + u"/missing", fetch).empty());
  EXPECT_TRUE(FetchHtmlPicture(u"", address_ + u"/p.png extra", fetch).empty());
  // Checked after a success, a timeout, an oversized reply and a 404, so it covers partly received
  // files as well.
  EXPECT_TRUE(fs::is_empty(temp_.Path() / "received"));

  // Pasted with the page's own address, a relative source is downloaded.
  const THtmlLoaderScope loader(fetch);
  InstallHtml();
  // The sources resolve to /p.png and /slow on the server. The second runs into the one-second cap
  // again, which leaves one shape and an import that still succeeds.
  const std::string block = FrameBareHtml("<p><img src=\"p.png\"><img src=\"slow\"></p>",
                                          Utf16ToUtf8(address_) + "/page.html");
  TOpened opened = OpenBytes(block, kFormatHTML);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(opened.document->Shapes.size(), 1u);
}

}  // namespace
}  // namespace qm::testing
