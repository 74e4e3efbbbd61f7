// Sounds: event names, WAV images read as far as they hold, which sound an
// event plays (typewriters, overrides, limits, repeats), the standard scheme
// made at build time, and installing it from a loopback https server.
#include "core/Sounds.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ByteOrder.h"
#include "core/Environment.h"
#include "core/ShellHelpers.h"
#include "core/SoundEvents.h"
#include "core/WaveStream.h"
#include "core/settings/Settings.h"
#include "core/text/Unicode.h"
#include "platform/base/Limits.h"
#include "support/ExternalTools.h"
#include "support/LoopbackHttps.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"
#include "support/TempHome.h"

namespace qm::sound_tests {
namespace {

namespace fs = std::filesystem;

// Builds one RIFF chunk: four-character id, little-endian length, body, and a zero byte if the
// body is odd. A nonzero `stated` is written in place of the real length, which lets a test claim
// more bytes than follow; 0 means the real length.
std::string Chunk(std::string_view id, std::string_view body, std::uint32_t stated = 0) {
  std::string out(id);
  PutLe32(out, stated ? stated : static_cast<std::uint32_t>(body.size()));
  out += body;
  // The pad byte keeps the next chunk on an even offset and is not counted in the length: "abc"
  // states 3 but takes 4 bytes.
  if (body.size() % 2) out.push_back('\0');
  return out;
}

// Lays out the 16-byte format record: tag at 0, channels at 2, rate at 4, bytes per second at 8,
// block size at 12, bits at 14. Fmt(1, 1, 8000, 16) gives block 2 and 16000 bytes per second. The
// wave test patches the record at these offsets, so the order must stay.
std::string Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  std::string out;
  const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
  PutLe16(out, tag);
  PutLe16(out, channels);
  PutLe32(out, rate);
  PutLe32(out, rate * block);
  PutLe16(out, block);
  PutLe16(out, bits);
  return out;
}

// The length counts "WAVE" and the chunks but not the eight bytes before them, hence the 4.
std::string Riff(const std::string& chunks) {
  std::string out = "RIFF";
  PutLe32(out, static_cast<std::uint32_t>(4 + chunks.size()));
  return out + "WAVE" + chunks;
}

// A 16-bit mono image whose sample bytes are `data`.
std::string Wav(std::string_view data) {
  return Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16)) + Chunk("data", data));
}

// Compresses into a buffer of the worst-case size; compress2 then sets `size` to the bytes really
// written, and the string is cut to that.
std::string Zlib(std::string_view bytes, int level = 9) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()), level);
  out.resize(size);
  return out;
}

// The length covers the zero byte, the name-length byte, the name and the data, but not itself:
// EVENT holding NEWDOC states 2 + 5 + 6 = 13. The name's length has to fit in one byte.
std::string Element(std::string_view name, std::string_view data) {
  std::string out;
  PutLe32(out, static_cast<std::uint32_t>(2 + name.size() + data.size()));
  out.push_back('\0');
  out.push_back(static_cast<char>(name.size()));
  return out + std::string(name) + std::string(data);
}

// Nests two elements as the data of a third. The wave must come already compressed, which lets a
// test pass a cut or oversized stream.
std::string SoundElement(std::string_view event, std::string_view compressedWave) {
  return Element("SOUND", Element("EVENT", event) + Element("WAVE", compressedWave));
}

// A scheme whose sounds are WAV images holding their four-byte marker.
std::string Scheme(const std::vector<std::pair<std::string, std::string>>& sounds) {
  std::string out;
  PutLe32(out, kSoundSchemeSignature);
  // Sounds keep the order given, which matters when an event comes twice. A four-byte marker is
  // two whole 16-bit frames, so it comes back from playing uncut and unpadded.
  for (const auto& [event, marker] : sounds) out += SoundElement(event, Zlib(Wav(marker)));
  return out;
}

