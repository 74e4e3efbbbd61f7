// What the document engine asks of the user's options, answered from the
// configuration manager: the default date and time formats of a language,
// the standard names of translated style names, and the measurement unit
// that ruler positions snap to.
#pragma once

#include <cstdint>
#include <functional>

#include "core/Styles.h"
#include "document/FieldCodes.h"
#include "document/NumberFormats.h"

namespace qm {

// The first date or time format of the language's list, as the user set it.
TDefaultDateTimeFormat OptionsDateTimeFormat();
// The standard name of a French built-in style name.
TCanonicalStyleName OptionsCanonicalStyleName();

// Style descriptions in the user's unit, with the registered fonts' and the
// colour manager's names, and the hot keys' texts of the key renderer.
TStyleDescriptionServices OptionsStyleDescription();
// The hot keys' texts as menus show them; the key manager installs it.
void SetStyleHotKeyRenderer(std::function<std::string(std::int32_t key)> render);

class TOptionsSnapEnvironment final : public TSnapEnvironment {
 public:
  // Whether the Alt key is held; empty: never.
  explicit TOptionsSnapEnvironment(std::function<bool()> altKeyDown = {})
      : altKeyDown_(std::move(altKeyDown)) {}
  int MeasurementUnit() const override;
  std::int32_t UserUnitsToTwips(std::int32_t hundredths) const override;
  std::int32_t TwipsToUserUnits(std::int32_t twips) const override;
  bool IsAltKeyDown() const override { return altKeyDown_ && altKeyDown_(); }

 private:
  std::function<bool()> altKeyDown_;
};

}  // namespace qm
