// OLE compound files over libgsf's reader and writer.
#include "platform/base/CompoundFile.h"

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <cstring>

#include "platform/base/SharedLibrary.h"

namespace qm::platform {
namespace {

// Reads and writes OLE compound files by way of libgsf, whose functions are called through the
// table that Gsf() returns. The two open functions turn a path or a copied block into a libgsf
// input, and OpenOn wraps it in a TGsfStorage, which finds top-level entries by name and hands out
// streams or decoded property sets. In the other direction, EncodePropertySet lays out a property
// stream byte by byte and BuildCompoundFile packs named streams into a container in memory. The
// open and build functions test Gsf() first, because the helpers behind them call through it
// unchecked.
constexpr std::uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// libgsf's functions, with those of GLib's object system it is used
// through; loaded by the first compound file of the process.
#define QM_GSF_FUNCTIONS(F)            \
  F(g_error_free)                      \
  F(g_log_set_handler)                 \
  F(g_object_unref)                    \
  F(g_type_check_instance_is_a)        \
  F(g_value_get_int)                   \
  F(g_value_get_string)                \
  F(gsf_doc_meta_data_foreach)         \
  F(gsf_doc_meta_data_new)             \
  F(gsf_doc_meta_data_read_from_msole) \
  F(gsf_doc_prop_get_val)              \
  F(gsf_infile_child_by_index)         \
  F(gsf_infile_get_type)               \
  F(gsf_infile_msole_new)              \
  F(gsf_infile_name_by_index)          \
  F(gsf_infile_num_children)           \
  F(gsf_init)                          \
  F(gsf_input_memory_new)              \
  F(gsf_input_read)                    \
  F(gsf_input_seek)                    \
  F(gsf_input_size)                    \
  F(gsf_input_stdio_new)               \
  F(gsf_outfile_msole_new)             \
  F(gsf_outfile_new_child)             \
  F(gsf_output_close)                  \
  F(gsf_output_memory_get_bytes)       \
  F(gsf_output_memory_new)             \
  F(gsf_output_size)                   \
  F(gsf_output_write)

// Has the signature of a GLib log handler and drops the message; SetUpGsf installs it.
void Ignore(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Declared ahead because the line that creates TGsf names SetUpGsf, while the body of SetUpGsf
// needs the members of TGsf and so has to come after it.
struct TGsf;
bool SetUpGsf(const TGsf& api);

QM_LIBRARY_API(TGsf, Gsf, "libgsf-1.so.114", QM_GSF_FUNCTIONS, SetUpGsf)

bool SetUpGsf(const TGsf& api) {
  // libgsf has to be initialised before its other functions are used.
  api.gsf_init();
  // Damaged files are expected input: their complaints are not ours to print.
  for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:utils"}) {
    // A GLib handler receives just the kinds of message in its mask, so the fatal and recursion
    // flags are added to the level mask; without them such messages would still reach the default
    // handler.
    api.g_log_set_handler(
        domain,
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
        Ignore, nullptr);
  }
  return true;
}

// Owns one reference of a GObject.
template <typename T>
class TGObject {
 public:
  // Takes over a reference the caller already holds and adds none, so the caller must not release
  // it as well. Null is accepted, which lets the result of a failed libgsf call be wrapped first
  // and tested afterwards.
  explicit TGObject(T* object = nullptr) : object_(object) {}
  ~TGObject() {
    if (object_) Gsf()->g_object_unref(object_);
  }
  TGObject(const TGObject&) = delete;
  TGObject& operator=(const TGObject&) = delete;
  // Leaves the other object null, so that its destructor does not release the same reference
  // again.
  TGObject(TGObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_;
};

// Holds its own reference to the libgsf input but not the byte block behind a storage opened from
// memory, which is why it must not outlive that storage.
class TGsfStream final : public ICompoundStream {
 public:
  explicit TGsfStream(GsfInput* input) : input_(input) {}

  std::int64_t Size() const override { return Gsf()->gsf_input_size(input_.get()); }

  bool ReadAt(std::int64_t offset, void* data, std::size_t size) override {
    const std::int64_t total = Size();
    // Checking the offset against the total first keeps the subtraction from going negative, and
    // comparing the remainder avoids an offset + size that could overflow. With a total of 100 and
    // an offset of 90, a size of 10 passes and 11 is refused.
    if (offset < 0 || offset > total || static_cast<std::uint64_t>(total - offset) < size)
      return false;
    if (size == 0) return true;
    // gsf_input_seek answers TRUE when it fails.
    if (Gsf()->gsf_input_seek(input_.get(), offset, G_SEEK_SET)) return false;
    return Gsf()->gsf_input_read(input_.get(), size, static_cast<guint8*>(data)) != nullptr;
  }