TEST(SoundEventsTest, EveryNameOfTheTableResolvesExactly) {
  ASSERT_EQ(SoundEventTable().size(), 108u);
  // The round trip also fails if two entries share a name but not an id, since a lookup gives one
  // id.
  for (const TSoundEventName& event : SoundEventTable())
    EXPECT_EQ(EventIdByName(event.name), event.id) << event.name;
  EXPECT_EQ(EventIdByName("TYPE_CAPS_NUM_LOCK_WARNING"), 12470);
  EXPECT_EQ(EventIdByName("TYPE_KEY_Q"), 12116);
  EXPECT_EQ(EventIdByName("start"), -1);
  EXPECT_EQ(EventIdByName(""), -1);
}

TEST(WaveStreamTest, ReadsWhatTheImageHoldsAndRefusesZeros) {
  const std::string fmt = Chunk("fmt ", Fmt(1, 1, 8000, 16));
  const std::string data = Chunk("data", "abcd");
  // A 2016-byte record: the 16 known bytes and 2000 more, so that the parser has to cut it to
  // kMaxWaveFormatBytes.
  std::string huge = Fmt(1, 2, 44100, 16) + std::string(2000, '\xFF');
  std::string zeroBlock = Fmt(1, 1, 8000, 16);
  // Bytes 12 and 13 are the block size; a zero there would otherwise become a divisor when data is
  // cut to whole frames.
  zeroBlock[12] = zeroBlock[13] = 0;
  std::string zeroRate = Fmt(1, 1, 8000, 16);
  // Clears bytes 4 to 11, the rate and the bytes per second together.
  zeroRate.replace(4, 8, 8, '\0');
  struct TCase {
    const char* name;
    std::string image;
    bool parsed;
    std::int64_t size;
    bool playable;
  };
  // Chunk order is free, and a stated length is capped by what the image holds: 100000 stated over
  // six bytes gives 6. Stereo 16-bit frames take 4 bytes, so six bytes are cut to 4. Tag 2 still
  // parses and has a size, but offers no PCM format to play.
  const TCase cases[] = {
      {"plain", Riff(fmt + data), true, 4, true},
      {"fmt after data", Riff(data + fmt), true, 4, true},
      {"odd chunk padded", Riff(Chunk("LIST", "abc") + fmt + data), true, 4, true},
      {"fmt longer than the record", Riff(Chunk("fmt ", huge) + data), true, 4, true},
      {"fmt claiming 4 GB", Riff(data + Chunk("fmt ", Fmt(1, 1, 8000, 16), 0xFFFFFFFF)), true, 4,
       true},
      {"data claiming more than is there", Riff(fmt + Chunk("data", "abcdef", 100000)), true, 6,
       true},
      {"stereo data cut to whole frames",
       Riff(Chunk("fmt ", Fmt(1, 2, 8000, 16)) + Chunk("data", "abcdef")), true, 4, true},
      {"8-bit", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8)) + data), true, 4, true},
      {"compressed samples", Riff(Chunk("fmt ", Fmt(2, 1, 8000, 16)) + data), true, 4, false},
      {"fmt too short", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16).substr(0, 10)) + data), false, 0,
       false},
      {"zero block size", Riff(Chunk("fmt ", zeroBlock) + data), false, 0, false},
      {"zero rate", Riff(Chunk("fmt ", zeroRate) + data), false, 0, false},
      {"zero channels", Riff(Chunk("fmt ", Fmt(1, 0, 8000, 16)) + data), false, 0, false},
      {"no data", Riff(fmt), false, 0, false},
      {"not RIFF", "RIFX" + Riff(fmt + data).substr(4), false, 0, false},
      {"header only", "RIFF", false, 0, false},
  };
  for (const TCase& c : cases) {
    TWaveStream wave;
    EXPECT_EQ(wave.Parse(c.image), c.parsed) << c.name;
    EXPECT_EQ(wave.Size(), c.size) << c.name;
    EXPECT_EQ(wave.PcmFormat().has_value(), c.playable) << c.name;
  }
  TWaveStream wave;
  // Picks the case with the overlong format record by position, so inserting a case before it
  // changes what is tested here.
  ASSERT_TRUE(wave.Parse(cases[3].image));
  EXPECT_EQ(wave.Format().recordSize, limits::kMaxWaveFormatBytes);
  EXPECT_EQ(wave.Format().samplesPerSec, 44100u);
  // The seeks and the read share one position in the data "abcd" and must run in this order.
  // Origins 0, 1 and 2 are start, current place and end, and the result is held between 0 and 4.
  EXPECT_EQ(wave.Seek(-5, 0), 0);
  EXPECT_EQ(wave.Seek(INT64_MAX, 1), 4);
  EXPECT_EQ(wave.Seek(-1, 2), 3);
  char buffer[8] = {};
  // One byte is left after the seek to 3, so a request for eight gives one.
  EXPECT_EQ(wave.Read(buffer, 8), 1);
  EXPECT_EQ(buffer[0], 'd');
}

