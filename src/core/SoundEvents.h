// The sound events: every place that wants audible feedback names one by its
// id (200 START, 2060 SAVEDOC ...). Scheme files name them by their text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qm {

struct TSoundEventName {
  std::string_view name;
  std::int32_t id;
};

// Every event, sorted by name (byte order).
std::span<const TSoundEventName> SoundEventTable();
// The id of the event of exactly that name; -1 when there is none.
std::int32_t EventIdByName(std::string_view name);

// Events the program's own code refers to.
inline constexpr std::int32_t kSoundEventStart = 200;
inline constexpr std::int32_t kSoundEventExit = 220;
inline constexpr std::int32_t kSoundEventNotification = 900;
inline constexpr std::int32_t kSoundEventWarning = 1000;
inline constexpr std::int32_t kSoundEventConfirmation = 1003;
inline constexpr std::int32_t kSoundEventOpenDocument = 2020;
inline constexpr std::int32_t kSoundEventAutoSave = 2065;
inline constexpr std::int32_t kSoundEventMisspelled = 2180;
inline constexpr std::int32_t kSoundEventWordCompletion = 2190;
inline constexpr std::int32_t kSoundEventAutoCorrect = 2200;
inline constexpr std::int32_t kSoundEventDelete = 2300;
inline constexpr std::int32_t kSoundEventCopy = 2320;
inline constexpr std::int32_t kSoundEventPaste = 2340;
inline constexpr std::int32_t kSoundEventMouseClick = 13000;
inline constexpr std::int32_t kSoundEventDoubleClick = 13100;
inline constexpr std::int32_t kSoundEventDefaultKey = 12000;
inline constexpr std::int32_t kSoundEventLastKey = 12450;
inline constexpr std::int32_t kSoundEventBreak = 12400;
inline constexpr std::int32_t kSoundEventEndOfLine = 12500;

}  // namespace qm
