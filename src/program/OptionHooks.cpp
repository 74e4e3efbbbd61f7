// The document engine's hooks answered from the configuration manager.
#include "program/OptionHooks.h"

#include "core/Colors.h"
#include "core/ProgramState.h"
#include "core/settings/ConfigMan.h"
#include "core/Fonts.h"
#include "core/FormatDescription.h"
#include "core/text/Unicode.h"
#include "core/Units.h"
#include "document/AutoLists.h"
#include "document/ObjectRefs.h"
#include "platform/base/Locale.h"

namespace qm {

// The returned function asks the configuration manager on each call, so a hook installed once
// still follows later changes to the formats.
TDefaultDateTimeFormat OptionsDateTimeFormat() {
  return [](platform::LangId language, bool timeFormat) {
    return GetConfigMan().DateTimeFormats().DefaultFormat(language, timeFormat);
  };
}

TCanonicalStyleName OptionsCanonicalStyleName() {
  return [](std::u16string_view name) { return CanonicalStyleName(name); };
}

namespace {
// Kept as a part of the program state, where the setter stores the renderer and
// OptionsStyleDescription picks it up.
struct TStyleHotKeyRenderer {
  std::function<std::string(std::int32_t)> render;
};
}  // namespace

void SetStyleHotKeyRenderer(std::function<std::string(std::int32_t key)> render) {
  ProgramState().Part<TStyleHotKeyRenderer>().render = std::move(render);
}

TStyleDescriptionServices OptionsStyleDescription() {
  TStyleDescriptionServices services;
  // Taken once, while the services are built: the renderer must be set before this call, or the
  // services carry an empty one.
  services.hotKeyText = ProgramState().Part<TStyleHotKeyRenderer>().render;
  services.describeFormat = [](const TFontFormat* charFormat, const TParFormat* parFormat,
                               std::string_view separator, unsigned flags) {
    // Built anew for each description, so the unit and decimal separator are the current ones.
    TDescribeContext context;
    context.unit = GetConfigMan().Options().general.measurementUnit;
    context.decimalSeparator = platform::DecimalSeparator(platform::UserDefaultLocale());
    context.fontName = [](std::int32_t reference) {
      const TRegFont* font = RegFontByRef(reference);
      // A reference without a registered font gives an empty name.
      return font ? Utf16ToUtf8(font->name) : std::string();
    };
    context.colorName = [](std::uint32_t color) {
      return ColorManager().ColorName(static_cast<TColor>(color));
    };
    context.listKind = [](std::int32_t reference) {
      const TAutoList* list = ObjectFromRef<TAutoList>(static_cast<TObjectRef>(reference));
      // A reference that finds no list counts as kind 2.
      return list ? list->Kind() : 2;
    };
    return DescribeFormat(charFormat, parFormat, separator, flags, context);
  };
  return services;
}

int TOptionsSnapEnvironment::MeasurementUnit() const {
  const int unit = GetConfigMan().Options().general.measurementUnit;
  // A stored unit outside kUnitCm to kUnitPica falls back to millimetres; both conversions below
  // go through here and so agree on the unit.
  return unit >= kUnitCm && unit <= kUnitPica ? unit : kUnitMm;
}

std::int32_t TOptionsSnapEnvironment::UserUnitsToTwips(std::int32_t hundredths) const {
  // The qm:: is needed: inside the class the plain name finds this one-argument member, not the
  // free function taking a unit.
  return qm::UserUnitsToTwips(hundredths, MeasurementUnit());
}

std::int32_t TOptionsSnapEnvironment::TwipsToUserUnits(std::int32_t twips) const {
  return qm::TwipsToUserUnits(twips, MeasurementUnit());
}

}  // namespace qm