TEST(SoundSchemeTest, InflationIsBoundedAndADamagedSoundKeepsWhatInflated) {
  std::string noise;
  // Unsigned arithmetic wraps by definition, so the same 4000 bytes come out on each run. Such
  // noise hardly compresses, so half of the stream still holds a good part of the wave.
  for (std::uint32_t i = 0, x = 1; i < 4000; ++i)
    noise.push_back(static_cast<char>((x = x * 1664525u + 1013904223u) >> 24));
  const std::string wave = Wav(noise);
  const std::string stream = Zlib(wave);
  std::string file;
  PutLe32(file, kSoundSchemeSignature);
  // One byte above the limit: the sound keeps its place among the samples, but its data comes out
  // empty.
  file += SoundElement("NEWDOC", Zlib(std::string(limits::kMaxSoundBytes + 1, '\0'), 1));
  // Half a zlib stream inflates up to the cut, and what came out is kept; the test then asks for
  // an exact beginning of the wave.
  file += SoundElement("OPENDOC", stream.substr(0, stream.size() / 2));
  // A sound without a WAVE element still counts as the third sample, but its event is -1 and the
  // scheme does not claim to have it. The unknown element after it adds no sample.
  file += Element("SOUND", Element("EVENT", "CLOSEDOC"));
  file += Element("OTHER", "ignored");
  const auto scheme = TSoundScheme::FromMemory(file);
  ASSERT_TRUE(scheme->Loaded());
  ASSERT_EQ(scheme->Samples().size(), 3u);
  EXPECT_TRUE(scheme->GetEventData(2000)->empty());
  const std::string& part = *scheme->GetEventData(2020);
  EXPECT_FALSE(part.empty());
  EXPECT_EQ(part, wave.substr(0, part.size()));
  EXPECT_EQ(scheme->Samples()[2]->event, -1);
  EXPECT_FALSE(scheme->HasEvent(2040));
  // Unlike a damaged sound, a last element that states more bytes than remain makes the whole
  // scheme fail to load.
  EXPECT_FALSE(TSoundScheme::FromMemory(file.substr(0, file.size() - 3))->Loaded());
}

struct TRecorded {
  std::int32_t event;
  std::string samples;
  double gain;
};

// Stands in for the audio device: Start logs the event, samples and gain and gives back a voice
// that makes no sound. The voices share one flag, so the fixture can make those already started
// count as sounding or finished at once.
class TRecordingOutput final : public TSoundOutput {
 public:
  TRecordingOutput(std::vector<TRecorded>& log, std::shared_ptr<bool> playing)
      : log_(log), playing_(std::move(playing)) {}
  std::unique_ptr<TPlayingSound> Start(const platform::TPcmFormat&, std::string samples,
                                       double gain, std::int32_t event) override {
    log_.push_back({event, std::move(samples), gain});
    class TVoice final : public TPlayingSound {
     public:
      explicit TVoice(std::shared_ptr<bool> playing) : playing_(std::move(playing)) {}
      // Reads the flag at the time of the call, not as it was when the voice started.
      bool Playing() const override { return *playing_; }
      void Stop() override {}
      void WaitUntilFinished() override {}
      std::shared_ptr<bool> playing_;
    };
    return std::make_unique<TVoice>(playing_);
  }