 private:
  TGObject<GsfInput> input_;
};

// The container library names the properties it reads; these are the
// names of the ids the document information uses.
struct TPropertyName {
  // The kind is part of the key because ids repeat between the sets: 2 is the title in one and the
  // category in the other.
  TPropertySetKind kind;
  const char* name;
  std::uint32_t id;
};
constexpr TPropertyName kPropertyNames[] = {
    {TPropertySetKind::kSummary, "dc:title", 2},
    {TPropertySetKind::kSummary, "dc:subject", 3},
    {TPropertySetKind::kSummary, "dc:creator", 4},
    {TPropertySetKind::kSummary, "dc:keywords", 5},
    {TPropertySetKind::kSummary, "dc:description", 6},
    {TPropertySetKind::kSummary, "gsf:last-saved-by", 8},
    {TPropertySetKind::kSummary, "meta:editing-cycles", 9},
    {TPropertySetKind::kSummary, "gsf:page-count", 14},
    {TPropertySetKind::kSummary, "gsf:word-count", 15},
    {TPropertySetKind::kSummary, "gsf:character-count", 16},
    {TPropertySetKind::kDocumentSummary, "gsf:category", 2},
    {TPropertySetKind::kDocumentSummary, "gsf:manager", 14},
    {TPropertySetKind::kDocumentSummary, "dc:publisher", 15},
};
constexpr const char* kCodePageName = "msole:codepage";

// Carries what CollectProperty needs through the untyped pointer of gsf_doc_meta_data_foreach. The
// set is borrowed from ReadPropertySet, whose local it is.
struct TPropertyCollector {
  TPropertySetKind kind;
  TPropertySet* set;
};

// Called back by libgsf with each property it has read. The value is filed under its numeric id by
// its GValue type, strings into texts and ints into numbers; a name missing from the table for
// this kind, or a value of another type, is dropped.
void CollectProperty(const char* name, GsfDocProp* property, gpointer data) {
  auto& collector = *static_cast<TPropertyCollector*>(data);
  const GValue* value = Gsf()->gsf_doc_prop_get_val(property);
  if (!name || !value) return;
  // As a signed 16-bit number 65001 reads as -535, and the cast to 16 bits unsigned restores it.
  // The value is provisional, since ReadPropertySet later overwrites codePage with the answer of
  // FirstSectionCodePage.
  if (std::strcmp(name, kCodePageName) == 0) {
    // The code page is a 16-bit number; 65001 reads back as a negative one.
    if (G_VALUE_TYPE(value) == G_TYPE_INT)
      collector.set->codePage = static_cast<std::uint16_t>(Gsf()->g_value_get_int(value));
    return;
  }
  for (const TPropertyName& entry : kPropertyNames) {
    if (entry.kind != collector.kind || std::strcmp(entry.name, name) != 0) continue;
    if (G_VALUE_TYPE(value) == G_TYPE_STRING) {
      const gchar* text = Gsf()->g_value_get_string(value);
      // A std::string cannot be built from a null pointer, so a null text is stored as an empty
      // one and the id still appears in the map.
      collector.set->texts[entry.id] = text ? text : "";
    } else if (G_VALUE_TYPE(value) == G_TYPE_INT) {
      collector.set->numbers[entry.id] = Gsf()->g_value_get_int(value);
    }
    return;
  }
}

// The code page (property 1, a 16-bit integer) of the first section of a
// property set stream; nothing when the stream does not hold one.
std::optional<std::uint16_t> FirstSectionCodePage(GsfInput* stream) {
  const gsf_off_t size = Gsf()->gsf_input_size(stream);
  // Reads a little-endian number at an absolute position. In a stream shorter than four bytes size
  // - 4 is negative, so every position is refused; offsets taken from the file can therefore be
  // passed in without a check of their own.
  auto read32 = [&](gsf_off_t at) -> std::optional<std::uint32_t> {
    guint8 bytes[4];
    if (at < 0 || at > size - 4 || Gsf()->gsf_input_seek(stream, at, G_SEEK_SET) ||
        !Gsf()->gsf_input_read(stream, 4, bytes))
      return std::nullopt;
    // The top byte is made unsigned before its shift, because 0x80 or more moved up by 24 bits
    // does not fit a signed int.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  };
  // Header: byte order, version, system, class id, section count; then the
  // sections' format ids and offsets.
  const std::optional<std::uint32_t> sections = read32(24);
  // The section count sits at 2 + 2 + 4 + 16 = 24. The first section's record follows at 28 with a
  // 16-byte format id, which puts the section's offset at 44.
  const std::optional<std::uint32_t> section = read32(44);
  if (!sections || *sections == 0 || !section) return std::nullopt;
  // A section opens with its size, then the property count at +4, and from +8 a table of
  // eight-byte entries, each an id and an offset.
  const std::optional<std::uint32_t> count = read32(gsf_off_t{*section} + 4);
  if (!count) return std::nullopt;
  // A count larger than the stream can hold ends the walk at the first entry beyond the end, where
  // read32 gives nothing.
  for (std::uint32_t i = 0; i < *count; ++i) {
    // Computed in gsf_off_t so that large 32-bit values from the file do not wrap. For a section
    // at 48, entry 2 lies at 48 + 8 + 16 = 72.
    const gsf_off_t entry = gsf_off_t{*section} + 8 + 8 * gsf_off_t{i};
    const std::optional<std::uint32_t> id = read32(entry);
    if (!id) return std::nullopt;
    if (*id != 1) continue;
    const std::optional<std::uint32_t> offset = read32(entry + 4);
    if (!offset) return std::nullopt;
    // Offsets in the table count from the start of the section, not of the stream.
    const gsf_off_t value = gsf_off_t{*section} + *offset;
    const std::optional<std::uint32_t> type = read32(value);
    const std::optional<std::uint32_t> number = read32(value + 4);
    if (!type || (*type & 0xFFFF) != 2 || !number) return std::nullopt;  // VT_I2
    // The two bytes above the value are padding and are masked off: E9 FD 00 00 gives 0xFDE9,
    // which is 65001.
    return static_cast<std::uint16_t>(*number & 0xFFFF);
  }
  return std::nullopt;
}

// Keeps the container open and scans its directory anew on each lookup, so no index has to be kept
// in step.
class TGsfStorage final : public ICompoundStorage {
 public:
  TGsfStorage(TGObject<GsfInput> source, TGObject<GsfInfile> root, std::vector<std::uint8_t> bytes)
      : bytes_(std::move(bytes)), source_(std::move(source)), root_(std::move(root)) {}

  std::unique_ptr<ICompoundStream> OpenStream(std::string_view name) override {
    GsfInput* child = StreamByName(name);
    return child ? std::make_unique<TGsfStream>(child) : nullptr;
  }

  // Compares names without opening the entry, so a storage or a damaged stream of that name is
  // reported too.
  bool ListsEntry(std::string_view name) const override {
    const int count = Gsf()->gsf_infile_num_children(root_.get());
    for (int i = 0; i < count; ++i) {
      const char* childName = Gsf()->gsf_infile_name_by_index(root_.get(), i);
      if (childName && SameNameIgnoringAsciiCase(childName, name)) return true;
    }
    return false;
  }

  std::optional<TPropertySet> ReadPropertySet(TPropertySetKind kind) override {
    // An octal escape ends after three digits. A hexadecimal one would take the D of the second
    // name as a further digit.
    const char* name = kind == TPropertySetKind::kSummary ? "\005SummaryInformation"
                                                          : "\005DocumentSummaryInformation";
    TGObject<GsfInput> stream(StreamByName(name));
    if (!stream) return std::nullopt;
    const std::optional<std::uint16_t> codePage = FirstSectionCodePage(stream.get());
    // FirstSectionCodePage leaves the position wherever its last read ended, and the property
    // reader has to start at the beginning.
    if (Gsf()->gsf_input_seek(stream.get(), 0, G_SEEK_SET)) return std::nullopt;
    TGObject<GsfDocMetaData> metadata(Gsf()->gsf_doc_meta_data_new());
    // A returned error belongs to the caller and has to be freed, even though its message is not
    // used.
    if (GError* error = Gsf()->gsf_doc_meta_data_read_from_msole(metadata.get(), stream.get())) {
      Gsf()->g_error_free(error);
      return std::nullopt;
    }
    TPropertySet set;
    TPropertyCollector collector{kind, &set};
    Gsf()->gsf_doc_meta_data_foreach(metadata.get(), reinterpret_cast<GHFunc>(CollectProperty),
                                     &collector);
    // The library reports the code page of the stream's last section, which
    // for a document summary is the user-defined properties' set.
    set.codePage = codePage.value_or(0);
    return set;
  }

 private:
  // The top-level stream of that name, compared ignoring ASCII case (files
  // written in lower case exist); a new reference, or nullptr.
  GsfInput* StreamByName(std::string_view name) const {
    const int count = Gsf()->gsf_infile_num_children(root_.get());
    for (int i = 0; i < count; ++i) {
      const char* childName = Gsf()->gsf_infile_name_by_index(root_.get(), i);
      // The first entry that matches decides: if it cannot be opened or is a storage, the search
      // ends with nullptr.
      if (!childName || !SameNameIgnoringAsciiCase(childName, name)) continue;
      GsfInput* child = Gsf()->gsf_infile_child_by_index(root_.get(), i);
      if (!child) return nullptr;
      // A storage of that name is no stream.
      if (Gsf()->g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(child),
                                            Gsf()->gsf_infile_get_type()) &&
          Gsf()->gsf_infile_num_children(reinterpret_cast<GsfInfile*>(child)) >= 0) {
        // The child came with a reference of its own, which would leak here because no caller
        // receives it.
        Gsf()->g_object_unref(child);
        return nullptr;
      }
      return child;
    }
    return nullptr;
  }

  // The memory source reads from these bytes; declared first, freed last.
  std::vector<std::uint8_t> bytes_;
  TGObject<GsfInput> source_;
  TGObject<GsfInfile> root_;
};

// The shared last step of both open functions. It takes ownership of the source and of the bytes
// behind it, which are empty for a file on disk, and accepts a null source so that callers need
// not test theirs.
std::unique_ptr<ICompoundStorage> OpenOn(TGObject<GsfInput> source,
                                         std::vector<std::uint8_t> bytes) {
  if (!source) return nullptr;
  GError* error = nullptr;
  TGObject<GsfInfile> root(Gsf()->gsf_infile_msole_new(source.get(), &error));
  // Success is judged by root alone; the error is just released.
  if (error) Gsf()->g_error_free(error);
  if (!root) return nullptr;
  return std::make_unique<TGsfStorage>(std::move(source), std::move(root), std::move(bytes));
}

}  // namespace

// Folds A to Z by hand, so the result does not depend on the locale, and bytes outside ASCII have
// to match exactly. "WordDocument" equals "WORDDOCUMENT".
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
  // The length test has to come first, or memcmp would read past a head shorter than the eight
  // signature bytes.
  return head.size() >= sizeof kSignature &&
         std::memcmp(head.data(), kSignature, sizeof kSignature) == 0;
}

std::unique_ptr<ICompoundStorage> OpenCompoundFile(const std::string& path) {
  if (!Gsf()) return nullptr;
  GError* error = nullptr;
  TGObject<GsfInput> source(Gsf()->gsf_input_stdio_new(path.c_str(), &error));
  if (error) Gsf()->g_error_free(error);
  return OpenOn(std::move(source), {});
}

std::unique_ptr<ICompoundStorage> OpenCompoundMemory(std::span<const std::uint8_t> bytes) {
  if (!Gsf()) return nullptr;
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  if (copy.empty()) return nullptr;
  // FALSE tells libgsf not to free the block, so the vector stays its owner and has to live as
  // long as the source reads from it.
  TGObject<GsfInput> source(
      Gsf()->gsf_input_memory_new(copy.data(), static_cast<gsf_off_t>(copy.size()), FALSE));
  // Moving a vector hands over its heap block without relocating it, so the address libgsf was
  // given remains valid inside the storage.
  return OpenOn(std::move(source), std::move(copy));
}

namespace {

// The format identifiers of the two sets, in the byte order a file holds
// them (the first three groups little-endian).
constexpr std::uint8_t kSummaryFormatId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                               0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr std::uint8_t kDocumentSummaryFormatId[16] = {
    0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10, 0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
constexpr std::uint32_t kTypeI2 = 2, kTypeI4 = 3, kTypeString = 30;
constexpr std::int32_t kUtf8CodePage = 65001;

// Lowest byte first, whatever the byte order of the machine: 48 is written as 30 00 00 00 in
// hexadecimal.
void Append32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

void Append16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value));
  out.push_back(static_cast<char>(value >> 8));
}

