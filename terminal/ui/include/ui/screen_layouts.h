// The frame's layout (the arrangement of its bars) and its place, kept per
// screen size in the registry file: a layout the program fitted to a
// smaller screen never replaces the one the user arranged on a larger one,
// and each screen gets back what the user arranged there. A screen on
// which the user never arranged one gets the last arrangement the user
// made, for the frame to fit; with none, the default layout.
//
// The keys of the section hold the last arrangement and place, whatever
// the screen (as a program that kept a single layout saved them); the
// sub-section "Screens\<width>x<height>" holds a screen's own. No toolkit.
#pragma once

#include <string>

#include "ui/registry_store.h"

namespace ui {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// Texts as the frame saves them (DockingFrame::SaveLayout, SavePlacement);
// empty for none.
struct FrameLayout {
  std::string layout;
  std::string placement;
  // The layout is the screen's own (For), to come back as it was.
  bool layoutOwn = false;
};

class ScreenLayouts {
 public:
  ScreenLayouts(RegistryStore& store, std::string section, std::string layoutKey, std::string placementKey);

  // The place saved last, on whatever screen: where the frame shows before
  // its screen is known.
  std::string LastPlacement() const;
  // What the screen gets: each of its own where it has it, else the last.
  FrameLayout For(ScreenSize screen) const;
  // At the end of a session on the screen: its place always; its layout
  // when the user arranged it (or the one stored could not be used), also
  // as the last arrangement. False when the file could not be written.
  bool Keep(ScreenSize screen, const FrameLayout& now, bool arranged);

  // The sub-section of a screen's own.
  std::string ScreenSection(ScreenSize screen) const;

 private:
  bool Write(const std::string& section, const std::string& key, const std::string& value);

  RegistryStore& store_;
  std::string section_;
  std::string layoutKey_;
  std::string placementKey_;
};

}  // namespace ui