 private:
  // Refers to the fixture's own list, so the output must be gone before the fixture is; TearDown
  // drops the manager for that.
  std::vector<TRecorded>& log_;
  std::shared_ptr<bool> playing_;
};

// Set 1 has four keys and neither space bar nor Enter; set 2 two keys and
// both, and a bell. SAVEDOC is there twice.
class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteFileBytes(temp_ / "s.qsn", Scheme({{"TW_1_KEY_01", "1k1_"},
                                                     {"TW_1_KEY_02", "1k2_"},
                                                     {"TW_1_KEY_03", "1k3_"},
                                                     {"TW_1_KEY_04", "1k4_"},
                                                     {"TW_2_KEY_01", "2k1_"},
                                                     {"TW_2_KEY_02", "2k2_"},
                                                     {"TW_2_SPACE", "2sp_"},
                                                     {"TW_2_RET", "2rt_"},
                                                     {"TW_2_BELL", "2bl_"},
                                                     {"TYPE_BREAK", "brk_"},
                                                     {"SAVEDOC", "sva_"},
                                                     {"SAVEDOC", "svb_"},
                                                     {"DELETE", "del_"},
                                                     {"MISSPELLEDWORD", "mis_"}}));
    testing::WriteFileBytes(temp_ / "o.wav", Wav("ovr_"));
    // Sets volume 1, disables event 4200 and gives event 13000 its own WAV file.
    SetCurrentSettings(TIniFile::FromBytes(
        "[Sounds\\General Settings]\nSoundScheme=" + (temp_ / "s.qsn").string() +
        "\nVolume=1\n[Sounds\\Disabled Events]\n0=4200\n[Sounds\\Overrides]\n0=13000\nWav0=" +
        (temp_ / "o.wav").string() + "\n"));
    // The settings must be current while the manager is made; they are withdrawn straight after,
    // and the tests rely on the manager having taken them in.
    SetSoundManager(
        std::make_unique<TSoundManager>(std::make_unique<TRecordingOutput>(played_, playing_)));
    SetCurrentSettings(nullptr);
  }
  void TearDown() override { SetSoundManager(nullptr); }

  TSoundManager& Manager() { return *SoundManager(); }
  std::vector<std::string> Played() const {
    std::vector<std::string> markers;
    for (const TRecorded& r : played_) markers.push_back(r.samples);
    return markers;
  }

  testing::TTempFolder temp_{"qm-sounds-"};
  std::vector<TRecorded> played_;
  // False by default, so a started sound counts as finished and the limit on simultaneous sounds
  // stays out of the way.
  std::shared_ptr<bool> playing_ = std::make_shared<bool>(false);
};