// Overwrites four bytes that must already exist in the string; it does not grow it.
void Put32At(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

}  // namespace

const char* PropertySetStreamName(TPropertySetKind kind) {
  return kind == TPropertySetKind::kSummary ? "\005SummaryInformation"
                                            : "\005DocumentSummaryInformation";
}

std::string EncodePropertySet(TPropertySetKind kind, const std::vector<TPropertyValue>& values) {
  const std::uint8_t* formatId =
      kind == TPropertySetKind::kSummary ? kSummaryFormatId : kDocumentSummaryFormatId;
  // Header: byte order, version 0, the system (Windows NT 6), the class
  // identifier (the format identifier again), one section.
  std::string out;
  Append16(out, 0xFFFE);
  Append16(out, 0);
  Append32(out, 0x00020006);
  out.append(reinterpret_cast<const char*>(formatId), 16);
  Append32(out, 1);
  out.append(reinterpret_cast<const char*>(formatId), 16);
  // The section's offset, equal to the header's length: 2 + 2 + 4 + 16 + 4 + 16 + 4 = 48. It has
  // to change if a header field is added or resized.
  Append32(out, 48);

  std::vector<TPropertyValue> all;
  // The code page is a property like the others, so it is counted in the total and has its own
  // table entry.
  all.push_back({1, false, {}, kUtf8CodePage});
  all.insert(all.end(), values.begin(), values.end());
  const std::size_t sectionStart = out.size();
  Append32(out, 0);  // the section's size, filled in below
  Append32(out, static_cast<std::uint32_t>(all.size()));
  const std::size_t table = out.size();
  // The table is reserved before the values, because each offset is known just when its value is
  // about to be appended.
  out.append(all.size() * 8, '\0');
  for (std::size_t i = 0; i < all.size(); ++i) {
    const TPropertyValue& value = all[i];
    Put32At(out, table + i * 8, value.id);
    // With one title "ab" there are two entries, so the values begin at 8 + 2 * 8 = 24. The code
    // page takes 8 bytes there, and the title follows at 32.
    Put32At(out, table + i * 8 + 4, static_cast<std::uint32_t>(out.size() - sectionStart));
    if (value.isText) {
      Append32(out, kTypeString);
      // The length counts the closing zero but not the padding: "ab" is stored with length 3.
      Append32(out, static_cast<std::uint32_t>(value.text.size() + 1));
      out += value.text;
      // After the closing zero the text is padded to a multiple of four, so the next value starts
      // aligned. The 48-byte header is itself a multiple of four, so this holds within the section
      // as well.
      out.push_back('\0');
      while (out.size() % 4 != 0) out.push_back('\0');
    } else if (value.id == 1) {
      Append32(out, kTypeI2);
      Append16(out, static_cast<std::uint32_t>(value.number));
      // Fills the 16-bit value up to four bytes, which keeps the next value aligned.
      Append16(out, 0);
    } else {
      Append32(out, kTypeI4);
      Append32(out, static_cast<std::uint32_t>(value.number));
    }
  }
  // The size runs from the section's start, so it includes this field, the count and the table.
  Put32At(out, sectionStart, static_cast<std::uint32_t>(out.size() - sectionStart));
  return out;
}

