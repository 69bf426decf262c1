#include "ui/screen_layouts.h"

#include <utility>

namespace ui {

ScreenLayouts::ScreenLayouts(RegistryStore& store, std::string section, std::string layoutKey, std::string placementKey)
    : store_(store),
      section_(std::move(section)),
      layoutKey_(std::move(layoutKey)),
      placementKey_(std::move(placementKey)) {}

std::string ScreenLayouts::ScreenSection(ScreenSize screen) const {
  return section_ + "\\Screens\\" + std::to_string(screen.width) + "x" + std::to_string(screen.height);
}

std::string ScreenLayouts::LastPlacement() const { return store_.GetString(section_, placementKey_, ""); }

FrameLayout ScreenLayouts::For(ScreenSize screen) const {
  const std::string own = ScreenSection(screen);
  const auto value = [&](const std::string& key) {
    std::string text = store_.GetString(own, key, "");
    return text.empty() ? store_.GetString(section_, key, "") : text;
  };
  return {value(layoutKey_), value(placementKey_), !store_.GetString(own, layoutKey_, "").empty()};
}

bool ScreenLayouts::Keep(ScreenSize screen, const FrameLayout& now, bool arranged) {
  const std::string own = ScreenSection(screen);
  bool written = Write(own, placementKey_, now.placement) && Write(section_, placementKey_, now.placement);
  if (arranged) written = Write(own, layoutKey_, now.layout) && Write(section_, layoutKey_, now.layout) && written;
  return written;
}

bool ScreenLayouts::Write(const std::string& section, const std::string& key, const std::string& value) {
  return value.empty() || store_.SetString(section, key, value);
}

}  // namespace ui