TEST_F(SoundManagerTest, TheEventChoosesTheSound) {
  struct TCase {
    std::int32_t set;
    std::uint32_t character;
    std::int32_t event;
    const char* marker;  // empty: nothing plays
    bool result;
  };
  // A key's sound is the character modulo the number of keys, plus 1. Character 65 in set 2 gives
  // 65 mod 2 + 1 = 2, and a space in set 1 gives 32 mod 4 + 1 = 1.
  const TCase cases[] = {
      {0, 65, 12000, "1k2_", true},  // no set stored: the first; 65 mod 4 + 1
      {7, 65, 12000, "2k2_", true},  // beyond the scheme's sets: its last
      {1, 32, 12000, "1k1_", true},  // a space without a space bar: a key
      {2, 32, 12000, "2sp_", true},
      {1, 13, 12400, "brk_", true},  // no Enter in the set: the scheme's own
      {2, 13, 12400, "2rt_", true},
      {2, 0, 12500, "2bl_", true},
      {1, 0, 2060, "svb_", true},    // the later of two
      {1, 0, 13100, "ovr_", false},  // a double click takes the click's override
      {1, 0, 4200, "", false},       // disabled
      {1, 0, 4000, "", false},       // no sound in the scheme
      {1, 0, 0, "", false},
  };
  for (const TCase& c : cases) {
    played_.clear();
    Manager().Settings().typewriterSet = c.set;
    // The key sound is chosen from this character, so it has to be set before the event is played.
    Manager().lastKeyCharacter = c.character;
    // The result is not the same as whether something was heard: the double click plays the
    // override yet returns false.
    EXPECT_EQ(Manager().PlayEvent(c.event), c.result) << c.event << " set " << c.set;
    EXPECT_EQ(Played(),
              c.marker[0] ? std::vector<std::string>{c.marker} : std::vector<std::string>{})
        << c.event << " set " << c.set;
  }
  ASSERT_TRUE(Manager().PlayEvent(2060));
  // A drop of 20 dB is a factor of 10^(-20/20) = 0.1 in amplitude.
  EXPECT_NEAR(played_.back().gain, 0.1, 1e-9);  // volume 1: 20 dB down
  SuspendSounds();
  EXPECT_FALSE(Manager().PlayEvent(2060));
  ResumeSounds();
  EXPECT_TRUE(Manager().PlayEvent(2060));
}

TEST_F(SoundManagerTest, SixSoundsAtOnceAndAHeldKeyDoesNotRestartItsSound) {
  *playing_ = true;
  // The flag is true, so these six voices stay sounding and fill the limit; the seventh is
  // refused.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Manager().PlayEvent(2060));
  EXPECT_FALSE(Manager().PlayEvent(2060));
  EXPECT_TRUE(Manager().PlayEvent(2180));  // always played
  EXPECT_EQ(played_.size(), 7u);
  *playing_ = false;
  played_.clear();
  // With the flag false again the earlier voices no longer count, so this first press starts its
  // sound.
  PlaySoundEvent(2300, true);
  *playing_ = true;
  // The voice now counts as still sounding, so a repeat of the held key adds nothing to the log.
  PlaySoundEvent(2300, true);
  PlaySoundEvent(2300, true);
  EXPECT_EQ(played_.size(), 1u);
  PlaySoundEvent(2060, false);  // a key pressed once starts its sound again
  PlaySoundEvent(2060, false);
  EXPECT_EQ(played_.size(), 3u);
}