std::optional<std::string> BuildCompoundFile(
    const std::vector<std::pair<std::string, std::string>>& streams) {
  if (!Gsf()) return std::nullopt;
  TGObject<GsfOutput> sink(Gsf()->gsf_output_memory_new());
  {
    // The inner block releases root before the bytes of the sink are read below.
    TGObject<GsfOutfile> root(Gsf()->gsf_outfile_msole_new(sink.get()));
    if (!root) return std::nullopt;
    for (const auto& [name, bytes] : streams) {
      TGObject<GsfOutput> child(Gsf()->gsf_outfile_new_child(root.get(), name.c_str(), FALSE));
      // Each child is closed before the next begins and before root, whose own close completes the
      // container in the sink.
      if (!child ||
          !Gsf()->gsf_output_write(child.get(), bytes.size(),
                                   reinterpret_cast<const guint8*>(bytes.data())) ||
          !Gsf()->gsf_output_close(child.get())) {
        return std::nullopt;
      }
    }
    if (!Gsf()->gsf_output_close(reinterpret_cast<GsfOutput*>(root.get()))) return std::nullopt;
  }
  auto* memory = reinterpret_cast<GsfOutputMemory*>(sink.get());
  const guint8* data = Gsf()->gsf_output_memory_get_bytes(memory);
  const gsf_off_t size = Gsf()->gsf_output_size(sink.get());
  if (!data || size < 0) return std::nullopt;
  // The bytes belong to the sink, so they are copied before it is released on return.
  return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace qm::platform
