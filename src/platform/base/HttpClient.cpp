// HTTP transfers over libcurl's multi interface, so that the caller pulls
// the body chunk by chunk as from a file.
#include "platform/base/HttpClient.h"

// The calls go through pointers taken from the library at run time, which
// the header's checking macros cannot wrap.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/base/AsciiText.h"
#include "platform/base/SharedLibrary.h"

namespace qm::platform {
namespace {

// Above this much unread body the transfer pauses until the caller reads.
constexpr std::size_t kMaxBuffered = 1 << 20;
constexpr long kConnectTimeoutSeconds = 30;
// A transfer that moves less than a byte a second for this long has stalled.
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 10;

#define QM_CURL_FUNCTIONS(F) \
  F(curl_easy_cleanup)       \
  F(curl_easy_init)          \
  F(curl_easy_pause)         \
  F(curl_easy_setopt)        \
  F(curl_easy_strerror)      \
  F(curl_global_init)        \
  F(curl_multi_add_handle)   \
  F(curl_multi_cleanup)      \
  F(curl_multi_info_read)    \
  F(curl_multi_init)         \
  F(curl_multi_perform)      \
  F(curl_multi_poll)         \
  F(curl_multi_remove_handle)

struct TCurl;
bool SetUpCurl(const TCurl& curl);

// libcurl, loaded and set up by the first transfer of the process.
QM_LIBRARY_API(TCurl, Curl, "libcurl.so.4", QM_CURL_FUNCTIONS, SetUpCurl)

bool SetUpCurl(const TCurl& curl) { return curl.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }

std::int64_t ParseNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::int64_t value = 0;
  bool any = false;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    if (value > (INT64_MAX - 9) / 10) return -1;
    value = value * 10 + (c - '0');
    any = true;
  }
  return any ? value : -1;
}

}  // namespace

struct THttpConnection::TState {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  std::string buffered;
  std::size_t readAt = 0;
  bool paused = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  bool bodyStarted = false;
  // Of the current response's headers (a redirect starts a new set).
  long status = 0;
  std::int64_t contentLength = -1;
  std::int64_t rangeTotal = -1;
  bool partial = false;
  std::int64_t from = 0;
  std::string error;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& state = *static_cast<TState*>(self);
    const std::string_view line(data, size * count);
    if (StartsWithNoCase(line, "http/")) {
      state.contentLength = -1;
      state.rangeTotal = -1;
      const std::size_t blank = line.find(' ');
      state.status =
          blank == std::string_view::npos ? 0 : static_cast<long>(ParseNumber(line.substr(blank)));
      state.partial = state.status == 206;
    } else if (StartsWithNoCase(line, "content-length:")) {
      state.contentLength = ParseNumber(line.substr(15));
    } else if (StartsWithNoCase(line, "content-range:")) {
      const std::size_t slash = line.find('/');
      if (slash != std::string_view::npos) state.rangeTotal = ParseNumber(line.substr(slash + 1));
    }
    return size * count;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& state = *static_cast<TState*>(self);
    if (state.buffered.size() - state.readAt >= kMaxBuffered) {
      state.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    state.bodyStarted = true;
    state.buffered.append(data, size * count);
    return size * count;
  }

  // Runs the transfer a step: true while it goes on.
  bool Step() {
    int running = 0;
    if (Curl()->curl_multi_perform(multi, &running) != CURLM_OK) {
      done = true;
      result = CURLE_FAILED_INIT;
      return false;
    }
    int queued = 0;
    while (CURLMsg* message = Curl()->curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        done = true;
        result = message->data.result;
      }
    }
    if (done) return false;
    Curl()->curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    return true;
  }
};

THttpConnection::THttpConnection() : state_(std::make_unique<TState>()) {}

THttpConnection::~THttpConnection() { Close(); }

void THttpConnection::Close() {
  if (state_->easy) {
    Curl()->curl_multi_remove_handle(state_->multi, state_->easy);
    Curl()->curl_easy_cleanup(state_->easy);
  }
  if (state_->multi) Curl()->curl_multi_cleanup(state_->multi);
  state_ = std::make_unique<TState>();
}

bool THttpConnection::Open(const std::string& url, std::int64_t from,
                           const std::string& userAgent) {
  Close();
  TState& s = *state_;
  s.from = from;
  if (!Curl()) {
    s.error = Curl().Error().empty() ? "libcurl could not be set up" : Curl().Error();
    return false;
  }
  s.multi = Curl()->curl_multi_init();
  s.easy = Curl()->curl_easy_init();
  if (!s.multi || !s.easy) {
    s.error = "cannot start a transfer";
    return false;
  }
  CURL* e = s.easy;
  Curl()->curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  Curl()->curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A transfer that starts secure stays secure: a redirect to plain http
  // would undo the certificate check of the first host.
  const bool secure = url.rfind("https:", 0) == 0;
  Curl()->curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  Curl()->curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  Curl()->curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  Curl()->curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  Curl()->curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // The CA bundle named the way OpenSSL's own tools take it.
  if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle && *bundle)
    Curl()->curl_easy_setopt(e, CURLOPT_CAINFO, bundle);
  Curl()->curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent.c_str());
  Curl()->curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  if (timeLimit_ > 0) Curl()->curl_easy_setopt(e, CURLOPT_TIMEOUT, timeLimit_);
  Curl()->curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  Curl()->curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  Curl()->curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  Curl()->curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  Curl()->curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s.errorBuffer);
  Curl()->curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &TState::OnHeader);
  Curl()->curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
  Curl()->curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TState::OnBody);
  Curl()->curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
  // A plain range request: a server that ignores it sends the whole file,
  // which the caller then takes from the start.
  const std::string range = std::to_string(from) + "-";
  if (from > 0) Curl()->curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());
  Curl()->curl_multi_add_handle(s.multi, e);
  while (!s.bodyStarted && s.Step()) {
  }
  if (s.done && s.result != CURLE_OK && !s.bodyStarted) {
    s.error = s.errorBuffer[0] ? s.errorBuffer : Curl()->curl_easy_strerror(s.result);
    return false;
  }
  return true;
}

std::int64_t THttpConnection::TotalSize() const {
  const TState& s = *state_;
  if (s.partial) return s.rangeTotal;
  return s.contentLength;
}

std::int64_t THttpConnection::StartOffset() const { return state_->partial ? state_->from : 0; }

std::int64_t THttpConnection::Read(char* buffer, std::size_t size) {
  TState& s = *state_;
  if (!s.easy) return -1;
  while (s.readAt == s.buffered.size()) {
    s.buffered.clear();
    s.readAt = 0;
    if (s.paused) {
      s.paused = false;
      Curl()->curl_easy_pause(s.easy, CURLPAUSE_CONT);
    }
    if (s.done) {
      if (s.result == CURLE_OK) return 0;
      s.error = s.errorBuffer[0] ? s.errorBuffer : Curl()->curl_easy_strerror(s.result);
      return -1;
    }
    s.Step();
  }
  const std::size_t count = std::min(size, s.buffered.size() - s.readAt);
  std::memcpy(buffer, s.buffered.data() + s.readAt, count);
  s.readAt += count;
  return static_cast<std::int64_t>(count);
}

const std::string& THttpConnection::Error() const { return state_->error; }

}  // namespace qm::platform