TEST(StandardSoundSchemeTest, HoldsEveryEventAndThreeTypewritersAsValidWavFiles) {
  testing::TScriptedUserInterfaceScope ui;
  TSoundScheme scheme(Utf8ToUtf16(QUILMERE_STANDARD_SCHEME));
  ASSERT_TRUE(scheme.Loaded()) << QUILMERE_STANDARD_SCHEME;
  for (const TSoundEventName& event : SoundEventTable())
    EXPECT_TRUE(scheme.HasEvent(event.id)) << event.name;
  EXPECT_EQ(scheme.TypewriterSets(), 3);
  for (int set = 1; set <= 3; ++set) {
    EXPECT_GE(scheme.TypewriterKeys(set), 4);
    for (const char* part : {"SPACE", "RET", "BELL"})
      EXPECT_NE(scheme.FindByName("tw_" + std::to_string(set) + "_" + part), nullptr);
  }
  // The checks above need no tool and have run by now; what follows is skipped without soxi.
  if (!testing::HaveCommand("soxi")) SKIP_WITHOUT_TOOL() << "soxi (sox) is not installed";
  testing::TTempFolder temp("qm-scheme-");
  std::string command = "soxi -D";
  for (std::size_t i = 0; i < scheme.Samples().size(); ++i) {
    const fs::path file = temp / (std::to_string(i) + ".wav");
    testing::WriteFileBytes(file, scheme.Samples()[i]->GetData());
    command += " " + file.string();
  }
  // Error output is merged in, so a warning adds a line and breaks the count of one duration per
  // sound.
  const auto durations = testing::CommandOutput(command + " 2>&1");
  ASSERT_TRUE(durations.has_value()) << "soxi refused a generated sound";
  std::size_t lines = 0;
  // The increment steps past the newline just found; without it the search would find the same one
  // forever.
  for (std::size_t at = 0; (at = durations->find('\n', at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, scheme.Samples().size());
  EXPECT_EQ(durations->find("0.000000\n"), std::string::npos) << *durations;
}

TEST(StandardSoundSchemeTest, InstallingAsksThenCopiesTheSchemeBesideTheProgram) {
  testing::TTempHome home;
  testing::TTempFolder program("qm-program-");
  fs::copy_file(QUILMERE_STANDARD_SCHEME, program / "Standard.qsn");
  const std::u16string previous = ProgramFolder();
  SetProgramPath(Utf8ToUtf16((program / "quilmere").string()));
  SetShellServices({});
  testing::TScriptedUserInterfaceScope ui;
  // Answers are used up in order: the first call is declined and must leave no file, the second is
  // accepted.
  ui->answers = {kResultNo, kResultYes};
  EXPECT_FALSE(InstallStandardSoundScheme(false, u"https://127.0.0.1:1"));
  const fs::path target = Utf16ToUtf8(DataFilePath(u"Standard.qsn"));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(InstallStandardSoundScheme(false, u"https://127.0.0.1:1"));
  EXPECT_EQ(testing::ReadFileBytes(target), testing::ReadFileBytes(QUILMERE_STANDARD_SCHEME));
  EXPECT_EQ(ui->asked.size(), 2u);
  // Restores the process-wide program path for later tests. It takes a file path, so a file name
  // is added to the saved folder; an empty one stays empty.
  SetProgramPath(previous.empty() ? previous : previous + u"quilmere");
  SetShellServices({});
}

TEST(StandardSoundSchemeTest, InstallsFromAnHttpsSiteAndRefusesAnHttpOne) {
  if (const std::string tool = testing::TLoopbackHttpsSite::MissingTool(); !tool.empty())
    SKIP_WITHOUT_TOOL() << tool << " is not installed";
  testing::TTempHome home;
  testing::TLoopbackHttpsSite site;
  ASSERT_TRUE(site.Running()) << "the loopback server did not start";
  // The installer adds this path to the site address it is given, so the served folders must match
  // it.
  fs::create_directories(site.Files() / "download/sounds");
  fs::copy_file(QUILMERE_STANDARD_SCHEME, site.Files() / "download/sounds/Standard.qsn");
  const std::string port = site.Host().substr(std::string("127.0.0.1:").size());

  testing::TScriptedUserInterfaceScope ui;
  SetSoundManager(std::make_unique<TSoundManager>());
  const fs::path target = Utf16ToUtf8(DataFilePath(u"Standard.qsn"));
  // Uses the port of the running server, so the empty log shows that the address was refused
  // before any request went out.
  EXPECT_FALSE(InstallStandardSoundScheme(true, Utf8ToUtf16("http://127.0.0.1:" + port)));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(site.Log().empty());
  EXPECT_TRUE(InstallStandardSoundScheme(true, Utf8ToUtf16("https://127.0.0.1:" + port)));
  EXPECT_EQ(testing::ReadFileBytes(target),
            testing::ReadFileBytes(site.Files() / "download/sounds/Standard.qsn"));
  EXPECT_EQ(site.Log(), "/download/sounds/Standard.qsn\n");
  // The setting holds the bare file name, not the full path of the installed file.
  EXPECT_EQ(SoundManager()->Settings().schemeFile, u"Standard.qsn");
  ASSERT_NE(SoundManager()->Scheme(), nullptr);
  EXPECT_EQ(SoundManager()->Scheme()->TypewriterSets(), 3);
  // Present already: not asked, not fetched again.
  EXPECT_FALSE(InstallStandardSoundScheme(false, Utf8ToUtf16("https://127.0.0.1:" + port)));
  EXPECT_TRUE(ui->asked.empty());
  SetSoundManager(nullptr);
}

}  // namespace
}  // namespace qm::sound_tests
