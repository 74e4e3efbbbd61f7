// One HTTP or HTTPS transfer over libcurl, read piece by piece: open the
// address (optionally from a byte offset), learn the file's size, then read
// the body in chunks until its end. Certificates are always checked, only
// http and https are spoken (also after a redirect), and the system's proxy
// settings (the usual environment variables) apply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qm::platform {

class THttpConnection {
 public:
  THttpConnection();
  ~THttpConnection();
  THttpConnection(const THttpConnection&) = delete;
  THttpConnection& operator=(const THttpConnection&) = delete;

  // Sends the request (from byte `from` on, when above 0) and waits for the
  // response's headers. False when the host cannot be reached, the address
  // is not http or https, or the server answers with an error status; then
  // Error() says why.
  bool Open(const std::string& url, std::int64_t from, const std::string& userAgent);
  // The whole file's size: the total of a partial answer, else its length;
  // -1 when the server gives none.
  std::int64_t TotalSize() const;
  // Where the body begins in the file: `from` when the server sent the rest,
  // 0 when it sent the whole file.
  std::int64_t StartOffset() const;
  // Reads the next bytes of the body: their count, 0 at its end, -1 when the
  // transfer failed (a broken connection, a body cut short).
  std::int64_t Read(char* buffer, std::size_t size);
  void Close();
  // Ends each later transfer that has not finished within this many seconds
  // in all, connecting included; 0 (the default) sets no limit.
  void SetTimeLimit(long seconds) { timeLimit_ = seconds; }

  const std::string& Error() const;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
  long timeLimit_ = 0;
};

}  // namespace qm::platform
