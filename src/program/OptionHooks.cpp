// The document engine's hooks answered from the configuration manager.
#include "program/OptionHooks.h"

#include "core/ConfigMan.h"
#include "core/Units.h"

namespace qm {

TDefaultDateTimeFormat OptionsDateTimeFormat() {
  return [](platform::LangId language, bool timeFormat) {
    return GetConfigMan().DateTimeFormats().DefaultFormat(language, timeFormat);
  };
}

TCanonicalStyleName OptionsCanonicalStyleName() {
  return [](std::u16string_view name) { return CanonicalStyleName(name); };
}

int TOptionsSnapEnvironment::MeasurementUnit() const {
  const int unit = GetConfigMan().Options().general.measurementUnit;
  return unit >= kUnitCm && unit <= kUnitPica ? unit : kUnitMm;
}

std::int32_t TOptionsSnapEnvironment::UserUnitsToTwips(std::int32_t hundredths) const {
  return qm::UserUnitsToTwips(hundredths, MeasurementUnit());
}

std::int32_t TOptionsSnapEnvironment::TwipsToUserUnits(std::int32_t twips) const {
  return qm::TwipsToUserUnits(twips, MeasurementUnit());
}

}  // namespace qm
