// OLE compound files over libgsf's reader and writer.
#include "platform/base/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <cstring>

namespace qm::platform {
namespace {

constexpr std::uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Owns one reference of a GObject.
template <typename T>
class TGObject {
 public:
  explicit TGObject(T* object = nullptr) : object_(object) {}
  ~TGObject() {
    if (object_) g_object_unref(object_);
  }
  TGObject(const TGObject&) = delete;
  TGObject& operator=(const TGObject&) = delete;
  TGObject(TGObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_;
};

void Ignore(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void InitOnce() {
  static const bool done = [] {
    gsf_init();
    // Damaged files are expected input: their complaints are not ours to print.
    for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:utils"}) {
      g_log_set_handler(
          domain,
          static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
          Ignore, nullptr);
    }
    return true;
  }();
  (void)done;
}

class TGsfStream final : public ICompoundStream {
 public:
  explicit TGsfStream(GsfInput* input) : input_(input) {}

  std::int64_t Size() const override { return gsf_input_size(input_.get()); }

  bool ReadAt(std::int64_t offset, void* data, std::size_t size) override {
    const std::int64_t total = Size();
    if (offset < 0 || offset > total || static_cast<std::uint64_t>(total - offset) < size)
      return false;
    if (size == 0) return true;
    // gsf_input_seek answers TRUE when it fails.
    if (gsf_input_seek(input_.get(), offset, G_SEEK_SET)) return false;
    return gsf_input_read(input_.get(), size, static_cast<guint8*>(data)) != nullptr;
  }

 private:
  TGObject<GsfInput> input_;
};

class TGsfStorage final : public ICompoundStorage {
 public:
  TGsfStorage(TGObject<GsfInput> source, TGObject<GsfInfile> root, std::vector<std::uint8_t> bytes)
      : bytes_(std::move(bytes)), source_(std::move(source)), root_(std::move(root)) {}

  std::unique_ptr<ICompoundStream> OpenStream(std::string_view name) override {
    const int count = gsf_infile_num_children(root_.get());
    for (int i = 0; i < count; ++i) {
      const char* childName = gsf_infile_name_by_index(root_.get(), i);
      if (!childName || !SameNameIgnoringAsciiCase(childName, name)) continue;
      GsfInput* child = gsf_infile_child_by_index(root_.get(), i);
      if (!child) return nullptr;
      // A storage of that name is no stream.
      if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
        g_object_unref(child);
        return nullptr;
      }
      return std::make_unique<TGsfStream>(child);
    }
    return nullptr;
  }

 private:
  // The memory source reads from these bytes; declared first, freed last.
  std::vector<std::uint8_t> bytes_;
  TGObject<GsfInput> source_;
  TGObject<GsfInfile> root_;
};

std::unique_ptr<ICompoundStorage> OpenOn(TGObject<GsfInput> source,
                                         std::vector<std::uint8_t> bytes) {
  if (!source) return nullptr;
  GError* error = nullptr;
  TGObject<GsfInfile> root(gsf_infile_msole_new(source.get(), &error));
  if (error) g_error_free(error);
  if (!root) return nullptr;
  return std::make_unique<TGsfStorage>(std::move(source), std::move(root), std::move(bytes));
}

}  // namespace

bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool StartsLikeCompoundFile(std::string_view head) {
  return head.size() >= sizeof kSignature &&
         std::memcmp(head.data(), kSignature, sizeof kSignature) == 0;
}

std::unique_ptr<ICompoundStorage> OpenCompoundFile(const std::string& path) {
  InitOnce();
  GError* error = nullptr;
  TGObject<GsfInput> source(gsf_input_stdio_new(path.c_str(), &error));
  if (error) g_error_free(error);
  return OpenOn(std::move(source), {});
}

std::unique_ptr<ICompoundStorage> OpenCompoundMemory(std::span<const std::uint8_t> bytes) {
  InitOnce();
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  if (copy.empty()) return nullptr;
  TGObject<GsfInput> source(
      gsf_input_memory_new(copy.data(), static_cast<gsf_off_t>(copy.size()), FALSE));
  return OpenOn(std::move(source), std::move(copy));
}

std::optional<std::string> BuildCompoundFile(
    const std::vector<std::pair<std::string, std::string>>& streams) {
  InitOnce();
  TGObject<GsfOutput> sink(gsf_output_memory_new());
  {
    TGObject<GsfOutfile> root(gsf_outfile_msole_new(sink.get()));
    if (!root) return std::nullopt;
    for (const auto& [name, bytes] : streams) {
      TGObject<GsfOutput> child(gsf_outfile_new_child(root.get(), name.c_str(), FALSE));
      if (!child ||
          !gsf_output_write(child.get(), bytes.size(),
                            reinterpret_cast<const guint8*>(bytes.data())) ||
          !gsf_output_close(child.get())) {
        return std::nullopt;
      }
    }
    if (!gsf_output_close(GSF_OUTPUT(root.get()))) return std::nullopt;
  }
  auto* memory = GSF_OUTPUT_MEMORY(sink.get());
  const guint8* data = gsf_output_memory_get_bytes(memory);
  const gsf_off_t size = gsf_output_size(sink.get());
  if (!data || size < 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace qm::platform
