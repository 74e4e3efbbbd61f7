// A loopback HTTPS site for tests: python3's file server over TLS with a
// certificate made by openssl for 127.0.0.1, which the transfers trust
// through SSL_CERT_FILE (certificates are still checked). It serves the
// folder "www" of its temporary folder, logs each path asked for, and never
// answers a path under "/stall/", as a stalled server would.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm::testing {

class TLoopbackHttpsSite {
 public:
  // Empty when python3 or openssl is missing; the test skips then.
  static std::string MissingTool() {
    for (const char* tool : {"python3", "openssl"})
      if (!HaveCommand(tool)) return tool;
    return {};
  }

  TLoopbackHttpsSite() {
    namespace fs = std::filesystem;
    fs::create_directories(temp_ / "www");
    const bool made = CommandOutput(
        "cd " + temp_.Path().string() +
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1")
                          .has_value();
    if (!made) return;
    WriteFileBytes(temp_ / "server.py", kServer);
    server_ = ::fork();
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server ends with the test, also after a crash
      ::execlp("python3", "python3", (temp_ / "server.py").c_str(), (temp_ / "www").c_str(),
               (temp_ / "port").c_str(), (temp_ / "log").c_str(), nullptr);
      ::_exit(127);
    }
    for (int wait = 0; wait < 600 && !fs::exists(temp_ / "port"); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (fs::exists(temp_ / "port")) port_ = ReadFileBytes(temp_ / "port");
    const char* old = std::getenv("SSL_CERT_FILE");
    hadBundle_ = old != nullptr;
    if (old) oldBundle_ = old;
    ::setenv("SSL_CERT_FILE", (temp_ / "cert.pem").c_str(), 1);
  }
  ~TLoopbackHttpsSite() {
    if (hadBundle_) {
      ::setenv("SSL_CERT_FILE", oldBundle_.c_str(), 1);
    } else {
      ::unsetenv("SSL_CERT_FILE");
    }
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }
  TLoopbackHttpsSite(const TLoopbackHttpsSite&) = delete;
  TLoopbackHttpsSite& operator=(const TLoopbackHttpsSite&) = delete;

  bool Running() const { return !port_.empty(); }
  // "127.0.0.1:port".
  std::string Host() const { return "127.0.0.1:" + port_; }
  std::string Address(const std::string& scheme = "https") const {
    return scheme + "://" + Host();
  }
  // The folder the site serves.
  std::filesystem::path Files() const { return temp_ / "www"; }
  // The paths asked for, one a line.
  std::string Log() const {
    return std::filesystem::exists(temp_ / "log") ? ReadFileBytes(temp_ / "log") : std::string();
  }

 private:
  static constexpr const char* kServer = R"(
import http.server, ssl, sys, os, functools, time
root, portFile, log = sys.argv[1], sys.argv[2], open(sys.argv[3], "a", buffering=1)
class H(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        log.write(self.path + "\n")
        if self.path.startswith("/stall/"):
            time.sleep(600)
            return
        super().do_GET()
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(H, directory=root))
s.daemon_threads = True
c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
c.load_cert_chain(os.path.join(root, "..", "cert.pem"), os.path.join(root, "..", "key.pem"))
s.socket = c.wrap_socket(s.socket, server_side=True)
open(portFile + ".tmp", "w").write(str(s.server_address[1]))
os.rename(portFile + ".tmp", portFile)
s.serve_forever()
)";

  TTempFolder temp_{"qm-site-"};
  pid_t server_ = -1;
  std::string port_;
  std::string oldBundle_;
  bool hadBundle_ = false;
};

}  // namespace qm::testing
