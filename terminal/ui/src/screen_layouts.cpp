/*
 * Stores a frame's layout and placement texts in a RegistryStore, both per screen size and as a
 * last-used copy. Each screen gets the subsection "<section>\\Screens\\<width>x<height>". For
 * falls back to the shared copy for each text that the screen lacks. Keep writes the screen's
 * texts together with the shared copy.
 */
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
  // The screen's own texts, else the last ones kept on any screen.
  const std::string own = ScreenSection(screen);
  FrameLayout layout{store_.GetString(own, layoutKey_, ""), store_.GetString(own, placementKey_, "")};
  // layoutOwn reports only whether the layout came from this screen; the placement's fallback is
  // not flagged.
  layout.layoutOwn = !layout.layout.empty();
  if (!layout.layoutOwn) layout.layout = store_.GetString(section_, layoutKey_, "");
  if (layout.placement.empty()) layout.placement = store_.GetString(section_, placementKey_, "");
  return layout;
}

bool ScreenLayouts::Keep(ScreenSize screen, const FrameLayout& now, bool arranged) {
  const std::string own = ScreenSection(screen);
  // The shared placement is written only if the screen's own write succeeded.
  bool written = Write(own, placementKey_, now.placement) && Write(section_, placementKey_, now.placement);
  // Layouts are written only for an arranged frame. Any earlier placement failure still makes the
  // result false.
  if (arranged) written = Write(own, layoutKey_, now.layout) && Write(section_, layoutKey_, now.layout) && written;
  return written;
}

bool ScreenLayouts::Write(const std::string& section, const std::string& key, const std::string& value) {
  // An empty text is never written and counts as success, so stored texts are not cleared.
  return value.empty() || store_.SetString(section, key, value);
}

}  // namespace ui
